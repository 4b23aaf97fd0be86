#include "wayland_no_gl.h"

#include "wayland_no_gl_plugin.h"

#include <QtGlobal>
#include <QtPlugin>

#include <cstring>

Q_IMPORT_PLUGIN(NoGlIntegrationPlugin)

namespace kelvari::desktop {

void AvoidGlOnWayland() {
    if (qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION")) return;
    // The integration declares classes of Qt's own that are not kept the
    // same from one version of Qt to the next: with any other Qt than the
    // one the program was built with, Qt's own integration is left to it.
    if (std::strcmp(qVersion(), QT_VERSION_STR) != 0) return;
    qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", kNoGlIntegration);
}

} // namespace kelvari::desktop
