// The writing side of RecordingBackend: scenario commands in order, with the time between them,
// and the script's device IDs for the backend's device names. Each is written as the script writer
// spells it.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "recording/DeviceListing.h"
#include "script/commands.h"

namespace platform::usb {

class ScenarioRecorder {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // One device object the backend handed over, from its arrival on.
  struct Arrival {
    std::string name;
    bool opened = false;
    bool left = false;  // its removal came before it was opened
    std::string id;     // the script's ID, once it opened
  };

  ScenarioRecorder(std::ostream& out, Clock now) : out_(out), now_(std::move(now)) {}

  std::shared_ptr<Arrival> Arrived(const std::string& name);
  // The device opened: a device new to the script gets its plug line, one still plugged in (the
  // roster started again) keeps its ID.
  void Opened(Arrival& arrival, const DeviceListing& listing);
  void Left(const std::string& name);
  void Forget(const std::shared_ptr<Arrival>& arrival);
  void Report(const Arrival& arrival, const uint8* bytes, uint32 length);
  // A transfer that failed, which the replay fails too: a `fail` line for an interrupt transfer, a
  // `refuse` line with its number for a control transfer (counted for every one, failed or not;
  // `ok` false for one to write).
  void TransferFailed(const Arrival& arrival);
  void ControlTransferDone(const Arrival& arrival, bool ok);
  void Command(const script::Command& command);

 private:
  // With mutex_ held; `comment`, when given, follows the command on its line.
  void Write(const script::Command& command, std::string_view comment = {});
  void Unplug(const std::string& name);          // with mutex_ held
  bool IsPlugged(const Arrival& arrival) const;  // with mutex_ held

  std::ostream& out_;
  const Clock now_;

  std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> last_line_;
  int next_id_ = 1;
  std::map<std::string, std::string> plugged_;      // backend name -> script ID
  std::map<std::string, int32> control_transfers_;  // script ID -> how many since its plug
  std::vector<std::shared_ptr<Arrival>> unopened_;
};

}  // namespace platform::usb
