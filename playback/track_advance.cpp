#include "track_advance.h"

#include "random_source.h"

using kelvari::random::Random;
using kelvari::random::Randomize;

namespace kelvari::playback {

Advance ChooseNext(AdvanceSearch& search, int count, const AdvanceOptions& options,
                   const std::function<EntryCheck(int)>& check,
                   const std::function<bool()>& out_of_time) {
    // Enough tries to meet every entry in plain order, and shuffle draws a
    // generous number of times more.
    const int tries = 4 * (count + 2);
    int& sone_index = search.sone_index;
    while (search.attempt < tries) {
        if (out_of_time && out_of_time()) return {Advance::Pending, sone_index};
        ++search.attempt;
        ++sone_index;
        if (options.repeat_one) --sone_index;
        if (options.shuffle && count > 2) {
            Randomize();
            int r = Random(count);
            while (r == sone_index) {
                Randomize();
                r = Random(count);
            }
            sone_index = r;
        }
        if (sone_index >= count) {
            sone_index = 0;
            if (!options.repeat_all) return {Advance::EndOfList, 0};
        }
        if (count == 0) return {Advance::EndOfList, 0};
        switch (check(sone_index)) {
        case EntryCheck::Playable:
            return {Advance::Play, sone_index};
        case EntryCheck::NotAnEntry:
            return {Advance::Halt, sone_index};
        case EntryCheck::Unusable:
            break; // try the next candidate from here
        }
    }
    // Random draws can miss the one playable entry among many that are not:
    // shuffle goes on with any entry that plays, looking in order from the one
    // after the finished track, before it gives up.
    if (options.shuffle && count > 2) {
        while (search.in_order < count) {
            if (out_of_time && out_of_time()) return {Advance::Pending, sone_index};
            const int k = (search.finished + ++search.in_order) % count;
            if (check(k) == EntryCheck::Playable) return {Advance::Play, k};
        }
    }
    return {Advance::EndOfList, 0};
}

Advance ChooseNext(int sone_index, int count, const AdvanceOptions& options,
                   const std::function<EntryCheck(int)>& check) {
    AdvanceSearch search(sone_index);
    return ChooseNext(search, count, options, check, {});
}

} // namespace kelvari::playback
