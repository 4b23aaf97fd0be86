// The streams the device callback mixes, handed over to it without a lock.
//
// Ordinary threads change the engine's table of streams under its own lock
// and then publish a new list here; the callback reads whichever list is
// current when its block starts. An old list (and so a stream no longer in
// the new one) is let go only once no block that may have read it is still
// being mixed: the publisher waits for that, never the callback. A block
// takes microseconds, so the wait is as short.
//
// Threads: one device callback at a time reads (the device thread closes an
// output before it opens the next); publishers are serialised by the
// caller (the engine's table lock).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvari::audio {

class Stream;

class MixTable {
public:
    MixTable();
    ~MixTable();
    MixTable(const MixTable&) = delete;
    MixTable& operator=(const MixTable&) = delete;

    // Caller serialised. Returns once the callback no longer reads the old
    // list: its streams may then be freed.
    void publish(std::vector<std::shared_ptr<Stream>> streams);

    // The device callback's view of the list, for one block.
    class Reading {
    public:
        explicit Reading(MixTable& table);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        const std::vector<std::shared_ptr<Stream>>& streams() const { return *streams_; }

    private:
        MixTable& table_;
        const std::vector<std::shared_ptr<Stream>>* streams_;
    };

private:
    using List = std::vector<std::shared_ptr<Stream>>;
    std::atomic<const List*> current_;
    // Odd while a block reads: bumped on the way in and on the way out.
    std::atomic<std::uint64_t> reading_{0};
    std::unique_ptr<const List> owned_; // the publishers'
};

} // namespace kelvari::audio
