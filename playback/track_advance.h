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
    enum Kind { Play, EndOfList, Halt } kind; // Halt: a line that is not an entry ends it all
    int index;                                // the new Sone_index
};

// Starting from the finished entry `sone_index` of `count`, chooses candidates
// until one is Playable. Unusable ones (file gone or not decodable) are
// skipped. The search ends even when nothing is playable: after every entry
// has been tried it stops as at the end of the list. Shuffle stops only when
// no entry at all is playable.
Advance ChooseNext(int sone_index, int count, const AdvanceOptions& options,
                   const std::function<EntryCheck(int index)>& check);

} // namespace kelvari::playback
