// GNOME's input source in use, read through GSettings (org.gnome.desktop.input-sources): the
// first of `mru-sources` (GNOME keeps the one in use first) that is one of `sources`, else the
// first of `sources`, with `xkb-options`. Sources of an input method (IBus) have no XKB layout;
// the next XKB source in that order is taken for them.
//
// A read goes to dconf's database, which another process' change (GNOME Shell switching sources)
// is seen in at once, so a read at the start of each text follows the switch with no main loop.
#pragma once

#include <memory>
#include <string>

#include "platform/uinput/LayoutSource.h"

namespace platform::uinput {

// Null, with `why`, when the schema is not installed.
std::unique_ptr<LayoutSource> GnomeLayout(std::string& why);

}  // namespace platform::uinput
