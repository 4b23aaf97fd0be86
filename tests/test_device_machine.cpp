// The device thread's decisions, one line a case: from which state, on what
// it sees, to which state, doing what.
#include "device_machine.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kelvari::audio;

namespace {

using S = DeviceState;
using O = OutputNow;
constexpr auto kNative = OutputKind::Native;
constexpr auto kSdl = OutputKind::Sdl;

// The switch has no default label, so a compiler that warns about unhandled enumerators points
// here when a state is added. The final return serves a value outside the enumerators. The names
// appear just in the failure message of the table test.
const char* Name(S s) {
    switch (s) {
    case S::Resting:
        return "resting";
    case S::Opening:
        return "opening";
    case S::WaitingForLink:
        return "waiting for a link";
    case S::Playing:
        return "playing";
    case S::Failed:
        return "failed";
    }
    return "?";
}

// One row of the table: a machine in state `from` is shown `view` once and must answer `want`.
// `want.next` is also the state the machine must be left in, so a row states it once and it is
// checked twice.
struct Case {
    const char* what;
    S from;
    DeviceView view;
    DeviceDecision want;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Case. Without it a failing row would be printed as raw bytes instead of its description.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

// Fields not set here keep DeviceView's own defaults, so a row spells out just what matters to it.
// The kind is native unless given, even where the output is None or Lost.
DeviceView On(Server server, O output, OutputKind kind = kNative) {
    DeviceView v;
    v.server = server;
    v.output = output;
    v.open_kind = kind;
    return v;
}

// The view is taken by value, so the change lands on a copy and calls can be nested to set several
// flags.
template <typename Fn> DeviceView With(DeviceView v, Fn&& change) {
    change(v);
    return v;
}

// The last two both lead to SDL from rest, yet must stay apart: a silent SDL output fails over a
// sinkless PipeWire and waits on without PipeWire.
constexpr auto kSink = Server::PipeWireSink;
constexpr auto kNoSink = Server::PipeWireNoSink;
constexpr auto kNone = Server::None;

const auto wanted = [](DeviceView& v) { v.wanted = true; };
const auto quiet = [](DeviceView& v) { v.quiet = true; };
const auto moved = [](DeviceView& v) { v.move_due = true; };
const auto retry = [](DeviceView& v) { v.retry_due = true; };
const auto silent = [](DeviceView& v) { v.sdl_silent = true; };

// The expected decision for rows that open an output. `close` is true in the rows that leave
// WaitingForLink or Playing, where an earlier output has to go first, and false from Resting and
// Failed.
DeviceDecision Open(S next, OutputKind kind, bool close = false) {
    return {.next = next, .close = close, .open = true, .kind = kind};
}

// Fields left out of an initialiser stand at their defaults and are part of the expected value.
// Each row runs on a fresh machine, so their order does not affect results.
const Case kCases[] = {
    // At rest nothing is open until a stream wants sound.
    {"rest: nothing wanted", S::Resting, On(kSink, O::None), {.next = S::Resting}},
    {"rest: wanted, PipeWire with a sink: native", S::Resting, With(On(kSink, O::None), wanted),
     Open(S::Opening, kNative)},
    {"rest: wanted, PipeWire with no sink: SDL (PulseAudio may be the server)", S::Resting,
     With(On(kNoSink, O::None), wanted), Open(S::Opening, kSdl)},
    {"rest: wanted, no PipeWire: SDL", S::Resting, With(On(kNone, O::None), wanted),
     Open(S::Opening, kSdl)},
    // An open is judged at once.
    {"opened and linked", S::Opening, On(kSink, O::Streaming), {.next = S::Playing}},
    {"opened, its link comes late: open, waiting",
     S::Opening,
     On(kSink, O::Waiting),
     {.next = S::WaitingForLink}},
    {"nothing opened: failed, told",
     S::Opening,
     On(kNone, O::None),
     {.next = S::Failed, .report_failure = true}},
    {"refused at once: failed, closed, told",
     S::Opening,
     On(kSink, O::Lost),
     {.next = S::Failed, .close = true, .report_failure = true}},
    // Waiting for a link is no failure, however long it lasts.
    {"waiting, a sink listed: waits on",
     S::WaitingForLink,
     With(On(kSink, O::Waiting), wanted),
     {.next = S::WaitingForLink}},
    {"waiting, the link comes", S::WaitingForLink, On(kSink, O::Streaming), {.next = S::Playing}},
    {"the link comes as another device is chosen: reopened there", S::WaitingForLink,
     With(On(kSink, O::Streaming), moved), Open(S::Opening, kNative, true)},
    {"waiting natively, the sinks have gone: SDL tried", S::WaitingForLink, On(kNoSink, O::Waiting),
     Open(S::Opening, kSdl, true)},
    {"waiting on SDL over a sinkless PipeWire, silent: failed",
     S::WaitingForLink,
     With(On(kNoSink, O::Waiting, kSdl), silent),
     {.next = S::Failed, .close = true, .report_failure = true}},
    {"waiting on SDL, not yet silent for long",
     S::WaitingForLink,
     On(kNoSink, O::Waiting, kSdl),
     {.next = S::WaitingForLink}},
    {"waiting on SDL without PipeWire: waits on",
     S::WaitingForLink,
     With(On(kNone, O::Waiting, kSdl), silent),
     {.next = S::WaitingForLink}},
    {"waiting, nothing wanted for a while: rests",
     S::WaitingForLink,
     With(On(kSink, O::Waiting), quiet),
     {.next = S::Resting, .close = true}},
    {"waiting, the server went: reopened", S::WaitingForLink, On(kNone, O::Lost),
     Open(S::Opening, kSdl, true)},
    // Playing.
    {"playing on", S::Playing, On(kSink, O::Streaming), {.next = S::Playing}},
    {"playing, paused by a move: waits for the new link",
     S::Playing,
     On(kSink, O::Waiting),
     {.next = S::WaitingForLink}},
    {"playing, its last sink went: SDL tried", S::Playing, On(kNoSink, O::Waiting),
     Open(S::Opening, kSdl, true)},
    {"playing, the server went: reopened", S::Playing, On(kNone, O::Lost),
     Open(S::Opening, kSdl, true)},
    {"playing, another device chosen: reopened there", S::Playing,
     With(On(kSink, O::Streaming), moved), Open(S::Opening, kNative, true)},
    {"playing, two quiet seconds: rests",
     S::Playing,
     With(On(kSink, O::Streaming), quiet),
     {.next = S::Resting, .close = true}},
    // Failed: tried again, and told once a round.
    {"failed, not yet time to try", S::Failed, On(kSink, O::None), {.next = S::Failed}},
    {"failed, tried again", S::Failed, With(On(kSink, O::None), retry), Open(S::Opening, kNative)},
    {"failed, nothing wanted: rests",
     S::Failed,
     With(On(kSink, O::None), quiet),
     {.next = S::Resting}},
};

class DeviceMachineTable : public ::testing::TestWithParam<Case> {};

// Just the state is set on the machine, so what it remembers of earlier steps is not covered here;
// the test of a whole round below does that.
TEST_P(DeviceMachineTable, Decides) {
    const Case& c = GetParam();
    DeviceMachine machine{.state = c.from};
    const DeviceDecision got = Step(machine, c.view);
    EXPECT_EQ(got, c.want) << "to " << Name(got.next) << ", want " << Name(c.want.next);
    // Step both returns the next state and stores it in the machine; the two must agree.
    EXPECT_EQ(machine.state, c.want.next);
}

// Tests are named by row index, so a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Transitions, DeviceMachineTable, ::testing::ValuesIn(kCases));

// A failure is told once, however many tries fail after it, and told
// again only after sound played or the device rested.
TEST(DeviceMachine, AFailureIsToldOnceARound) {
    DeviceMachine machine{.state = S::Resting};
    int told = 0;
    // Adds 1 for a decision that reports a failure and 0 otherwise. The machine carries over from
    // step to step, so the order of the calls below is the test.
    const auto step = [&](const DeviceView& view) { told += Step(machine, view).report_failure; };
    step(With(On(kSink, O::None), wanted)); // open
    step(On(kSink, O::None));               // failed
    // Each turn goes from Failed to Opening and back to Failed. With the first failure that makes
    // four, and still one report.
    for (int i = 0; i < 3; ++i) {
        step(With(On(kSink, O::None), retry));
        step(On(kSink, O::None));
    }
    EXPECT_EQ(told, 1);
    step(With(On(kSink, O::None), retry));
    step(On(kSink, O::Streaming)); // played
    step(On(kNone, O::Lost));      // lost, reopened
    step(On(kNone, O::None));      // failed again
    EXPECT_EQ(told, 2);
    // Resting ends the round without any sound having played, so the next failed open raises the
    // count from 2 to 3.
    step(With(On(kNone, O::None), quiet)); // rests
    step(With(On(kNone, O::None), wanted));
    step(On(kNone, O::None));
    EXPECT_EQ(told, 3);
}

} // namespace
