// The backend's end of the bridge script: an object on a session bus connection of its own, served
// by one thread, that takes the script's window reports and hands it the backend's requests.
//
// Only KWin's own connection may call the object (the unique name that owned org.kde.KWin when the
// backend started): any other process on the bus could otherwise feed it windows. A request waits
// in a queue until the script asks for the next one; a script's ask with nothing queued is held
// and answered "idle" after a while, well within the bus's reply timeout.
//
// When KWin leaves the bus, or the connection breaks, the bridge is lost: `lost` hears it once, on
// the bridge's thread, and the last report stays as it was.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <systemd/sd-bus.h>

#include "WindowReport.h"

namespace platform::kde {

class KwinBridge {
 public:
  // Null, with `error` saying why, when the connection or its object cannot be had.
  static std::unique_ptr<KwinBridge> Open(const std::string& address, const std::string& kwin_name,
                                          std::function<void(const std::string&)> lost,
                                          std::string& error);
  ~KwinBridge();
  KwinBridge(const KwinBridge&) = delete;
  KwinBridge& operator=(const KwinBridge&) = delete;

  // The connection's unique name, which the script calls.
  const std::string& Name() const { return name_; }

  // Queues a request for the script ("activate ID", "minimize PID").
  void Ask(std::string request);

  // The latest report; nullopt before the first.
  std::optional<WindowReport> Latest();
  // Waits, at most `limit`, until a report satisfies `done`; whether one did. A lost bridge
  // answers with the last report at once.
  bool WaitUntil(std::chrono::milliseconds limit,
                 const std::function<bool(const WindowReport&)>& done);
  bool Lost();

 private:
  KwinBridge(sd_bus* bus, std::string kwin_name, std::function<void(const std::string&)> lost);
  void Serve();
  void AnswerPending(bool idle_too);
  void MarkLost(const std::string& why);
  static int OnReport(sd_bus_message* call, void* self, sd_bus_error* error);
  static int OnNextRequest(sd_bus_message* call, void* self, sd_bus_error* error);
  static int OnOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error* error);
  // Negative, with the error set, for a call from anyone but KWin.
  int RefuseStrangers(sd_bus_message* call, sd_bus_error* error);

  sd_bus* bus_;  // the bridge thread's alone once it runs
  sd_bus_slot* object_ = nullptr;
  sd_bus_slot* owner_match_ = nullptr;
  std::string name_;
  const std::string kwin_name_;
  const std::function<void(const std::string&)> lost_callback_;
  int wake_ = -1;  // an eventfd: a request queued, or the end

  // The script's held ask, and since when: the bridge thread's alone.
  sd_bus_message* pending_ = nullptr;
  std::chrono::steady_clock::time_point pending_since_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> requests_;
  std::optional<WindowReport> latest_;
  bool lost_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace platform::kde
