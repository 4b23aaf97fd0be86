// Which playlist entry follows a track that has ended, by the repeat-one,
// shuffle and repeat-all boxes.
#pragma once

#include <functional>

namespace kelvari::playback {

struct AdvanceOptions {
    bool repeat_one = false; // CheckBox1
    bool shuffle = false;    // CheckBox2
    bool repeat_all = false; // CheckBox3
};

enum class EntryCheck { Playable, Unusable, NotAnEntry };

struct Advance {
    // Halt: a line that is not an entry ends it all. Pending: the search ran
    // out of time and goes on with the same search later.
    enum Kind { Play, EndOfList, Halt, Pending } kind;
    int index; // the new Sone_index (for Pending, where the search stands)
};

// Where a search for the next entry stands, so that a long one (thousands of
// unplayable entries) can run in slices between the window's other events.
struct AdvanceSearch {
    explicit AdvanceSearch(int finished_index)
        : sone_index(finished_index), finished(finished_index) {}
    int sone_index;
    int finished;     // the entry whose track ended
    int attempt = 0;  // candidates tried so far
    int in_order = 0; // shuffle's last resort: entries looked at in order
};

// Goes on with `search` until an entry plays, the search ends, or
// `out_of_time` says so between two candidates (then Pending).
Advance ChooseNext(AdvanceSearch& search, int count, const AdvanceOptions& options,
                   const std::function<EntryCheck(int index)>& check,
                   const std::function<bool()>& out_of_time);

// Starting from the finished entry `sone_index` of `count`, chooses candidates
// until one is Playable. Unusable ones (file gone or not decodable) are
// skipped. The search ends even when nothing is playable: after every entry
// has been tried it stops as at the end of the list. Shuffle stops only when
// no entry at all is playable.
Advance ChooseNext(int sone_index, int count, const AdvanceOptions& options,
                   const std::function<EntryCheck(int index)>& check);

} // namespace kelvari::playback
