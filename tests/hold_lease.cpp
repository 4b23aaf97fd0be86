// Stands in for a file on a network mount that stopped answering, for the
// end-to-end tests: copies SOURCE to PATH and holds a write lease on it, so
// that every other open of PATH hangs, until its standard input closes.
//   hold_lease SOURCE PATH
#include "test_support.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hold_lease SOURCE PATH\n");
        return 2;
    }
    kelvari::test::HangingFile file(argv[1], argv[2]);
    if (!file.held()) {
        std::perror("hold_lease");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
