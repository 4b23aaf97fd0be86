/*
 * Turns a playlist entry into a range of output frames, opens that range as a stream, and has a
 * background job do the opening.
 */
#include "open_job.h"

#include "cue_sheet.h"

namespace kelvari::backstage {

FramesPlayed FramesOf(const playlist::Entry& entry) {
    if (!entry.track) return {};
    const playlist::TrackRange& t = *entry.track;
    constexpr std::int64_t k = playlist::kSamplesPerCueFrame;
    // An open end (below 0) becomes a count of 0: 10 to 30 gives first 10k, count 20k.
    return {t.start * k, t.end >= 0 ? (t.end - t.start) * k : 0};
}

HSTREAM OpenStream(const std::string& path, const FramesPlayed& part) {
    const HSTREAM opened =
        part.whole()
            ? BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0)
            : KELVARI_StreamCreateFileRange(path.c_str(), QWORD(part.first), QWORD(part.count));
    // The library returns a handle below 45 when it cannot open a file.
    return opened >= 45 ? opened : HSTREAM(0);
}

OpenJob::OpenJob(std::string path, FramesPlayed part)
    : job_([path = std::move(path), part] { return OpenStream(path, part); },
           [](HSTREAM& stream) { BASS_StreamFree(stream); }) {}

} // namespace kelvari::backstage
