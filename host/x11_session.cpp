/*
 * Opens the three things a run can take from X: a desktop, a sink for input events and a source of
 * modifiers. Each is opened by a call of its own, and none needs another to be open first. The
 * focus test is the exception, being bound to a desktop already made. In a build without X11 the
 * three give the same error and null.
 */
#include "x11_session.h"

#include "notes.h"

#ifdef SCROLLWICK_HAVE_X11
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11InputSink.h"
#include "platform/x11/X11Modifiers.h"
#endif

namespace {

// With X11 built in, no branch uses this text, and the attribute keeps the compiler from warning
// about it.
[[maybe_unused]] constexpr const char* kWithoutX11 =
    "this input_server was built without X11 (it needs libx11, libxtst and libxres)";

}  // namespace

std::unique_ptr<platform::desktop::DesktopBackend> OpenX11Desktop(const XSessionSettings& settings,
                                                                  std::string& error) {
#ifdef SCROLLWICK_HAVE_X11
  platform::x11::X11Options options;
  options.browsers = settings.browsers;
  options.terminals = settings.terminals;
  options.detail = [](const std::string& text) { notes::Detail(text); };
  options.lost = settings.lost;
  return platform::x11::X11Desktop::Open(options, error);
#else
  (void)settings;
  error = kWithoutX11;
  return nullptr;
#endif
}

std::unique_ptr<platform::EventSink> OpenX11Sink(const XSessionSettings& settings,
                                                 std::string& error) {
#ifdef SCROLLWICK_HAVE_X11
  // The braces fill the sink's settings by position, so the order matters. The browser classes are
  // not passed on.
  return platform::x11::X11InputSink::Open({"", settings.terminals, settings.lost}, error);
#else
  (void)settings;
  error = kWithoutX11;
  return nullptr;
#endif
}

std::unique_ptr<platform::ModifierSource> OpenX11Modifiers(std::string& error) {
#ifdef SCROLLWICK_HAVE_X11
  return platform::x11::X11Modifiers::Open("", error);
#else
  error = kWithoutX11;
  return nullptr;
#endif
}

std::function<bool()> FocusIsTerminal(platform::desktop::DesktopBackend& desktop) {
#ifdef SCROLLWICK_HAVE_X11
  // Unchecked, so `desktop` must really be an X11Desktop, and it must outlive the returned
  // function, which refers to it.
  auto& x11 = static_cast<platform::x11::X11Desktop&>(desktop);
  return [&x11] { return x11.FocusedWindowIsTerminal(); };
#else
  (void)desktop;
  // OpenX11Desktop makes no desktop in this build, so there is no focused window to ask about.
  return [] { return false; };
#endif
}
