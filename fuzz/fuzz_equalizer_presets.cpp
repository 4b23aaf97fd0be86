// Equalizer preset files: Winamp's libraries and AutoEQ's curves. Whatever
// they hold, every gain read is one the equalizer takes.
#include "equalizer_presets.h"
#include "fuzz_support.h"

#include <cmath>

using namespace kelvari::playback;

namespace {
bool Usable(const EqualizerPreset& p) {
    const auto in_range = [](float db) {
        return std::isfinite(db) && std::abs(db) <= kelvari::audio::kEqualizerRangeDb;
    };
    if (!in_range(p.preamp_db)) return false;
    for (const float db : p.bands_db)
        if (!in_range(db)) return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = kelvari::fuzz::Bytes(data, size);
    if (const auto presets = ReadWinampPresets(bytes))
        for (const EqualizerPreset& p : *presets)
            KELVARI_FUZZ_CHECK(Usable(p));
    if (const auto preset = ReadGraphicEq(bytes, QStringLiteral("x")))
        KELVARI_FUZZ_CHECK(Usable(*preset));
    return 0;
}
