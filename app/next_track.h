// The next track made ready before the playing one ends, so that the two
// join without a gap: the advance rule is asked a few seconds before the end,
// the entry it picks is opened off the window's thread and queued in the
// engine to start right after the last frame of the playing one. The window
// takes it up as the playing track once it is heard.
#pragma once

#include "audio_library.h"
#include "open_job.h"
#include "playlist_line.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kelvari::app {

class NextTrack {
public:
    // The entry the advance rule picks for after the playing track, and its
    // FileList index; nothing for none.
    using Choose = std::function<std::optional<std::pair<int, playlist::Entry>>()>;
    struct Ready {
        HSTREAM stream = 0;
        int index = -1;
        playlist::Entry entry;
    };

    // Run by the frame tick while `song` plays, `seconds_left` before its
    // end: asks `choose` once when the end is near, opens what it chose, and
    // queues it to follow `song` once open.
    // `continues`: whether an entry is the next track of the album `song`
    // plays a track of, starting where it ends; such a one goes on from
    // `song`'s decoding, with nothing opened.
    void prepare(HSTREAM song, double seconds_left, const Choose& choose,
                 const std::function<bool(const playlist::Entry&)>& continues = {});
    // Given up: its stream is freed, which takes it out of the engine's queue.
    void drop();

    // The FileList index of the track prepared or being prepared; -1 for none.
    int index() const { return job_ || stream_ ? index_ : -1; }
    // Its number moved with its entry (the list changed).
    void renumber(int index) { index_ = index; }
    // Its stream, once open and queued; 0 before.
    HSTREAM stream() const { return stream_; }
    // Whether a stream is queued to follow `song`.
    bool follows(HSTREAM song) const { return stream_ != 0 && after_ == song; }
    // Whether it has taken over from `song`: it plays, or has even been heard
    // to its end (a track shorter than the time the window took to look).
    bool tookOver(HSTREAM song) const;
    // The prepared track, now the caller's; nothing is prepared after.
    Ready take();

private:
    HSTREAM after_ = 0;    // the stream it is to follow
    bool decided_ = false; // the advance rule was asked (it may have named none)
    int index_ = -1;       // FileList index
    playlist::Entry entry_;
    std::unique_ptr<backstage::OpenJob> job_; // opening it, off the window's thread
    HSTREAM stream_ = 0;                      // open and queued to follow `after_`
};

} // namespace kelvari::app
