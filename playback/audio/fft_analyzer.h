// Magnitude spectra of short blocks of the output, on FFmpeg's transform set
// up once for each size. The two channels are mixed to mono, shaped by a Hann
// window, and the first half of the N-point transform is returned scaled so that a full-scale
// sine centred on a bin reads close to 1; every value is clamped to 0..1.
//
// One Spectrum is used by one thread at a time.
#pragma once

#include "output_format.h"

#include <memory>
#include <vector>

namespace kelvari::audio {

class Spectrum {
public:
    static constexpr int kSmall = 256;  // 128 magnitudes
    static constexpr int kLarge = 1024; // 512 magnitudes

    Spectrum();
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // `frames` holds `size` stereo frames (size is kSmall or kLarge); writes
    // size / 2 magnitudes to `out`, each times its entry of `gains` when
    // given (the equalizer's at that frequency).
    void magnitudes(int size, const Sample* frames, float* out, const float* gains = nullptr);

private:
    struct Plan;
    Plan& plan_for(int size);
    std::unique_ptr<Plan> small_;
    std::unique_ptr<Plan> large_;
};

} // namespace kelvari::audio
