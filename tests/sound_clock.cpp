// Small clock and ear for the end-to-end sound tests, on CLOCK_MONOTONIC
// (the clock the sink probe times the server's buffers on):
//   sound_clock now              prints the time, in ns
//   sound_clock onset [--pace]   reads 16-bit stereo frames at 44100 Hz from
//                                standard input and prints the time each
//                                sound began (a loud frame after 2000 quiet
//                                ones), one a line, as it arrives; with
//                                --pace it takes them no faster than a
//                                device plays them, standing in for one
//                                (behind ALSA's null device, which takes
//                                frames as fast as they come).
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int onset(bool pace) {
    constexpr int kRate = 44100, kQuietFrames = 2000, kLoud = 8000;
    constexpr std::size_t kChunkFrames = 512; // about 12 ms
    std::int16_t chunk[kChunkFrames * 2];
    std::int64_t frames = 0, start = 0;
    int quiet = kQuietFrames; // what came before the first frame was silence
    std::size_t have = 0;     // bytes of `chunk` filled
    for (;;) {
        const ssize_t n = ::read(0, reinterpret_cast<char*>(chunk) + have, sizeof chunk - have);
        if (n <= 0) return 0;
        if (start == 0) start = now_ns();
        have += std::size_t(n);
        const std::size_t whole = have / 4;
        const std::int64_t arrived = now_ns();
        for (std::size_t i = 0; i < whole; ++i) {
            const bool loud = std::abs(chunk[2 * i]) > kLoud;
            if (loud && quiet >= kQuietFrames) {
                // Paced, a frame stands where the device's even pace puts it;
                // otherwise where it arrived, less the frames after it.
                const std::int64_t at =
                    pace ? start + (frames + std::int64_t(i)) * 1'000'000'000 / kRate
                         : arrived - std::int64_t(whole - i) * 1'000'000'000 / kRate;
                std::printf("%lld\n", static_cast<long long>(at));
                std::fflush(stdout);
            }
            quiet = loud ? 0 : quiet + 1;
        }
        frames += std::int64_t(whole);
        std::memmove(chunk, reinterpret_cast<char*>(chunk) + whole * 4, have - whole * 4);
        have -= whole * 4;
        if (pace) {
            const std::int64_t due = start + frames * 1'000'000'000 / kRate;
            const timespec until{time_t(due / 1'000'000'000), long(due % 1'000'000'000)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "now") == 0) {
        std::printf("%lld\n", static_cast<long long>(now_ns()));
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "onset") == 0)
        return onset(argc >= 3 && std::strcmp(argv[2], "--pace") == 0);
    std::fprintf(stderr, "usage: sound_clock now | onset [--pace]\n");
    return 2;
}
