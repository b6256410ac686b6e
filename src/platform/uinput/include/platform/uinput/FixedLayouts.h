// The two sources that do not change while a run goes on: the XKB_DEFAULT_* variables, which
// override every other source when one is set, and the US layout, taken when nothing says more.
#pragma once

#include <memory>

#include "platform/uinput/LayoutSource.h"

namespace platform::uinput {

// Whether any of XKB_DEFAULT_RULES, _MODEL, _LAYOUT, _VARIANT, _OPTIONS is set (and not empty).
bool HasXkbVariables();
// Those variables as they are now, the rest left to libxkbcommon's defaults; nothing when none
// is set.
std::unique_ptr<LayoutSource> XkbVariablesLayout();
// US, always.
std::unique_ptr<LayoutSource> DefaultLayout();

}  // namespace platform::uinput
