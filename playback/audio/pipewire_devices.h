// The sound server's output devices as they come and go: a connection of its
// own to PipeWire's registry keeps the list of its sinks (each by its node
// name and its description), so that the list is there the moment someone
// asks, and the engine hears when a device appears or goes.
//
// Threads: the connection's own thread loop fills the list and calls
// `on_change` (which must not block); any thread reads devices() and has().
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct pw_thread_loop;

namespace kelvari::audio {

struct OutputDevice {
    std::string name;        // the sink's node name, what a stream targets
    std::string description; // what the desktop calls it
};

class PipeWireDevices {
public:
    // nullptr when no PipeWire server answers. The first list is complete
    // when this returns (or after a short wait for a slow server).
    static std::unique_ptr<PipeWireDevices> connect(std::function<void()> on_change);
    ~PipeWireDevices();
    PipeWireDevices(const PipeWireDevices&) = delete;
    PipeWireDevices& operator=(const PipeWireDevices&) = delete;

    // The sinks, by description.
    std::vector<OutputDevice> devices() const;
    // Whether a sink of node name `name` is there now.
    bool has(const std::string& name) const;
    // Whether any sink is there now.
    bool any() const;
    // False once the server has gone away: a new connection is needed.
    bool connected() const { return !gone_.load(); }

private:
    struct Connection; // PipeWire's objects and their listeners
    PipeWireDevices();

    std::function<void()> on_change_;
    mutable std::mutex mutex_;
    std::map<std::uint32_t, OutputDevice> sinks_; // by global id; guarded by mutex_
    std::atomic<bool> gone_{false};
    std::unique_ptr<Connection> connection_;
};

} // namespace kelvari::audio
