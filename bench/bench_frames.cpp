// One frame of each picture, and the fade alone, on the samples of a real
// decoded track (a 60-second MP3 of a chirp and noise), 512 frames a picture
// apart as at 30 frames a second. Budgets: the fade 0.25 ms; a whole frame of
// the sea or the ring (fetch, fade, drawing, logo) 0.7 ms.
#include "audio_data.h"
#include "bench_support.h"
#include "decoder.h"
#include "frame_effects.h"
#include "fxmove.h"
#include "visualisation.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace {

// The decoded track, handed out 2048 bytes at a time, a frame's worth
// (1470 sample points) further on each time.
class DecodedTrack : public kelvari::visual::AudioData {
public:
    DecodedTrack() {
        const std::string path =
            kelvari::bench::make_track("long60.mp3", 60, "-c:a libmp3lame -b:a 192k");
        auto decoder = kelvari::audio::Decoder::open(path);
        if (!decoder) throw std::runtime_error("cannot open " + path);
        while (decoder->decode_next(samples_)) {
        }
    }
    std::uint32_t GetData(void* buffer, std::uint32_t length) override {
        const std::size_t frames = samples_.size() / 2;
        if (at_ + length / 4 >= frames) at_ = 0;
        std::memcpy(buffer, &samples_[at_ * 2], length);
        at_ += 1470;
        return length;
    }

private:
    std::vector<kelvari::audio::Sample> samples_;
    std::size_t at_ = 0;
};

DecodedTrack& track() {
    static DecodedTrack t;
    return t;
}

kelvari::visual::Visualisation& vis() {
    static auto v = [] {
        auto made = std::make_unique<kelvari::visual::Visualisation>();
        made->logo_pts.assign(2860 * 3, 0x80);
        return made;
    }();
    return *v;
}

void BM_Blur(benchmark::State& state) {
    for (auto _ : state)
        kelvari::visual::blur(vis().bmp, 3);
}
BENCHMARK(BM_Blur)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_Fxmove(benchmark::State& state) {
    for (auto _ : state)
        kelvari::visual::fxmove(vis().bmp, 200, 100, 50, vis().sparkles);
}
BENCHMARK(BM_Fxmove)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_SeaFrame(benchmark::State& state) {
    for (auto _ : state) {
        vis().colours.step(vis().tables);
        kelvari::visual::DrawWave(vis(), track(), 256);
    }
}
BENCHMARK(BM_SeaFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_RingFrame(benchmark::State& state) {
    for (auto _ : state) {
        vis().colours.step(vis().tables);
        kelvari::visual::DrawCircle(vis(), track(), 256, 256);
    }
}
BENCHMARK(BM_RingFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    track();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
