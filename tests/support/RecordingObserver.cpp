#include "support/RecordingObserver.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

namespace testing_support {
namespace {

const char* Outcome(status_t result) {
  return result == B_OK ? "ok" : "fail";
}

}  // namespace

RecordingObserver::RecordingObserver() = default;
RecordingObserver::~RecordingObserver() = default;

void RecordingObserver::Record(std::string line) {
  {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  changed_.notify_all();
}

status_t RecordingObserver::DevicesRegistered(
    const std::vector<platform::RegisteredDevice>& devices) {
  status_t result;
  {
    std::lock_guard lock(mutex_);
    registrations_.insert(registrations_.end(), devices.begin(), devices.end());
    result = register_result_;
  }
  for (const auto& device : devices) {
    Record(fmt::format("register {} type={}", device.name, static_cast<int>(device.type)));
  }
  return result;
}

status_t RecordingObserver::MessageEnqueued(std::unique_ptr<BMessage> message) {
  {
    std::lock_guard lock(mutex_);
    lines_.push_back("event " + message->ToString());
    messages_.push_back(*message);
  }
  changed_.notify_all();
  return B_OK;
}

void RecordingObserver::FileWritten(std::string_view path, std::string_view bytes) {
  Record(fmt::format("write {} {}", path, bytes));
}

void RecordingObserver::UsbConfigurationSet(std::string_view device, uint32 index,
                                            status_t result) {
  Record(fmt::format("config {} {} {}", device, index, Outcome(result)));
}

void RecordingObserver::UsbControlTransfer(std::string_view device,
                                           const platform::ControlRequest& request,
                                           status_t result) {
  Record(fmt::format("control {} {:02x} {:02x} {} {} {} {}", device, request.request_type,
                     request.request, request.value, request.index, request.length,
                     Outcome(result)));
}

void RecordingObserver::ThreadStarted(thread_id, std::string_view name, int32 priority) {
  Record(fmt::format("thread+ {} {}", name, priority));
}

void RecordingObserver::ThreadEnded(thread_id, std::string_view name) {
  Record(fmt::format("thread- {}", name));
}

void RecordingObserver::ShellCommand(std::string_view command_line) {
  Record(fmt::format("system {}", command_line));
}

void RecordingObserver::Launched(std::string_view path, status_t result) {
  Record(fmt::format("launch {} {}", path, Outcome(result)));
}

void RecordingObserver::WorkspaceActivated(int32 index) {
  Record(fmt::format("workspace {}", index));
}

void RecordingObserver::TeamMinimized(const BRect& frame, team_id team, bool zoom) {
  Record(fmt::format("minimize {} ({},{},{},{}) {}", team, frame.left, frame.top, frame.right,
                     frame.bottom, zoom));
}

void RecordingObserver::MessageSent(std::string_view signature, const BMessage& message) {
  Record(fmt::format("message {} {}", signature, message.ToString()));
}

std::vector<std::string> RecordingObserver::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> RecordingObserver::Lines(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> matching;
  for (const auto& line : lines_) {
    if (std::string_view(line).starts_with(prefix)) matching.push_back(line);
  }
  return matching;
}

std::vector<BMessage> RecordingObserver::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<platform::RegisteredDevice> RecordingObserver::Registrations() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}

bool RecordingObserver::WaitForMessages(size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(5),
                           [&] { return messages_.size() >= count; });
}

bool RecordingObserver::WaitForLines(std::string_view prefix, size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
    const auto matching = std::count_if(lines_.begin(), lines_.end(), [&](const std::string& line) {
      return std::string_view(line).starts_with(prefix);
    });
    return static_cast<size_t>(matching) >= count;
  });
}

void RecordingObserver::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  messages_.clear();
  registrations_.clear();
}

void RecordingObserver::SetRegisterResult(status_t result) {
  std::lock_guard lock(mutex_);
  register_result_ = result;
}

}  // namespace testing_support
