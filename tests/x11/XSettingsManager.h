// A settings manager of the test's own, as gsd-xsettings or xsettingsd is one: it owns the
// screen's _XSETTINGS_S selection with a window of its own, announces itself to the root window,
// and publishes its settings in the window's _XSETTINGS_SETTINGS property, bumping the serial at
// each change. Its window goes with it.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/XSettings.h"

namespace x11_testing {

// The property's bytes for `settings`, in the byte order asked for.
std::string EncodeXSettings(
    uint32_t serial, const std::vector<std::pair<std::string, platform::x11::XSetting>>& settings,
    bool most_significant_first);

platform::x11::XSetting IntegerSetting(int32_t value);

class XSettingsManager {
 public:
  // Owns the selection on `display` (of screen 0) at once; ok() says whether it does.
  explicit XSettingsManager(const std::string& display);
  ~XSettingsManager();
  XSettingsManager(const XSettingsManager&) = delete;
  XSettingsManager& operator=(const XSettingsManager&) = delete;

  bool ok() const { return window_ != None; }
  // Publishes these settings, and only these; returns once the server has the property.
  void Publish(const std::vector<std::pair<std::string, platform::x11::XSetting>>& settings);

 private:
  Display* display_ = nullptr;
  Window window_ = None;
  uint32_t serial_ = 0;
};

}  // namespace x11_testing
