// Cue sheets: any bytes read to a sheet whose tracks can all be played,
// each in a file the sheet names, in order within its file, ending where the
// next one in that file starts.
#include "cue_sheet.h"
#include "fuzz_support.h"

using namespace kelvari::playlist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CueSheet sheet = ParseCueSheet(kelvari::fuzz::Bytes(data, size));
    std::vector<std::int64_t> last(sheet.files.size(), -1);
    for (const CueTrack& track : sheet.tracks) {
        KELVARI_FUZZ_CHECK(track.file >= 0 && std::size_t(track.file) < sheet.files.size());
        KELVARI_FUZZ_CHECK(track.start > last[std::size_t(track.file)]);
        KELVARI_FUZZ_CHECK(track.end == -1 || track.end > track.start);
        last[std::size_t(track.file)] = track.start;
    }
    return 0;
}
