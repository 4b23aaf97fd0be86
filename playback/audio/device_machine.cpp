#include "device_machine.h"

namespace kelvari::audio {
namespace {

DeviceDecision Reopen(const DeviceView& view) {
    return {.next = DeviceState::Opening,
            .close = true,
            .open = true,
            .kind = ChooseOutput(view.server)};
}

// An output open and not linked: quiet and moves are looked at before this.
DeviceDecision WhileWaiting(const DeviceView& view) {
    // A native stream can only be linked to a sink the registry lists: with
    // none, PulseAudio may be the real server, through SDL.
    if (view.open_kind == OutputKind::Native && view.server != Server::PipeWireSink)
        return Reopen(view);
    // SDL reaching a PipeWire that has no sink plays into nothing.
    if (view.open_kind == OutputKind::Sdl && view.sdl_silent &&
        view.server == Server::PipeWireNoSink)
        return {.next = DeviceState::Failed, .close = true, .report_failure = true};
    return {.next = DeviceState::WaitingForLink};
}

DeviceDecision Decide(const DeviceState state, const DeviceView& view) {
    switch (state) {
    case DeviceState::Resting:
        if (view.wanted)
            return {.next = DeviceState::Opening, .open = true, .kind = ChooseOutput(view.server)};
        return {.next = DeviceState::Resting};
    case DeviceState::Opening:
        if (view.output == OutputNow::None || view.output == OutputNow::Lost)
            return {.next = DeviceState::Failed,
                    .close = view.output == OutputNow::Lost,
                    .report_failure = true};
        // Another device chosen while this one opened: a choice is told once.
        if (view.move_due) return Reopen(view);
        if (view.output == OutputNow::Waiting) return {.next = DeviceState::WaitingForLink};
        return {.next = DeviceState::Playing};
    case DeviceState::WaitingForLink:
    case DeviceState::Playing:
        if (view.output == OutputNow::Lost || view.output == OutputNow::None) return Reopen(view);
        if (view.quiet) return {.next = DeviceState::Resting, .close = true};
        if (view.move_due) return Reopen(view);
        if (view.output == OutputNow::Streaming) return {.next = DeviceState::Playing};
        // Not linked yet; or, after it played, paused by the server: moved
        // to another device (a link comes), or its device went.
        return WhileWaiting(view);
    case DeviceState::Failed:
        if (view.quiet) return {.next = DeviceState::Resting};
        if (view.retry_due)
            return {.next = DeviceState::Opening, .open = true, .kind = ChooseOutput(view.server)};
        return {.next = DeviceState::Failed};
    }
    return {.next = state};
}

} // namespace

OutputKind ChooseOutput(Server server) {
    return server == Server::PipeWireSink ? OutputKind::Native : OutputKind::Sdl;
}

DeviceDecision Step(DeviceMachine& machine, const DeviceView& view) {
    DeviceDecision d = Decide(machine.state, view);
    // A failure is told once a round: until sound plays again, or the
    // device rests and a stream asks for it anew.
    if (d.report_failure) {
        d.report_failure = !machine.failure_told;
        machine.failure_told = true;
    }
    if (d.next == DeviceState::Playing || d.next == DeviceState::Resting)
        machine.failure_told = false;
    machine.state = d.next;
    return d;
}

} // namespace kelvari::audio
