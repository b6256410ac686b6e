// Layouts that settings files name: the system's console setting and KDE Plasma's keyboard
// settings. Each file is read again when asked, so an edit (System Settings writing kxkbrc, say)
// is followed; a missing file says nothing.
#pragma once

#include <memory>
#include <string>

#include "platform/uinput/LayoutSource.h"

namespace platform::uinput {

// /etc/default/keyboard as Debian and systemd-localed write it (what `localectl` shows):
// XKBMODEL, XKBLAYOUT, XKBVARIANT, XKBOPTIONS, shell assignments. Of a list of layouts the first,
// the one the console starts in.
std::unique_ptr<LayoutSource> ConsoleKeyboardFile(std::string path);

// KDE's kxkbrc ([Layout] with Use=true: LayoutList, VariantList, Model, Options). Its first layout,
// the one a session starts in.
std::unique_ptr<LayoutSource> KdeKeyboardFile(std::string path);

}  // namespace platform::uinput
