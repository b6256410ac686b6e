#include "platform/desktop/WindowClasses.h"

#include <algorithm>
#include <cctype>

namespace platform::desktop {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::vector<std::string> DefaultBrowserClasses() {
  return {"firefox",       "firefox-esr",        "librewolf",
          "waterfox",      "chromium",           "google-chrome",
          "brave-browser", "vivaldi-stable",     "opera",
          "epiphany",      "org.gnome.epiphany", "falkon",
          "konqueror",     "qutebrowser",        "midori"};
}

std::vector<std::string> DefaultTerminalClasses() {
  return {"xterm",
          "uxterm",
          "urxvt",
          "rxvt",
          "gnome-terminal",
          "gnome-terminal-server",
          "konsole",
          "xfce4-terminal",
          "mate-terminal",
          "lxterminal",
          "terminator",
          "tilix",
          "alacritty",
          "kitty",
          "foot",
          "wezterm",
          "org.wezfurlong.wezterm",
          "st",
          "st-256color",
          "qterminal",
          "sakura",
          "terminology",
          "guake",
          "yakuake",
          "tilda",
          "eterm",
          "aterm",
          "roxterm",
          "termite",
          "kgx",
          "org.gnome.console",
          "org.gnome.ptyxis",
          "cool-retro-term",
          "deepin-terminal",
          "com.mitchellh.ghostty",
          "contour"};
}

std::vector<std::string> TerminalClasses(const std::vector<std::string>& more) {
  std::vector<std::string> classes = DefaultTerminalClasses();
  classes.insert(classes.end(), more.begin(), more.end());
  return classes;
}

bool ClassIsOneOf(std::string_view instance, std::string_view name,
                  const std::vector<std::string>& classes) {
  const std::string_view used = name.empty() ? instance : name;
  if (used.empty()) return false;
  return std::any_of(classes.begin(), classes.end(),
                     [&](const std::string& known) { return SameIgnoringCase(used, known); });
}

std::string ClassSignature(std::string_view instance, std::string_view name) {
  std::string_view used = name.empty() ? instance : name;
  if (used.empty()) used = "unknown";
  std::string signature = "application/x-vnd.x11-";
  for (const char c : used) {
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = std::isalnum(byte) != 0 || c == '.' || c == '-' || c == '_';
    signature += kept ? static_cast<char>(std::tolower(byte)) : '-';
  }
  return signature;
}

}  // namespace platform::desktop
