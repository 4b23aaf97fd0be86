#include "fft_analyzer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

namespace kelvari::audio {
namespace {

struct TxFree {
    void operator()(AVTXContext* p) const { av_tx_uninit(&p); }
};
// The transform's SIMD code wants its buffers aligned as av_malloc aligns them.
struct AvFree {
    void operator()(void* p) const { av_free(p); }
};
using Buffer = std::unique_ptr<AVComplexFloat[], AvFree>;

Buffer complex_buffer(int n) {
    Buffer b(static_cast<AVComplexFloat*>(av_calloc(std::size_t(n), sizeof(AVComplexFloat))));
    if (!b) throw std::bad_alloc();
    return b;
}

} // namespace

struct Spectrum::Plan {
    explicit Plan(int n)
        : size(n), window(std::size_t(n)), input(complex_buffer(n)), output(complex_buffer(n)) {
        // Periodic Hann: its mean is exactly 1/2.
        for (int i = 0; i < n; ++i)
            window[std::size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n));
        AVTXContext* made = nullptr;
        const float unscaled = 1.0f;
        if (av_tx_init(&made, &transform, AV_TX_FLOAT_FFT, 0, n, &unscaled, 0) < 0 || !made)
            throw std::runtime_error("FFT could not be set up");
        context.reset(made);
    }

    int size;
    std::vector<float> window;
    Buffer input; // the windowed mono block, imaginary parts zero
    Buffer output;
    std::unique_ptr<AVTXContext, TxFree> context;
    av_tx_fn transform = nullptr;
};

Spectrum::Spectrum()
    : small_(std::make_unique<Plan>(kSmall)), large_(std::make_unique<Plan>(kLarge)) {}
Spectrum::~Spectrum() = default;

Spectrum::Plan& Spectrum::plan_for(int size) {
    return size == kSmall ? *small_ : *large_;
}

void Spectrum::magnitudes(int size, const Sample* frames, float* out, const float* gains) {
    Plan& p = plan_for(size);
    AVComplexFloat* in = p.input.get();
    for (int i = 0; i < p.size; ++i) {
        const float mono = (float(frames[2 * i]) + float(frames[2 * i + 1])) / (2.0f * 32768.0f);
        in[i] = {mono * p.window[std::size_t(i)], 0.0f};
    }
    p.transform(p.context.get(), p.output.get(), in, sizeof(AVComplexFloat));
    // A sine of amplitude A centred on a bin gives |X| = A * N/2 * 1/2 with the
    // window's mean of 1/2.
    const float scale = 4.0f / float(p.size);
    const AVComplexFloat* x = p.output.get();
    for (int k = 0; k < p.size / 2; ++k)
        out[k] = std::min(1.0f, std::hypot(x[k].re, x[k].im) * scale * (gains ? gains[k] : 1.0f));
}

} // namespace kelvari::audio
