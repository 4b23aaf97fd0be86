#include "fft_analyzer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fftw3.h>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace kelvari::audio {
namespace {

// FFTW's planner is not thread-safe; only the transforms themselves are.
std::mutex planner_mutex;

struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};
struct PlanDestroy {
    void operator()(fftwf_plan p) const {
        std::lock_guard lock(planner_mutex);
        fftwf_destroy_plan(p);
    }
};

} // namespace

struct Spectrum::Plan {
    explicit Plan(int n)
        : size(n), window(std::size_t(n)), input(fftwf_alloc_real(std::size_t(n))),
          output(fftwf_alloc_complex(std::size_t(n / 2 + 1))) {
        if (!input || !output) throw std::bad_alloc();
        // Periodic Hann: its mean is exactly 1/2.
        for (int i = 0; i < n; ++i)
            window[std::size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n));
        std::lock_guard lock(planner_mutex);
        plan.reset(fftwf_plan_dft_r2c_1d(n, input.get(), output.get(), FFTW_ESTIMATE));
        if (!plan) throw std::runtime_error("FFT plan could not be made");
    }

    int size;
    std::vector<float> window;
    std::unique_ptr<float, FftwFree> input;
    std::unique_ptr<fftwf_complex, FftwFree> output;
    std::unique_ptr<std::remove_pointer_t<fftwf_plan>, PlanDestroy> plan;
};

Spectrum::Spectrum()
    : small_(std::make_unique<Plan>(kSmall)), large_(std::make_unique<Plan>(kLarge)) {}
Spectrum::~Spectrum() = default;

Spectrum::Plan& Spectrum::plan_for(int size) {
    return size == kSmall ? *small_ : *large_;
}

void Spectrum::magnitudes(int size, const Sample* frames, float* out) {
    Plan& p = plan_for(size);
    float* in = p.input.get();
    for (int i = 0; i < p.size; ++i) {
        const float mono = (float(frames[2 * i]) + float(frames[2 * i + 1])) / (2.0f * 32768.0f);
        in[i] = mono * p.window[std::size_t(i)];
    }
    fftwf_execute(p.plan.get());
    // A sine of amplitude A centred on a bin gives |X| = A * N/2 * 1/2 with the
    // window's mean of 1/2.
    const float scale = 4.0f / float(p.size);
    const fftwf_complex* x = p.output.get();
    for (int k = 0; k < p.size / 2; ++k)
        out[k] = std::min(1.0f, std::hypot(x[k][0], x[k][1]) * scale);
}

} // namespace kelvari::audio
