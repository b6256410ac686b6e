/*
 * Hands the session's settings to the sway backend and opens it, and makes a focus test bound to
 * the desktop that came out. Both functions keep their signatures in a build without sway, so
 * callers need no #ifdef: opening then fails with a reason and the test answers false.
 */
#include "sway_session.h"

#include "notes.h"

#ifdef SCROLLWICK_HAVE_SWAY
#include "platform/sway/SwayDesktop.h"
#endif

std::unique_ptr<platform::desktop::DesktopBackend> OpenSwayDesktop(const XSessionSettings& settings,
                                                                   std::string& error) {
#ifdef SCROLLWICK_HAVE_SWAY
  platform::sway::SwayOptions options;
  options.browsers = settings.browsers;
  options.terminals = settings.terminals;
  options.detail = [](const std::string& text) { notes::Detail(text); };
  options.lost = settings.lost;
  return platform::sway::SwayDesktop::Open(options, error);
#else
  (void)settings;
  error = "this input_server was built without the sway desktop (it needs nlohmann_json)";
  return nullptr;
#endif
}

std::function<bool()> SwayFocusIsTerminal(platform::desktop::DesktopBackend& desktop) {
#ifdef SCROLLWICK_HAVE_SWAY
  // The cast checks nothing at run time, so a desktop of another kind here is undefined behaviour.
  // The returned function holds a plain reference and does not keep the desktop alive.
  auto& sway = static_cast<platform::sway::SwayDesktop&>(desktop);
  return [&sway] { return sway.FocusedWindowIsTerminal(); };
#else
  (void)desktop;
  return [] { return false; };
#endif
}
