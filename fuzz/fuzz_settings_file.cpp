// The settings file beside the playlist: whatever it holds, each setting
// read is one the player can use (a damaged value gives its default).
#include "fuzz_support.h"
#include "settings_file.h"

#include <cmath>

using namespace kelvari::backstage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelvari::fuzz::AsFile("Settings.ini", data, size);
    const SettingsFile file(QString::fromStdString(kelvari::fuzz::Folder() + "/User.kiv"));
    const PlayerSettings s = file.load();
    KELVARI_FUZZ_CHECK(s.volume >= 0 && s.volume <= 100);
    KELVARI_FUZZ_CHECK(s.scene >= 0 && s.scene < kScenes);
    KELVARI_FUZZ_CHECK(std::isfinite(s.session_seconds) && s.session_seconds >= 0);
    const auto in_range = [](float db) {
        return std::isfinite(db) && std::abs(db) <= kelvari::audio::kEqualizerRangeDb;
    };
    KELVARI_FUZZ_CHECK(in_range(s.equalizer.preamp_db));
    for (const float db : s.equalizer.bands_db)
        KELVARI_FUZZ_CHECK(in_range(db));
    return 0;
}
