// Bringing a window forward on a Wayland desktop with the activation token
// that the program which asked for it handed over (xdg-activation-v1), spoken
// over the window's own Wayland connection. Qt would take the token only from
// the process environment, which must not change while other threads (the
// sound output's) may be reading it.
#pragma once

#include <QString>

class QWindow;

namespace kelvari::desktop {

// Asks the compositor to activate `window` with `token`. False when this is
// not a Wayland session, the window has no surface yet, or the compositor does
// not offer activation.
bool ActivateWithToken(QWindow* window, const QString& token);

} // namespace kelvari::desktop
