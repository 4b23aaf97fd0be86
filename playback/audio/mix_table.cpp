#include "mix_table.h"

#include "stream.h"

#include <thread>

namespace kelvari::audio {

MixTable::MixTable() : owned_(std::make_unique<const List>()) {
    current_.store(owned_.get());
}

MixTable::~MixTable() = default;

void MixTable::publish(std::vector<std::shared_ptr<Stream>> streams) {
    auto next = std::make_unique<const List>(std::move(streams));
    // Sequentially consistent, both here and in Reading: either a block
    // entered before this store (and the count read below is odd until it
    // leaves), or it reads the new list.
    current_.store(next.get());
    const std::uint64_t seen = reading_.load();
    if (seen & 1)
        while (reading_.load() == seen)
            std::this_thread::yield();
    owned_ = std::move(next); // the old list, and what only it held, go here
}

MixTable::Reading::Reading(MixTable& table) : table_(table) {
    table_.reading_.fetch_add(1);
    streams_ = table_.current_.load();
}

MixTable::Reading::~Reading() {
    table_.reading_.fetch_add(1, std::memory_order_release);
}

} // namespace kelvari::audio
