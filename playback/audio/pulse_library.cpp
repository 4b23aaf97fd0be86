#include "pulse_library.h"

#include <dlfcn.h>

namespace kelvari::audio::pulse {
namespace {

Library* Load() {
    // The library stays loaded to the end: streams and threads of it may be
    // running as long as the program does.
    void* handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    static Library loaded;
    bool complete = true;
#define KELVARI_PULSE_RESOLVE(name)                                                                \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(handle, "pa_" #name));             \
    complete = complete && loaded.name;
    KELVARI_PULSE_FUNCTIONS(KELVARI_PULSE_RESOLVE)
#undef KELVARI_PULSE_RESOLVE
    if (complete) return &loaded;
    dlclose(handle);
    return nullptr;
}

} // namespace

const Library* library() {
    static const Library* const loaded = Load();
    return loaded;
}

} // namespace kelvari::audio::pulse
