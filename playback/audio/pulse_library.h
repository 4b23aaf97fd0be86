// libpulse, loaded the first time the desktop's sound is asked of
// PulseAudio. Linked into the program, it and the libraries it brings (a
// sound file library and its codecs among them) cost every start a
// megabyte, where most desktops capture through PipeWire or not at all.
#pragma once

#include <pulse/pulseaudio.h>

namespace kelvari::audio::pulse {

#define KELVARI_PULSE_FUNCTIONS(X)                                                                 \
    X(context_connect)                                                                             \
    X(context_disconnect)                                                                          \
    X(context_get_sink_info_by_name)                                                               \
    X(context_get_source_info_by_index)                                                            \
    X(context_get_state)                                                                           \
    X(context_move_source_output_by_name)                                                          \
    X(context_new)                                                                                 \
    X(context_new_with_proplist)                                                                   \
    X(context_set_subscribe_callback)                                                              \
    X(context_subscribe)                                                                           \
    X(context_unref)                                                                               \
    X(operation_unref)                                                                             \
    X(proplist_free)                                                                               \
    X(proplist_new)                                                                                \
    X(proplist_sets)                                                                               \
    X(stream_connect_record)                                                                       \
    X(stream_disconnect)                                                                           \
    X(stream_drop)                                                                                 \
    X(stream_get_device_index)                                                                     \
    X(stream_get_device_name)                                                                      \
    X(stream_get_index)                                                                            \
    X(stream_get_latency)                                                                          \
    X(stream_get_state)                                                                            \
    X(stream_new)                                                                                  \
    X(stream_peek)                                                                                 \
    X(stream_readable_size)                                                                        \
    X(stream_set_moved_callback)                                                                   \
    X(stream_set_read_callback)                                                                    \
    X(stream_set_state_callback)                                                                   \
    X(stream_unref)                                                                                \
    X(threaded_mainloop_free)                                                                      \
    X(threaded_mainloop_get_api)                                                                   \
    X(threaded_mainloop_lock)                                                                      \
    X(threaded_mainloop_new)                                                                       \
    X(threaded_mainloop_start)                                                                     \
    X(threaded_mainloop_stop)                                                                      \
    X(threaded_mainloop_unlock)

// The functions the capture calls, by their names less "pa_".
struct Library {
#define KELVARI_PULSE_POINTER(name) decltype(&::pa_##name) name = nullptr;
    KELVARI_PULSE_FUNCTIONS(KELVARI_PULSE_POINTER)
#undef KELVARI_PULSE_POINTER
};

// libpulse's functions, or nullptr when it cannot be loaded (or lacks one of
// them). Loaded once, kept to the end of the run.
const Library* library();

} // namespace kelvari::audio::pulse
