// A whole desktop in one object: a window manager that runs its programs itself. The simulated
// and X11 desktops are such, each running its programs through LocalPrograms; the platform reaches
// the two halves apart (WindowManagerBackend.h, ProgramsBackend.h), and a host may install them
// apart too (platform/control/Backends.h).
#pragma once

#include "platform/desktop/ProgramsBackend.h"
#include "platform/desktop/WindowManagerBackend.h"

namespace platform::desktop {

class DesktopBackend : public WindowManagerBackend, public ProgramsBackend {};

}  // namespace platform::desktop
