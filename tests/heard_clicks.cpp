// Records a sink's monitor on the PipeWire server of the environment for a
// while and prints the moment (CLOCK_MONOTONIC, ns) each click passed the
// sink, one a line, as the server timed it:
//   heard_clicks SINK SECONDS
#include "sink_probe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    kelvari::test::SinkProbe probe(argv[1]);
    std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argv[2])));
    if (probe.buffers() == 0) {
        std::fprintf(stderr, "nothing was recorded from %s\n", argv[1]);
        return 1;
    }
    for (const std::int64_t t : probe.clicks())
        std::printf("%lld\n", static_cast<long long>(t));
    return 0;
}
