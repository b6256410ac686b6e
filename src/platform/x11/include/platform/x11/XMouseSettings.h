// The X server's own mouse settings: the core pointer's acceleration (`xset m`, XGetPointerControl)
// and, while a settings manager runs, XSETTINGS' Net/DoubleClickTime.
//
// Read on a connection of its own. A thread of its own follows the settings manager: a change of
// its _XSETTINGS_SETTINGS property, its window going, a new manager announcing itself on the root
// window. The server sends no event when the pointer control changes, so that is read only when
// the settings are asked for (Read), never watched.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/control/BootPaths.h"
#include "platform/x11/XConnection.h"

namespace platform::x11 {

struct XMouseState {
  int acceleration_numerator = 0;
  int acceleration_denominator = 1;
  int threshold = 0;
  bool manager = false;  // a settings manager owns the screen's _XSETTINGS_S selection
  // Net/DoubleClickTime in milliseconds, when the manager has it as an integer.
  std::optional<int32_t> double_click_ms;
  std::string display;  // the display's name, for messages
};

class XMouseSettings {
 public:
  // On the watch's thread, after each change of the settings manager's settings.
  using Changed = std::function<void(const XMouseState&)>;

  // Null, with `error` saying why, when no X server answers on `display` (empty: $DISPLAY). With
  // `changed` null no thread is started: the settings are only read when asked.
  static std::unique_ptr<XMouseSettings> Open(const std::string& display, Changed changed,
                                              std::string& error);
  // Ends and joins the thread; a callback under way finishes first.
  ~XMouseSettings();

  // Any thread but the callback's: the settings now, the pointer control read anew.
  XMouseState Read();

  XMouseSettings(const XMouseSettings&) = delete;
  XMouseSettings& operator=(const XMouseSettings&) = delete;

 private:
  XMouseSettings(std::unique_ptr<XConnection> connection, FileDescriptor stop, Changed changed);
  void Loop();
  // Under mutex_: finds the selection's owner and asks for its changes, as the protocol says, with
  // the server grabbed so that no owner comes or goes in between.
  void FindManager();
  // Under mutex_: handles the events queued; true when the manager's settings may have changed.
  bool HandleEvents();
  XMouseState ReadLocked();

  std::mutex mutex_;
  std::unique_ptr<XConnection> x_;
  Atom selection_ = None;  // _XSETTINGS_S<screen>
  Window manager_ = None;
  const FileDescriptor stop_;  // an eventfd the destructor signals
  const Changed changed_;
  std::thread thread_;
};

}  // namespace platform::x11
