// The backend's calls to KWin over its own session bus connection: the virtual desktops
// (/VirtualDesktopManager, which KWin 5.27 and Plasma 6 both offer) and the scripting interface.
// One lock serialises the calls, so any thread may make them.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sd_bus;

namespace platform::kde {

class KwinCalls {
 public:
  // Null, with `error` saying why, when the bus cannot be reached or no KWin is on it. An empty
  // address is the session bus of $DBUS_SESSION_BUS_ADDRESS.
  static std::unique_ptr<KwinCalls> Open(const std::string& address, std::string& error);
  ~KwinCalls();
  KwinCalls(const KwinCalls&) = delete;
  KwinCalls& operator=(const KwinCalls&) = delete;

  // The unique name of KWin's connection when it was opened: the only sender the backend listens
  // to. Its user, for the script's file.
  const std::string& KwinName() const { return kwin_name_; }
  uid_t KwinUser() const { return kwin_user_; }

  // The desktops' ids in KWin's order; empty when they cannot be read.
  std::vector<std::string> Desktops();
  std::optional<std::string> CurrentDesktop();
  bool ShowDesktop(const std::string& id);

  // loadScript's id, or nullopt with `error` (KWin refuses scripting, or the call failed).
  std::optional<int> LoadScript(const std::string& file, const std::string& name,
                                std::string& error);
  bool RunScript(int id, std::string& error);
  bool UnloadScript(const std::string& name);
  bool IsScriptLoaded(const std::string& name);

 private:
  explicit KwinCalls(sd_bus* bus) : bus_(bus) {}

  std::mutex mutex_;
  sd_bus* bus_;
  std::string kwin_name_;
  uid_t kwin_user_ = 0;
};

// An sd-bus client connection to `address` (empty: the session bus), or null with `error`.
sd_bus* ConnectSessionBus(const std::string& address, std::string& error);

}  // namespace platform::kde
