// The device thread's decisions, as one transition function over what it
// sees at a look: which server answers and whether its registry lists a sink,
// how the open output is doing, whether sound is wanted. Nothing here opens,
// closes or waits; the device thread (engine.cpp) carries out the decision
// and looks again.
//
// A stream the server has taken but not linked to a device yet (at login, on
// a loaded machine, while a Bluetooth sink resumes) is an output that starts
// late, not a missing one: whether a device exists is what the registry
// says, never how soon a link comes.
#pragma once

namespace kelvari::audio {

enum class DeviceState {
    Resting,        // no output open: nothing has played for a while
    Opening,        // an open was just tried; its result is judged at the next look
    WaitingForLink, // an output is open and the server has not linked it yet
    Playing,        // the output's device asks for blocks
    Failed,         // no output could be opened; tried again every second
};

// What the server side offers, by PipeWire's registry.
enum class Server {
    None,           // no PipeWire server (or a driver named for SDL)
    PipeWireSink,   // PipeWire lists at least one Audio/Sink
    PipeWireNoSink, // PipeWire answers with no sink: PulseAudio may be the real server
};

// How the open output is doing.
enum class OutputNow {
    None,      // none is open
    Waiting,   // open, not linked (or moved, or its device went) yet
    Streaming, // its device asks for blocks
    Lost,      // its server went away or refused it: it plays nothing more
};

enum class OutputKind { Native, Sdl };

struct DeviceView {
    Server server = Server::None;
    OutputNow output = OutputNow::None;
    OutputKind open_kind = OutputKind::Native; // of the open output
    // An SDL output, which says nothing of links, has not asked for a block
    // in the time its first block takes on a server that has a device.
    bool sdl_silent = false;
    bool wanted = false; // a stream was told to play and has not been heard yet
    // Nothing has played, or been told to, for the rest's delay, and no
    // stream is told to play now.
    bool quiet = false;
    bool move_due = false;  // another device was chosen, or the one played on went
    bool retry_due = false; // a second since the last try, or a device came or went
};

struct DeviceDecision {
    DeviceState next;
    bool close = false;                   // close the open output first
    bool open = false;                    // then open one...
    OutputKind kind = OutputKind::Native; // ...of this kind
    bool report_failure = false;          // tell the streams' device syncs: nothing plays
    bool operator==(const DeviceDecision&) const = default;
};

// The machine's own memory besides its state: whether the failure of this
// round of tries has been told already.
struct DeviceMachine {
    DeviceState state = DeviceState::Resting;
    bool failure_told = false;
};

// Native where PipeWire has a sink to play on; otherwise SDL, which reaches
// PulseAudio, ALSA or the drivers a test names.
OutputKind ChooseOutput(Server server);

// The one transition: what to do at a look, and the state after it. Updates
// `machine`.
DeviceDecision Step(DeviceMachine& machine, const DeviceView& view);

} // namespace kelvari::audio
