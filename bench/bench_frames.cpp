// One frame of each picture, and the fade alone, on the samples of a real
// decoded track (a 60-second MP3 of a chirp and noise, and one of loud pink
// noise, as busy as music), 512 frames a picture apart as at 30 frames a
// second. Budgets: the fade 0.25 ms (on a picture
// lit all over, where it can pass over nothing); a whole frame of
// the sea or the ring (fetch, fade, drawing, logo) 0.7 ms; of the colour
// rhythm 0.7 ms; of the universe and the music space
// 1.5 ms.
#include "audio_data.h"
#include "bench_support.h"
#include "decoder.h"
#include "fft_analyzer.h"
#include "frame_effects.h"
#include "fxmove.h"
#include "pixel_rows.h"
#include "resources.h"
#include "visualisation.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// The decoded track, handed out 2048 bytes at a time, a frame's worth
// (1470 sample points) further on each time.
class DecodedTrack : public kelvari::visual::AudioData {
public:
    explicit DecodedTrack(const std::string& path) {
        auto decoder = kelvari::audio::Decoder::open(path);
        if (!decoder) throw std::runtime_error("cannot open " + path);
        while (decoder->decode_next(samples_)) {
        }
    }
    std::uint32_t GetData(void* buffer, std::uint32_t length) override {
        const std::size_t frames = samples_.size() / 2;
        if (length & 0x80000000u) { // a spectrum, as the engine makes it
            const int size = length == kelvari::visual::kFFT1024 ? kelvari::audio::Spectrum::kLarge
                                                                 : kelvari::audio::Spectrum::kSmall;
            if (at_ + std::size_t(size) >= frames) at_ = 0;
            spectrum_.magnitudes(size, &samples_[at_ * 2], static_cast<float*>(buffer));
            return std::uint32_t(size / 2 * 4);
        }
        if (at_ + length / 4 >= frames) at_ = 0;
        std::memcpy(buffer, &samples_[at_ * 2], length);
        at_ += 1470;
        return length;
    }

private:
    std::vector<kelvari::audio::Sample> samples_;
    kelvari::audio::Spectrum spectrum_;
    std::size_t at_ = 0;
};

// The chirp over light noise, and loud pink noise: the chirp lights one band
// of the spectrum at a time, the noise (like music) all of them at once.
DecodedTrack& track(int which = 0) {
    static DecodedTrack chirp(
        kelvari::bench::make_track("long60.mp3", 60, "-c:a libmp3lame -b:a 192k"));
    static DecodedTrack noise([] {
        const std::string path = kelvari::bench::work_dir() + "/pink60.mp3";
        if (!std::filesystem::exists(path)) {
            const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i "
                                    "anoisesrc=duration=60:color=pink:sample_rate=44100:"
                                    "amplitude=0.5 -ac 2 -c:a libmp3lame -b:a 192k '" +
                                    path + ".part.mp3'";
            if (std::system(cmd.c_str()) != 0) throw std::runtime_error("could not run: " + cmd);
            std::filesystem::rename(path + ".part.mp3", path);
        }
        return path;
    }());
    return which ? noise : chirp;
}

kelvari::visual::Visualisation& vis() {
    static auto v = [] {
        auto made = std::make_unique<kelvari::visual::Visualisation>();
        made->logo_pts.assign(2860 * 3, 0x80);
        made->tiles =
            QImage(kelvari::resources::path("tiles.png")).convertToFormat(QImage::Format_RGB32);
        return made;
    }();
    return *v;
}

// The fade's worst case: every pixel lit (noise), so no band is passed over.
// The picture is lit again before each run, outside the timing, and its rows
// scanned, as the program's present has done before each fade.
void light_up(kelvari::visual::FrameBuffer& bmp) {
    std::uint32_t seed = 1;
    for (int r = 0; r < bmp.Height(); ++r)
        for (int x = 0; x < bmp.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            bmp.ScanLine(r)[x] = 0xFF000000u | seed;
        }
}

// Arg path: 0 the fastest this processor has, 1 the portable forms.
struct OnPath {
    explicit OnPath(const benchmark::State& state, int arg = 0) {
        kelvari::pixels::UsePortableOnly(state.range(arg) == 1);
    }
    ~OnPath() { kelvari::pixels::UsePortableOnly(false); }
};
void OnBothPaths(benchmark::internal::Benchmark* b) {
    b->ArgName("path")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5);
    b->ReportAggregatesOnly();
}

void BM_BlurLit(benchmark::State& state) {
    const OnPath on(state);
    kelvari::visual::FrameBuffer bmp;
    for (auto _ : state) {
        state.PauseTiming();
        light_up(bmp);
        bmp.blackRows();
        state.ResumeTiming();
        kelvari::visual::blur(bmp, 3);
    }
}
BENCHMARK(BM_BlurLit)->Apply(OnBothPaths);

// The same as the program meets it: 33 ms after the last frame, with the
// picture pushed out of the caches by everything else that ran meanwhile.
void BM_BlurLitCold(benchmark::State& state) {
    kelvari::visual::FrameBuffer bmp;
    static std::vector<char> other(std::size_t(64) << 20);
    for (auto _ : state) {
        state.PauseTiming();
        light_up(bmp);
        bmp.blackRows();
        for (std::size_t i = 0; i < other.size(); i += 64)
            other[i] = char(other[i] + 1);
        state.ResumeTiming();
        kelvari::visual::blur(bmp, 3);
    }
}
BENCHMARK(BM_BlurLitCold)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The spread on a picture lit all over, where it can pass no row over.
void BM_FxmoveLit(benchmark::State& state) {
    const OnPath on(state);
    kelvari::visual::FrameBuffer bmp;
    kelvari::visual::Sparkles sparkles(1);
    for (auto _ : state) {
        state.PauseTiming();
        light_up(bmp);
        state.ResumeTiming();
        kelvari::visual::fxmove(bmp, 200, 100, 50, sparkles);
    }
}
BENCHMARK(BM_FxmoveLit)->Apply(OnBothPaths);

// One whole frame of a picture, as the frame timer draws it: the colour
// cycle's step, then the scene.
void BM_Frame(benchmark::State& state) {
    const OnPath on(state, 2);
    const int scene = int(state.range(0));
    DecodedTrack& song = track(int(state.range(1)));
    for (auto _ : state) {
        vis().colours.step(vis().tables);
        kelvari::visual::DrawScene(vis(), scene, song);
    }
}
BENCHMARK(BM_Frame)
    // scene: 0 sea, 1 ring, 2 universe, 3 colour rhythm, 4 music space;
    // noise: 0 the chirp, 1 loud pink noise; path: 0 the fastest this
    // processor has, 1 the portable forms of the row effects
    ->ArgNames({"scene", "noise", "path"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    track(0);
    track(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
