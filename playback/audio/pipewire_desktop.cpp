/*
 * Opens a PipeWire capture stream, watches which links the server makes to it, and passes on
 * captured blocks only while those links are acceptable. open() builds loop, context, core,
 * registry and stream in that order, then waits for the stream's state to settle. Registry and
 * state events arrive on the thread loop, fill the maps in Connection and end in check_links(),
 * which sets accepting_. process() runs on the server's real-time thread, reads that flag without
 * taking a lock, works out when the block was heard and hands it to deliver(). Code outside the
 * loop's callbacks has to hold the loop's lock around PipeWire calls, and takes it before
 * Connection's mutex.
 */
#include "pipewire_desktop.h"

#include "pipewire_format.h"

#include <pipewire/pipewire.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace kelvari::audio {
namespace {

// How long opening waits for the server itself to answer.
constexpr auto kServerAnswer = std::chrono::seconds(2);

// Either string may be null, as a property lookup gives for a missing key; null equals nothing,
// not even another null.
bool same(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

// A missing key gives SPA_ID_INVALID, which check_links() never takes for the stream's own node.
// Text that does not start with digits gives 0.
std::uint32_t number(const spa_dict* props, const char* key) {
    const char* v = props ? spa_dict_lookup(props, key) : nullptr;
    return v ? std::uint32_t(std::strtoul(v, nullptr, 10)) : SPA_ID_INVALID;
}

std::string text(const spa_dict* props, const char* key) {
    const char* v = props ? spa_dict_lookup(props, key) : nullptr;
    return v ? v : "";
}

// Stopping joins the loop's thread, so the caller must not hold the loop's lock here.
struct LoopDeleter {
    void operator()(pw_thread_loop* loop) const {
        pw_thread_loop_stop(loop);
        pw_thread_loop_destroy(loop);
    }
};
struct ContextDeleter {
    void operator()(pw_context* context) const { pw_context_destroy(context); }
};
struct CoreDeleter {
    void operator()(pw_core* core) const { pw_core_disconnect(core); }
};
struct ProxyDeleter {
    void operator()(pw_registry* registry) const {
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    }
};
struct StreamDeleter {
    void operator()(pw_stream* stream) const { pw_stream_destroy(stream); }
};

} // namespace

// The events structures and hooks are members because PipeWire keeps pointers to them for as long
// as the listeners are attached.
struct PipeWireDesktop::Connection {
    struct Node {
        std::string name, media_class;
    };
    struct Port {
        std::uint32_t node = SPA_ID_INVALID;
        std::string name;
        bool monitor = false;
    };
    // One link as ids to look up in the maps below. An id the server did not name stays
    // SPA_ID_INVALID and matches no entry.
    struct Link {
        std::uint32_t out_node = SPA_ID_INVALID, out_port = SPA_ID_INVALID,
                      in_node = SPA_ID_INVALID;
    };

    // Destroyed in the reverse order: the stream first, the loop last.
    std::unique_ptr<pw_thread_loop, LoopDeleter> loop;
    std::unique_ptr<pw_context, ContextDeleter> context;
    std::unique_ptr<pw_core, CoreDeleter> core;
    std::unique_ptr<pw_registry, ProxyDeleter> registry;
    std::unique_ptr<pw_stream, StreamDeleter> stream;
    // A plain pointer because the unique_ptr above is already null while its deleter runs, when a
    // last cycle may still be in process().
    pw_stream* live_stream = nullptr; // for process(), valid while it runs
    spa_hook core_listener{}, registry_listener{}, stream_listener{};
    pw_core_events core_events{};
    pw_registry_events registry_events{};
    pw_stream_events stream_events{};
    int state = PW_STREAM_STATE_UNCONNECTED; // the loop's own, as the rest below

    mutable std::mutex mutex; // the registry's view, read by linked_to()
    std::map<std::uint32_t, Node> nodes;
    std::map<std::uint32_t, Port> ports;
    std::map<std::uint32_t, Link> links;
    // Holds an id from the request to destroy the link until the server reports it gone, so that
    // each link is refused and counted once.
    std::set<std::uint32_t> dropped; // links undone, the loop's own

    // The loop stops first so that no callback runs during the rest. Each hook is taken off before
    // its object goes, and each object goes before the one it was made from: stream, registry,
    // core, context.
    ~Connection() {
        if (loop) pw_thread_loop_stop(loop.get());
        if (stream) spa_hook_remove(&stream_listener);
        stream.reset();
        if (registry) spa_hook_remove(&registry_listener);
        registry.reset();
        if (core) spa_hook_remove(&core_listener);
        core.reset();
        context.reset();
    }

    // The format is built in the local buffer, which only has to last until the connect call
    // returns. AUTOCONNECT leaves the choice of source to the session manager, which is why links
    // are checked afterwards. MAP_BUFFERS gives process() a readable pointer, and RT_PROCESS runs
    // it off the loop's thread.
    bool connect_stream() {
        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[1] = {StreamFormat(&builder)};
        const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                           PW_STREAM_FLAG_RT_PROCESS);
        return pw_stream_connect(stream.get(), PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1) ==
               0;
    }
};

PipeWireDesktop::PipeWireDesktop() : connection_(std::make_unique<Connection>()) {}

std::unique_ptr<DesktopCapture> PipeWireDesktop::open() {
    pw_init(nullptr, nullptr);
    std::unique_ptr<PipeWireDesktop> self(new PipeWireDesktop());
    Connection& c = *self->connection_;
    c.loop.reset(pw_thread_loop_new("kelvari-desktop", nullptr));
    if (!c.loop) return nullptr;
    c.context.reset(pw_context_new(pw_thread_loop_get_loop(c.loop.get()), nullptr, 0));
    if (!c.context || pw_thread_loop_start(c.loop.get()) < 0) return nullptr;

    // Held through the whole setup: the loop's thread already runs, and its callbacks must not see
    // a half-built Connection.
    pw_thread_loop_lock(c.loop.get());
    // Unlocks before `self` is destroyed on return. Destruction stops the loop and joins its
    // thread, which could not finish while this thread held the lock.
    const auto fail = [&] {
        pw_thread_loop_unlock(c.loop.get());
        return nullptr;
    };
    c.core.reset(pw_context_connect(c.context.get(), nullptr, 0));
    if (!c.core) return fail();
    c.core_events.version = PW_VERSION_CORE_EVENTS;
    // Errors on other objects, such as a link that was gone before it could be destroyed, are
    // passed over; only a broken connection of the core itself counts.
    c.core_events.error = [](void* data, uint32_t id, int, int res, const char*) {
        // The server went away: nothing more comes.
        if (id != PW_ID_CORE || res != -EPIPE) return;
        auto* me = static_cast<PipeWireDesktop*>(data);
        me->accepting_ = false;
        pw_thread_loop_signal(me->connection_->loop.get(), false);
    };
    pw_core_add_listener(c.core.get(), &c.core_listener, &c.core_events, self.get());

    c.registry_events.version = PW_VERSION_REGISTRY_EVENTS;
    c.registry_events.global = [](void* data, uint32_t id, uint32_t, const char* type, uint32_t,
                                  const spa_dict* props) {
        auto* me = static_cast<PipeWireDesktop*>(data);
        Connection& c = *me->connection_;
        {
            // The scope ends before check_links(), which locks the same non-recursive mutex.
            std::lock_guard lock(c.mutex);
            if (same(type, PW_TYPE_INTERFACE_Node)) {
                c.nodes[id] = {text(props, PW_KEY_NODE_NAME), text(props, PW_KEY_MEDIA_CLASS)};
            } else if (same(type, PW_TYPE_INTERFACE_Port)) {
                c.ports[id] = {
                    number(props, PW_KEY_NODE_ID), text(props, PW_KEY_PORT_NAME),
                    same(props ? spa_dict_lookup(props, PW_KEY_PORT_MONITOR) : nullptr, "true")};
            } else if (same(type, PW_TYPE_INTERFACE_Link)) {
                c.links[id] = {number(props, PW_KEY_LINK_OUTPUT_NODE),
                               number(props, PW_KEY_LINK_OUTPUT_PORT),
                               number(props, PW_KEY_LINK_INPUT_NODE)};
            } else {
                return;
            }
        }
        me->check_links();
    };
    c.registry_events.global_remove = [](void* data, uint32_t id) {
        auto* me = static_cast<PipeWireDesktop*>(data);
        Connection& c = *me->connection_;
        {
            std::lock_guard lock(c.mutex);
            c.nodes.erase(id);
            c.ports.erase(id);
            c.links.erase(id);
        }
        // The server may use an id again; left in the set, it would keep a new wrong link from
        // being undone.
        c.dropped.erase(id);
        me->check_links();
    };
    c.registry.reset(pw_core_get_registry(c.core.get(), PW_VERSION_REGISTRY, 0));
    if (!c.registry) return fail();
    pw_registry_add_listener(c.registry.get(), &c.registry_listener, &c.registry_events,
                             self.get());

    pw_properties* props = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE, "Music",
        PW_KEY_APP_NAME, "Kelvari", PW_KEY_APP_ID, "io.github.kelvari.Kelvari",
        PW_KEY_APP_ICON_NAME, "io.github.kelvari.Kelvari", PW_KEY_NODE_NAME, "kelvari-desktop",
        PW_KEY_MEDIA_NAME, "Desktop sound for the pictures", PW_KEY_STREAM_CAPTURE_SINK, "true",
        PW_KEY_NODE_PASSIVE, "true", nullptr);
    // The stream takes ownership of `props`, even when it cannot be made, so they are not freed
    // here.
    c.stream.reset(pw_stream_new(c.core.get(), "Kelvari desktop sound", props));
    if (!c.stream) return fail();
    c.live_stream = c.stream.get();
    c.stream_events.version = PW_VERSION_STREAM_EVENTS;
    c.stream_events.process = [](void* data) { static_cast<PipeWireDesktop*>(data)->process(); };
    c.stream_events.state_changed = [](void* data, pw_stream_state, pw_stream_state state,
                                       const char*) {
        auto* me = static_cast<PipeWireDesktop*>(data);
        me->connection_->state = state;
        me->check_links();
        pw_thread_loop_signal(me->connection_->loop.get(), false);
    };
    pw_stream_add_listener(c.stream.get(), &c.stream_listener, &c.stream_events, self.get());
    if (!c.connect_stream()) return fail();
    // Waits for the server's word on the stream; its link may come later.
    const auto until = std::chrono::steady_clock::now() + kServerAnswer;
    // The timed wait lets go of the loop's lock, without which state_changed could not run. Each
    // wait lasts up to a second and the deadline is looked at between waits, so a silent server
    // can hold the caller for nearly three seconds.
    while (c.state != PW_STREAM_STATE_PAUSED && c.state != PW_STREAM_STATE_STREAMING &&
           c.state != PW_STREAM_STATE_ERROR && std::chrono::steady_clock::now() < until)
        pw_thread_loop_timed_wait(c.loop.get(), 1);
    // Paused is enough: a passive node may stay there until something plays.
    const bool taken = c.state == PW_STREAM_STATE_PAUSED || c.state == PW_STREAM_STATE_STREAMING;
    pw_thread_loop_unlock(c.loop.get());
    if (!taken) return nullptr;
    return self;
}

PipeWireDesktop::~PipeWireDesktop() {
    // The loop is null when open() failed at its first step. The lock is let go again before the
    // connection is destroyed, since that joins the loop's thread.
    if (connection_->loop) {
        // Destroyed under the loop's lock: after it, no process() runs.
        pw_thread_loop_lock(connection_->loop.get());
        if (connection_->stream) spa_hook_remove(&connection_->stream_listener);
        connection_->stream.reset();
        pw_thread_loop_unlock(connection_->loop.get());
    }
    connection_.reset();
}

// Judges every link into the stream's node anew after each registry or state event. The node's id
// is unknown until the server assigns it, so links seen earlier are skipped and looked at again on
// the next event.
void PipeWireDesktop::check_links() {
    // On the loop's thread.
    Connection& c = *connection_;
    if (!c.stream) return;
    const std::uint32_t own = pw_stream_get_node_id(c.stream.get());
    bool any = false;
    std::vector<std::uint32_t> wrong;
    {
        std::lock_guard lock(c.mutex);
        for (const auto& [id, link] : c.links) {
            if (own == SPA_ID_INVALID || link.in_node != own) continue;
            const auto node = c.nodes.find(link.out_node);
            const auto port = c.ports.find(link.out_port);
            // A link whose node or port is not in the maps counts as wrong too.
            const bool monitor = node != c.nodes.end() && port != c.ports.end() &&
                                 node->second.media_class == "Audio/Sink" && port->second.monitor;
            if (monitor)
                any = true;
            else
                wrong.push_back(id);
        }
    }
    // One wrong link outweighs the good ones: with two monitor links and one from a microphone,
    // `any` is true but `wrong` holds an id, so nothing is accepted until that link's removal
    // brings another check.
    accepting_ = any && wrong.empty();
    // Never a microphone, nor anything but a sink's monitor: such a link is
    // undone at once (and nothing comes through while it is there).
    for (const std::uint32_t id : wrong)
        if (c.dropped.insert(id).second) {
            ++refused_;
            pw_registry_destroy(c.registry.get(), id);
        }
}

// Lists the links as node:port pairs with spaces between, such as "sink:monitor_FL
// sink:monitor_FR", with "?" for a name not known; empty when there are none. It takes the loop's
// lock, then the mutex, the same order as the callbacks.
std::string PipeWireDesktop::linked_to() const {
    Connection& c = *connection_;
    pw_thread_loop_lock(c.loop.get());
    const std::uint32_t own = c.stream ? pw_stream_get_node_id(c.stream.get()) : SPA_ID_INVALID;
    std::string list;
    {
        std::lock_guard lock(c.mutex);
        for (const auto& [id, link] : c.links) {
            if (own == SPA_ID_INVALID || link.in_node != own) continue;
            const auto node = c.nodes.find(link.out_node);
            const auto port = c.ports.find(link.out_port);
            if (!list.empty()) list += ' ';
            list += (node != c.nodes.end() ? node->second.name : "?") + ":" +
                    (port != c.ports.end() ? port->second.name : "?");
        }
    }
    pw_thread_loop_unlock(c.loop.get());
    return list;
}

void PipeWireDesktop::process() {
    pw_stream* const stream = connection_->live_stream;
    pw_buffer* b = pw_stream_dequeue_buffer(stream);
    if (!b) return;
    const spa_data& data = b->buffer->datas[0];
    if (data.data && data.chunk && accepting_.load(std::memory_order_relaxed)) {
        // Both values are held within the mapped memory, offset first so that the subtraction
        // cannot wrap. With maxsize 4096, offset 4000 and size 1024, 96 bytes are left, or 24
        // frames.
        const std::uint32_t offset = std::min(data.chunk->offset, data.maxsize);
        const std::uint32_t size = std::min(data.chunk->size, data.maxsize - offset);
        const auto* samples =
            reinterpret_cast<const Sample*>(static_cast<const std::uint8_t*>(data.data) + offset);
        const std::int64_t frames = size / kBytesPerFrame;
        // When its first frame passed the sink, by the server's own account:
        // the sink drives the graph, and a node that reads the driver's own
        // output (its monitor) runs after the driver's cycle, so it is given
        // that cycle in the next one. The block's first frame passed the sink
        // its own length before this cycle's start, less the delay the
        // server reports for the capture and what its resampler holds.
        std::int64_t heard = steady_ns() - frames * 1'000'000'000 / kSampleRate;
        pw_time time{};
        if (pw_stream_get_time_n(stream, &time, sizeof time) == 0 && time.rate.denom != 0 &&
            time.now > 0) {
            // Multiplied before dividing, as a rate of 1/48000 would otherwise round to zero. A
            // delay of 480 at that rate is 10 ms; with 441 frames and nothing buffered, `heard` is
            // 20 ms before time.now.
            const std::int64_t delay_ns =
                time.delay * 1'000'000'000 * std::int64_t(time.rate.num) / time.rate.denom;
            heard = time.now - delay_ns -
                    (frames + std::int64_t(time.buffered)) * 1'000'000'000 / kSampleRate;
        }
        deliver(samples, frames, heard);
    }
    // Every dequeued buffer goes back, also when its sound was not accepted; otherwise the stream
    // would run out of buffers.
    pw_stream_queue_buffer(stream, b);
}

} // namespace kelvari::audio
