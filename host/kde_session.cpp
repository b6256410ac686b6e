/*
 * Puts the KDE desktop class behind plain functions, so callers compile the same with or without
 * KDE support. Without it, opening fails with a reason and the terminal test answers false, while
 * the environment check works in either build.
 */
#include "kde_session.h"

#include <cstdlib>
#include <string_view>

#include "notes.h"

#ifdef SCROLLWICK_HAVE_KDE
#include "platform/kde/KdeDesktop.h"
#endif

std::unique_ptr<platform::desktop::DesktopBackend> OpenKdeDesktop(const XSessionSettings& settings,
                                                                  std::string& error) {
#ifdef SCROLLWICK_HAVE_KDE
  platform::kde::KdeOptions options;
  options.browsers = settings.browsers;
  options.terminals = settings.terminals;
  options.detail = [](const std::string& text) { notes::Detail(text); };
  options.lost = settings.lost;
  return platform::kde::KdeDesktop::Open(options, error);
#else
  (void)settings;
  error =
      "this input_server was built without the KDE desktop (it needs libsystemd and "
      "nlohmann-json)";
  return nullptr;
#endif
}

std::optional<std::string> NoKdeWaylandSession() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  // The null test comes first because a string_view cannot be made from a null pointer. The match
  // is a case-sensitive substring, so "KDE" passes and "kde" does not.
  if (desktops == nullptr || std::string_view(desktops).find("KDE") == std::string_view::npos) {
    return "$XDG_CURRENT_DESKTOP does not name KDE";
  }
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || *wayland == '\0') return "$WAYLAND_DISPLAY is not set";
  return std::nullopt;
}

std::function<bool()> KdeFocusIsTerminal(platform::desktop::DesktopBackend& desktop) {
#ifdef SCROLLWICK_HAVE_KDE
  // The cast is unchecked: a backend of another class here is undefined behaviour. The returned
  // function holds only a reference and does not keep the desktop alive.
  auto& kde = static_cast<platform::kde::KdeDesktop&>(desktop);
  return [&kde] { return kde.ActiveWindowIsTerminal(); };
#else
  (void)desktop;
  return [] { return false; };
#endif
}
