/*
 * Collects from the environment the places that can tell the keyboard layout, and turns them into
 * a list of sources to ask in turn. LayoutPlaces is plain data with an empty string for a place
 * that is not there, and DesktopLayoutSources skips those. The order of the push_back calls is the
 * order of precedence. Sources that a build lacks drop out without changing the order of the rest.
 */
#include "layout_sources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

#ifdef SCROLLWICK_HAVE_UINPUT
#include "platform/uinput/FixedLayouts.h"
#include "platform/uinput/LayoutFiles.h"
#endif
#ifdef SCROLLWICK_HAVE_SWAY_LAYOUT
#include "platform/uinput/SwayLayout.h"
#endif
#ifdef SCROLLWICK_HAVE_GNOME_LAYOUT
#include "platform/uinput/GnomeLayout.h"
#endif
#if defined(SCROLLWICK_HAVE_UINPUT) && defined(SCROLLWICK_HAVE_X11_KEYMAP)
#include "platform/x11/ServerKeymap.h"
#endif

namespace {

std::string Variable(const char* name) {
  // An unset variable and one set to nothing both come back empty, so callers need only one test.
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

LayoutPlaces LayoutPlaces::FromEnvironment() {
  LayoutPlaces places;
  places.display = Variable("DISPLAY");
  places.sway_socket = Variable("SWAYSOCK");
  places.current_desktop = Variable("XDG_CURRENT_DESKTOP");
  const std::string config = Variable("XDG_CONFIG_HOME");
  const std::string home = Variable("HOME");
  // With neither variable set, the path stays empty and the KDE source is left out even on a KDE
  // desktop.
  if (!config.empty()) {
    places.kde_settings = config + "/kxkbrc";
  } else if (!home.empty()) {
    places.kde_settings = home + "/.config/kxkbrc";
  }
  return places;
}

#ifdef SCROLLWICK_HAVE_UINPUT

namespace {

using platform::uinput::LayoutChoice;
using platform::uinput::LayoutSource;

// Whether the colon-separated desktop list names `desktop` (case aside, as the desktop entry
// standard defines XDG_CURRENT_DESKTOP).
bool Names(std::string_view desktops, std::string_view desktop) {
  // Compares whole entries, not substrings. For "ubuntu:GNOME" and "GNOME", "ubuntu" fails on its
  // size, the list becomes "GNOME", and that matches. The size test must come before std::equal,
  // which would otherwise read past the end of a shorter name.
  while (!desktops.empty()) {
    const size_t colon = desktops.find(':');
    const std::string_view name = desktops.substr(0, colon);
    if (name.size() == desktop.size() &&
        std::equal(name.begin(), name.end(), desktop.begin(), [](unsigned char a, unsigned char b) {
          return std::tolower(a) == std::tolower(b);
        })) {
      return true;
    }
    desktops = colon == std::string_view::npos ? std::string_view() : desktops.substr(colon + 1);
  }
  return false;
}

#ifdef SCROLLWICK_HAVE_X11_KEYMAP
// Adapts the X server's keymap to the LayoutSource interface. It owns the keymap and asks it anew
// on each call, so the group is the one in use at that moment.
class XServerLayout final : public LayoutSource {
 public:
  explicit XServerLayout(std::unique_ptr<platform::x11::ServerKeymap> keymap)
      : keymap_(std::move(keymap)) {}

  std::optional<LayoutChoice> Current(std::string& why) override {
    std::optional<platform::x11::ServerKeymapState> state = keymap_->Current(why);
    if (!state) return std::nullopt;
    return LayoutChoice{{},
                        std::move(state->keymap),
                        state->group,
                        "the X server's keyboard map on " + keymap_->Display()};
  }

 private:
  const std::unique_ptr<platform::x11::ServerKeymap> keymap_;
};
#endif

}  // namespace

std::vector<std::unique_ptr<LayoutSource>> DesktopLayoutSources(const LayoutPlaces& places) {
  namespace uinput = platform::uinput;
  std::vector<std::unique_ptr<LayoutSource>> sources;
  if (uinput::HasXkbVariables()) sources.push_back(uinput::XkbVariablesLayout());
#ifdef SCROLLWICK_HAVE_X11_KEYMAP
  if (!places.display.empty()) {
    // The server is opened inside the lambda, not while the list is built. The display name is
    // captured by copy, so the lambda does not depend on `places` living on. A failed open returns
    // null, with the reason left to Open.
    sources.push_back(uinput::OpenedWhenAsked(
        [display = places.display](std::string& why) -> std::unique_ptr<LayoutSource> {
          std::unique_ptr<platform::x11::ServerKeymap> keymap =
              platform::x11::ServerKeymap::Open(display, why);
          if (!keymap) return nullptr;
          return std::make_unique<XServerLayout>(std::move(keymap));
        }));
  }
#endif
#ifdef SCROLLWICK_HAVE_SWAY_LAYOUT
  if (!places.sway_socket.empty()) sources.push_back(uinput::SwayLayout(places.sway_socket));
#endif
#ifdef SCROLLWICK_HAVE_GNOME_LAYOUT
  if (Names(places.current_desktop, "GNOME")) {
    sources.push_back(
        uinput::OpenedWhenAsked([](std::string& why) { return uinput::GnomeLayout(why); }));
  }
#endif
  if (Names(places.current_desktop, "KDE") && !places.kde_settings.empty()) {
    sources.push_back(uinput::KdeKeyboardFile(places.kde_settings));
  }
  if (!places.console_settings.empty()) {
    sources.push_back(uinput::ConsoleKeyboardFile(places.console_settings));
  }
  // Added unconditionally and last, so the list is never empty and this source comes after every
  // other.
  sources.push_back(uinput::DefaultLayout());
  return sources;
}

#endif
