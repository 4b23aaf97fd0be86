/*
 * Keeps a live list of the PipeWire server's audio sinks. connect() starts a loop thread, hooks up
 * the core and registry listeners and waits for the first list; afterwards the callbacks on that
 * thread update sinks_ and then call on_change_. Readers copy or search sinks_ under mutex_,
 * without needing the loop's lock. When the server goes away the list is emptied and gone_ is set;
 * this object does not reconnect.
 */
#include "pipewire_devices.h"

#include <pipewire/pipewire.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace kelvari::audio {
namespace {

// How long connecting waits for the server's first full list.
constexpr auto kFirstListWait = std::chrono::milliseconds(500);

// A null on either side is no match, so a missing property can be passed straight in.
bool same(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

} // namespace

// Filled step by step by connect(). The destructor releases whatever exists, so a failed step can
// simply return.
struct PipeWireDevices::Connection {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    spa_hook core_listener{};
    spa_hook registry_listener{};
    // PipeWire keeps pointers to these tables and hooks rather than copies, so they live as long
    // as the listeners.
    pw_core_events core_events{};
    pw_registry_events registry_events{};
    int first_sync = -1;
    bool first_list_done = false; // under the loop's lock

    ~Connection() {
        // The thread is stopped first, so no callback runs while the proxies are taken down; the
        // rest goes in reverse order of creation.
        if (loop) pw_thread_loop_stop(loop);
        if (registry) {
            spa_hook_remove(&registry_listener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
        }
        if (core) {
            spa_hook_remove(&core_listener);
            pw_core_disconnect(core);
        }
        if (context) pw_context_destroy(context);
        if (loop) pw_thread_loop_destroy(loop);
    }
};

PipeWireDevices::PipeWireDevices() : connection_(std::make_unique<Connection>()) {}

PipeWireDevices::~PipeWireDevices() {
    connection_.reset(); // no event arrives after this
}

std::unique_ptr<PipeWireDevices> PipeWireDevices::connect(std::function<void()> on_change) {
    pw_init(nullptr, nullptr);
    std::unique_ptr<PipeWireDevices> self(new PipeWireDevices());
    self->on_change_ = std::move(on_change);
    Connection& c = *self->connection_;
    c.loop = pw_thread_loop_new("kelvari-devices", nullptr);
    if (!c.loop) return nullptr;
    c.context = pw_context_new(pw_thread_loop_get_loop(c.loop), nullptr, 0);
    if (!c.context || pw_thread_loop_start(c.loop) < 0) return nullptr;

    // The loop's thread is already running. Holding its lock keeps callbacks out until the wait
    // below, when the listeners and first_sync are in place.
    pw_thread_loop_lock(c.loop);
    c.core = pw_context_connect(c.context, nullptr, 0);
    if (!c.core) {
        // Unlocked before returning, because destroying `self` stops the loop and joins its
        // thread, which may need this lock to finish.
        pw_thread_loop_unlock(c.loop);
        return nullptr;
    }
    c.core_events.version = PW_VERSION_CORE_EVENTS;
    c.core_events.done = [](void* data, uint32_t id, int seq) {
        auto* me = static_cast<PipeWireDevices*>(data);
        if (id == PW_ID_CORE && seq == me->connection_->first_sync) {
            me->connection_->first_list_done = true;
            pw_thread_loop_signal(me->connection_->loop, false);
        }
    };
    c.core_events.error = [](void* data, uint32_t id, int, int res, const char*) {
        // The server went away: it has no devices to offer any more.
        if (id != PW_ID_CORE || res != -EPIPE) return;
        auto* me = static_cast<PipeWireDevices*>(data);
        {
            std::lock_guard lock(me->mutex_);
            me->sinks_.clear();
        }
        me->gone_ = true;
        // Ends the wait in connect() too, as no answer to the sync will come.
        me->connection_->first_list_done = true;
        pw_thread_loop_signal(me->connection_->loop, false);
        // Called after mutex_ is released, so the callback may itself ask for the devices.
        if (me->on_change_) me->on_change_();
    };
    pw_core_add_listener(c.core, &c.core_listener, &c.core_events, self.get());

    c.registry_events.version = PW_VERSION_REGISTRY_EVENTS;
    c.registry_events.global = [](void* data, uint32_t id, uint32_t, const char* type, uint32_t,
                                  const spa_dict* props) {
        if (!same(type, PW_TYPE_INTERFACE_Node) || !props) return;
        if (!same(spa_dict_lookup(props, PW_KEY_MEDIA_CLASS), "Audio/Sink")) return;
        const char* name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
        if (!name || !*name) return;
        const char* description = spa_dict_lookup(props, PW_KEY_NODE_DESCRIPTION);
        auto* me = static_cast<PipeWireDevices*>(data);
        {
            std::lock_guard lock(me->mutex_);
            // Keyed by the global's id, the only thing a removal reports. A sink without a
            // description shows its node name.
            me->sinks_[id] = {name, description && *description ? description : name};
        }
        if (me->on_change_) me->on_change_();
    };
    c.registry_events.global_remove = [](void* data, uint32_t id) {
        auto* me = static_cast<PipeWireDevices*>(data);
        {
            std::lock_guard lock(me->mutex_);
            // Removals are announced for globals of every type; an id not in the table was no
            // listed sink, and nobody is woken.
            if (me->sinks_.erase(id) == 0) return;
        }
        if (me->on_change_) me->on_change_();
    };
    c.registry = pw_core_get_registry(c.core, PW_VERSION_REGISTRY, 0);
    if (!c.registry) {
        pw_thread_loop_unlock(c.loop);
        return nullptr;
    }
    pw_registry_add_listener(c.registry, &c.registry_listener, &c.registry_events, self.get());
    // Every global the server has is announced before the answer to this.
    c.first_sync = pw_core_sync(c.core, PW_ID_CORE, 0);
    const auto until = std::chrono::steady_clock::now() + kFirstListWait;
    // The wait releases the loop's lock, which lets the callbacks run, and the flag is checked
    // again after each wakeup. If time runs out the object is still returned with the sinks seen
    // so far, and later ones arrive through on_change_.
    while (!c.first_list_done && std::chrono::steady_clock::now() < until)
        pw_thread_loop_timed_wait(c.loop, 1);
    pw_thread_loop_unlock(c.loop);
    return self;
}

std::vector<OutputDevice> PipeWireDevices::devices() const {
    std::vector<OutputDevice> list;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, sink] : sinks_)
            list.push_back(sink);
    }
    // Sorted on the copy, after the lock is released; sinks with equal descriptions keep their
    // order from sinks_.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.description < b.description; });
    return list;
}

bool PipeWireDevices::has(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return std::any_of(sinks_.begin(), sinks_.end(),
                       [&](const auto& entry) { return entry.second.name == name; });
}

bool PipeWireDevices::any() const {
    std::lock_guard lock(mutex_);
    return !sinks_.empty();
}

} // namespace kelvari::audio
