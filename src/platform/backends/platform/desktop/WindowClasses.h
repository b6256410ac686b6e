// How an application of a desktop gets the signature the add-on knows it by, from its window
// class (X11) or application id (Wayland); and the browser and terminal classes.
//
// A process that owns a dock or panel is the Deskbar; the first application whose class is one of
// the browser classes is the browser; any other is "application/x-vnd.x11-" followed by its class,
// lower-cased, with every character but letters, digits, '.', '-' and '_' turned into '-' (the
// instance name stands in for a missing class, "unknown" for neither).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

inline constexpr const char* kDeskbarSignature = "application/x-vnd.Be-TSKB";
inline constexpr const char* kBrowserSignature = "application/x-vnd.Be-NPOS";

// The classes taken for a browser when the user names none: Firefox (and its ESR and forks),
// Chromium, Chrome, Brave, Vivaldi, Opera, Epiphany, Falkon, Konqueror, qutebrowser and Midori.
std::vector<std::string> DefaultBrowserClasses();

// The classes of the terminal emulators, whose clipboard keys take Shift besides Control: xterm
// and uxterm, urxvt and rxvt, GNOME Terminal, Konsole, the Xfce, MATE and LXDE terminals,
// Terminator, Tilix, Alacritty, kitty, foot, WezTerm, st, QTerminal, Sakura, Terminology, Guake,
// Yakuake, Tilda, Eterm, aterm, ROXTerm, Termite, GNOME Console, Ptyxis, cool-retro-term, the
// Deepin terminal, Ghostty and Contour, by the classes they give their windows.
std::vector<std::string> DefaultTerminalClasses();
// The default terminal classes and `more`.
std::vector<std::string> TerminalClasses(const std::vector<std::string>& more);

// Whether the class (or, failing it, the instance) is one of `classes`, ignoring case.
bool ClassIsOneOf(std::string_view instance, std::string_view name,
                  const std::vector<std::string>& classes);

// The signature of an ordinary application of this class.
std::string ClassSignature(std::string_view instance, std::string_view name);

}  // namespace platform::desktop
