// A backend that passes everything through to another and writes what it sees as a scenario
// script, so that a session on real hardware can be replayed on the simulated bus.
//
// It writes the bus' part: a plug line for each device that opens (with the attributes the add-on
// looks at), a report line for each completed interrupt transfer, a fail line for each failed one,
// a refuse line for each failed control transfer, an unplug line for each removal, and before each
// line an advance line for the time since the one before. What the host does to
// the add-on (load, start, stop, ...) it writes itself, in its place, through WriteCommand.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string_view>

#include "platform/usb/Backend.h"
#include "script/commands.h"

namespace platform::usb {

class ScenarioRecorder;

class RecordingBackend final : public Backend {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `out` must outlive every device the kit got through this backend (stop the roster first).
  // `now` is the steady clock unless a test brings its own.
  RecordingBackend(Backend& inner, std::ostream& out, Clock now = &std::chrono::steady_clock::now);
  ~RecordingBackend() override;
  RecordingBackend(const RecordingBackend&) = delete;
  RecordingBackend& operator=(const RecordingBackend&) = delete;

  std::vector<std::unique_ptr<BackendDevice>> Watch(BusListener* listener) override;
  void Unwatch(BusListener* listener) override;
  void Offered(const std::string& name) override { inner_.Offered(name); }

  // A command of the caller's own, written after the time since the previous line.
  void WriteCommand(const script::Command& command);

 private:
  class Relay;

  Backend& inner_;
  std::shared_ptr<ScenarioRecorder> recorder_;
  std::unique_ptr<Relay> relay_;
};

}  // namespace platform::usb
