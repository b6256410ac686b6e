#include "x11_session.h"

#ifdef SCROLLWICK_HAVE_X11
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11InputSink.h"
#include "platform/x11/X11Modifiers.h"
#endif

namespace {

[[maybe_unused]] constexpr const char* kWithoutX11 =
    "this input_server was built without X11 (it needs libx11, libxtst and libxres)";

}  // namespace

std::unique_ptr<platform::desktop::DesktopBackend> OpenX11Desktop(
    const std::vector<std::string>& browsers, bool dry_run, std::string& error) {
#ifdef SCROLLWICK_HAVE_X11
  platform::x11::X11Options options;
  options.browsers = browsers;
  options.dry_run = dry_run;
  return platform::x11::X11Desktop::Open(options, &error);
#else
  (void)browsers;
  (void)dry_run;
  error = kWithoutX11;
  return nullptr;
#endif
}

std::unique_ptr<platform::EventSink> OpenX11Sink(std::string& error) {
#ifdef SCROLLWICK_HAVE_X11
  return platform::x11::X11InputSink::Open("", &error);
#else
  error = kWithoutX11;
  return nullptr;
#endif
}

std::unique_ptr<platform::ModifierSource> OpenX11Modifiers(std::string& error) {
#ifdef SCROLLWICK_HAVE_X11
  return platform::x11::X11Modifiers::Open("", &error);
#else
  error = kWithoutX11;
  return nullptr;
#endif
}
