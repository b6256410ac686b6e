// An observer that keeps every effect, in order, for tests to look at.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Message.h"
#include "platform/control/Observer.h"
#include "trace/trace_format.h"

namespace testing_support {

class RecordingObserver : public platform::Observer {
 public:
  RecordingObserver();
  ~RecordingObserver() override;

  status_t MessageEnqueued(std::unique_ptr<BMessage> message) override;
  status_t Observe(const platform::Effect& effect) override;

  // Every effect as its line of the text trace, in order: "register  \"USB IntelliMouse\"
  // pointing", "usb       m1 configuration index=0 ok", "event     _MMV when=0 buttons=0 y=-20
  // x=40", ...
  std::vector<std::string> Lines() const;
  // Only the lines that begin with `prefix` ("usb       m1 control", say).
  std::vector<std::string> Lines(std::string_view prefix) const;
  // Only the usb lines of one operation, "configuration" or "control", of any device.
  std::vector<std::string> UsbLines(std::string_view operation) const;
  // The enqueued messages, in order.
  std::vector<BMessage> Messages() const;
  std::vector<platform::RegisteredDevice> Registrations() const;
  // Blocks until at least `count` messages were enqueued; false if that took more than a few
  // seconds.
  bool WaitForMessages(size_t count) const;
  // Blocks until at least `count` lines begin with `prefix`; false after a few seconds without.
  bool WaitForLines(std::string_view prefix, size_t count = 1) const;
  void Clear();

  // What the next registration and enqueue return.
  void SetRegisterResult(status_t result);

 private:
  void Record(std::string lines);

  const std::unique_ptr<trace::TraceFormat> format_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::vector<BMessage> messages_;
  std::vector<platform::RegisteredDevice> registrations_;
  status_t register_result_ = B_OK;
};

// Installs a RecordingObserver for the scope of a test.
class ScopedRecorder {
 public:
  ScopedRecorder() { platform::SetObserver(&observer); }
  ~ScopedRecorder() { platform::SetObserver(nullptr); }
  RecordingObserver observer;
};

// The line of the text trace for one effect, for expectations built from values a test computes
// (a temporary path, a line with quotes in it); fixed ones are written out as the trace has them.
std::string TraceLine(const platform::Effect& effect);
// The lines with their thread ids (" id=N") taken out, to compare the threads of two runs.
std::vector<std::string> WithoutThreadIds(std::vector<std::string> lines);

}  // namespace testing_support
