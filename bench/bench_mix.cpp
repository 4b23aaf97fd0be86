// What the device callback spends on a block of 2048 frames (46 ms of sound):
// the level (ReplayGain × volume) applied while a stream's frames are added
// to the mix, the mix clamped once for the output, each as % of one core; and a
// block in which one track ends and the next starts (a gapless join) against
// an ordinary block. Budgets: volume and gain together at most 0.05 % of a
// core; a join no dearer than an ordinary block.
#include "bench_support.h"
#include "decoder.h"
#include "equalizer.h"
#include "mix_block.h"
#include "picture_equalizer.h"
#include "stream.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

using kelvari::audio::kChannels;
using kelvari::audio::Sample;
using kelvari::audio::Stream;

constexpr int kBlockFrames = 2048;
constexpr int kBlockSamples = kBlockFrames * kChannels;

// Seconds of CPU per second of sound, in % of one core, from the time a block takes.
benchmark::Counter percent_of_a_core() {
    return benchmark::Counter(double(kBlockFrames) / 44100 / 100,
                              benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}

std::vector<Sample> tone() {
    std::vector<Sample> v(kBlockSamples);
    for (int i = 0; i < kBlockSamples; ++i)
        v[std::size_t(i)] = Sample(8000 * ((i / 200) % 2 ? 1 : -1) + i % 97);
    return v;
}

// The equalizer on, with every band boosted or cut (none flat).
kelvari::audio::EqualizerSettings every_band_set() {
    kelvari::audio::EqualizerSettings s;
    s.enabled = true;
    s.preamp_db = -2;
    s.bands_db = {6, -4, 3, -2, 5, -6, 2, 4, -3, 1};
    return s;
}

// A stream's frames added to the mix at its level, ReplayGain × volume (1:
// off and full volume; otherwise a multiplication a sample).
void BM_AddToMix(benchmark::State& state) {
    const float gain = float(state.range(0)) / 100;
    const std::vector<Sample> from = tone();
    std::vector<kelvari::audio::MixSample> mix(kBlockSamples);
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0);
        kelvari::audio::AddSamples(mix.data(), from.data(), kBlockSamples, gain);
        benchmark::DoNotOptimize(mix.data());
    }
    state.counters["core_%"] = percent_of_a_core();
}
BENCHMARK(BM_AddToMix)->Arg(100)->Arg(63);

// The equalizer over the mix, every band boosted or cut (none flat), as it
// runs once its gains have settled. Budget: 0.05 % of a core.
void BM_Equalizer(benchmark::State& state) {
    kelvari::audio::Equalizer eq(44100);
    eq.set(every_band_set());
    const std::vector<Sample> from = tone();
    std::vector<kelvari::audio::MixSample> mix(kBlockSamples);
    for (int i = 0; i < kBlockSamples; ++i)
        mix[std::size_t(i)] = from[std::size_t(i)];
    eq.process(mix.data(), kBlockFrames); // settled at its gains
    for (auto _ : state) {
        eq.process(mix.data(), kBlockFrames);
        benchmark::DoNotOptimize(mix.data());
    }
    state.counters["core_%"] = percent_of_a_core();
}
BENCHMARK(BM_Equalizer);

// The pictures' samples as the equalizer shapes them, every band set: a
// wave of 512 frames 30 times a second of sound, each filtered on from the
// last (state.range(0) 0), or each from rest after a seek (1), as % of one
// core.
void BM_PictureFilter(benchmark::State& state) {
    const bool from_rest = state.range(0) == 1;
    kelvari::audio::Equalizer eq(44100);
    eq.set(every_band_set());
    const kelvari::audio::PictureFilter filter = eq.picture_filter();
    const auto read = [](std::int64_t first, std::int64_t count, Sample* out) {
        for (std::int64_t i = 0; i < count * kChannels; ++i)
            out[i] = Sample(8000 * (((first * 2 + i) / 200) % 2 ? 1 : -1) + (first + i) % 97);
    };
    kelvari::audio::PictureEqualizer pictures;
    constexpr int kWave = 512;
    std::vector<Sample> out(std::size_t(kWave) * kChannels);
    std::int64_t at = 0;
    for (auto _ : state) {
        at += from_rest ? 100000 : 44100 / 30;
        pictures.shape(1, filter, at, kWave, read, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["core_%"] =
        benchmark::Counter(1.0 / 30 / 100, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_PictureFilter)->Arg(0)->Arg(1);

// The mix clamped once to the output's 16 bits.
void BM_ClampToOutput(benchmark::State& state) {
    std::vector<kelvari::audio::MixSample> mix(kBlockSamples);
    for (int i = 0; i < kBlockSamples; ++i)
        mix[std::size_t(i)] = 3 * (i % 40000 - 20000);
    std::vector<Sample> block(kBlockSamples);
    for (auto _ : state) {
        kelvari::audio::ClampToOutput(mix.data(), block.data(), kBlockSamples);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["core_%"] = percent_of_a_core();
}
BENCHMARK(BM_ClampToOutput);

std::shared_ptr<Stream> stream_of(const std::string& path, HSTREAM handle) {
    auto decoder = kelvari::audio::Decoder::open(path);
    if (!decoder) throw std::runtime_error("cannot open " + path);
    return std::make_shared<Stream>(handle, std::move(decoder));
}

// One block rendered from real streams, as the engine renders it: with
// state.range(0) 1, the block in which the first track runs out and the
// queued one starts; with 0, an ordinary block of the first.
void BM_RenderBlock(benchmark::State& state) {
    const bool join = state.range(0) == 1;
    const std::string first = kelvari::bench::make_track("join_a.wav", 1.0, "-c:a pcm_s16le");
    const std::string second = kelvari::bench::make_track("join_b.wav", 2.0, "-c:a pcm_s16le");
    std::vector<kelvari::audio::MixSample> mix(kBlockSamples);
    std::vector<Sample> scratch(kBlockSamples);
    const kelvari::audio::MixLevel mode;
    for (auto _ : state) {
        auto a = stream_of(first, 45);
        auto b = stream_of(second, 46);
        a->set_follower(b);
        b->prepare();
        a->play();
        // Both decoders have the whole of their first second by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Blocks up to the one before the join (the first track is 44100
        // frames long), or up to the middle; a little apart, as a device asks
        // for them, so that the decoder keeps up and notices its end.
        const std::int64_t until = join ? 44100 - kBlockFrames : 20000;
        while (a->handed_frames() < until) {
            a->render(mix.data(), scratch.data(), kBlockFrames, Stream::Clock::now(), 4096, mode,
                      true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto t0 = std::chrono::steady_clock::now();
        const auto r = a->render(mix.data(), scratch.data(), kBlockFrames, Stream::Clock::now(),
                                 4096, mode, true);
        if (r.join)
            r.join->start_joined(mix.data(), scratch.data(), kBlockFrames, r.join_offset,
                                 Stream::Clock::now(), 4096, mode, true);
        const auto t1 = std::chrono::steady_clock::now();
        a->retire(); // their decoder threads end
        b->retire();
        if (join != (r.join != nullptr)) {
            state.SkipWithError("the join did not fall in the block expected");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_RenderBlock)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
