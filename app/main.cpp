// Kelvari's entry point. The main window is not built yet: for now the program
// checks that the audio engine starts on the default output device and says so.
#include "audio_library.h"

#include <cstdio>

int main() {
    if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
        std::fputs("Kelvari: 初始化错误 (no audio output device could be opened)\n", stderr);
        return 1;
    }
    std::puts("Kelvari: the audio engine started. The main window is not built yet.");
    BASS_Free();
    return 0;
}
