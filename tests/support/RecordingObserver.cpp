/*
 * Turns effects and enqueued messages into text trace lines and keeps them, with copies of the
 * messages and registrations, until Clear. Effects may arrive on a device's threads while the test
 * reads, so one mutex guards the lists and the getters return copies. Each addition to the lines
 * wakes the two bounded waits, which test their condition again under that mutex.
 */
#include "support/RecordingObserver.h"

#include <algorithm>
#include <chrono>
#include <regex>

#include <variant>

namespace testing_support {

RecordingObserver::RecordingObserver() : format_(trace::MakeTextFormat()) {}
RecordingObserver::~RecordingObserver() = default;

// Splits at line breaks without adding an empty line for a final one: "a\nb\n" gives "a" and "b",
// and so does "a\nb". An empty string adds nothing.
void RecordingObserver::Record(std::string lines) {
  {
    std::lock_guard lock(mutex_);
    size_t start = 0;
    while (start < lines.size()) {
      const size_t end = std::min(lines.find('\n', start), lines.size());
      lines_.push_back(lines.substr(start, end - start));
      start = end + 1;
    }
  }
  changed_.notify_all();
}

status_t RecordingObserver::MessageEnqueued(std::unique_ptr<BMessage> message) {
  std::string line = format_->Event(*message);
  {
    // Line and message go in under one lock, so a test that waited for either finds both.
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
    messages_.push_back(*message);
  }
  changed_.notify_all();
  return B_OK;
}

status_t RecordingObserver::Observe(const platform::Effect& effect) {
  status_t result = B_OK;
  if (const auto* registration = std::get_if<platform::effect::Registration>(&effect)) {
    // Held for this block only, since Record locks the same mutex, which is not recursive. Storing
    // the devices first means that whoever sees the registration's line also finds its devices.
    std::lock_guard lock(mutex_);
    registrations_.insert(registrations_.end(), registration->devices.begin(),
                          registration->devices.end());
    result = register_result_;
  }
  Record(format_->Line(effect));
  return result;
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

std::vector<std::string> RecordingObserver::UsbLines(std::string_view operation) const {
  std::vector<std::string> matching;
  for (const std::string& line : Lines("usb       ")) {
    // "usb       DEVICE OPERATION ..."; a device name has no blank.
    const size_t device_end = line.find(' ', 10);
    if (device_end != std::string::npos &&
        std::string_view(line).substr(device_end + 1).starts_with(std::string(operation) + " ")) {
      matching.push_back(line);
    }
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
  // The count covers everything since the last Clear, so messages that came before the call count
  // too.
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

// The result chosen with SetRegisterResult stays in force.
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

std::string TraceLine(const platform::Effect& effect) {
  return trace::MakeTextFormat()->Line(effect);
}

std::vector<std::string> WithoutThreadIds(std::vector<std::string> lines) {
  static const std::regex kId(" id=[0-9]+");
  for (std::string& line : lines) line = std::regex_replace(line, kId, "");
  return lines;
}

}  // namespace testing_support
