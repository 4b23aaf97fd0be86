// Starting where no window can be shown (no X or Wayland display, or a
// Wayland session without Qt's Wayland plugin): the toolkit gives up with a
// page of plugin names and an abort. The player says in one line what is
// missing and ends with status 1 instead.
#pragma once

#include <QString>

namespace kelvari::desktop {

inline const QString kNoDisplay =
    QStringLiteral("Kelvari needs a desktop session: no display found");

// While one lives (around the application's construction, when the toolkit
// reaches for a display), the toolkit's messages are held back, and its
// giving up becomes kNoDisplay (and a word on what the environment lacks) on
// standard error and exit status 1. When it goes, the messages held back are
// passed on.
class DisplayCheck {
public:
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;
};

// The line for a start without a display, given what the environment names:
// `wayland_display` (WAYLAND_DISPLAY) and whether Qt's Wayland plugin is
// installed.
QString NoDisplayMessage(const QString& wayland_display, bool wayland_plugin);

} // namespace kelvari::desktop
