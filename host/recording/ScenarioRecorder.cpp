/*
 * Writes script lines in the order events take the mutex, each preceded by the time since the
 * last. A device passes from Arrived, where it waits in unopened_, to Opened, which gives it an ID
 * and a plug line, and its later events are written under that ID. Left ends the plug, or marks an
 * arrival that has not opened yet so that Opened can write the unplug itself. The public methods
 * take the mutex, and the private ones rely on it being held.
 */
#include "recording/ScenarioRecorder.h"

#include <algorithm>

#include <fmt/format.h>

#include "script/writer.h"

namespace platform::usb {

void ScenarioRecorder::Write(const script::Command& command, std::string_view comment) {
  const auto now = now_();
  // The first line has no predecessor and so gets no advance. Later gaps are cut to whole
  // microseconds: 2.5 ms gives an advance of 2500, and a gap below 1 microsecond gives none.
  if (last_line_) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - *last_line_);
    if (elapsed.count() > 0)
      out_ << script::WriteCommand(script::AdvanceClock{elapsed.count()}) << '\n';
  }
  last_line_ = now;
  out_ << script::WriteCommand(command);
  if (!comment.empty()) out_ << "  # " << comment;
  out_ << '\n';
  // Flushed per command, so that the lines so far have left the stream's buffer if the session
  // ends abruptly.
  out_.flush();
}

std::shared_ptr<ScenarioRecorder::Arrival> ScenarioRecorder::Arrived(const std::string& name) {
  auto arrival = std::make_shared<Arrival>();
  arrival->name = name;
  std::lock_guard lock(mutex_);
  unopened_.push_back(arrival);
  return arrival;
}

void ScenarioRecorder::Opened(Arrival& arrival, const DeviceListing& listing) {
  std::lock_guard lock(mutex_);
  // Matched by address, because several waiting arrivals can carry the same name.
  std::erase_if(unopened_, [&](const auto& other) { return other.get() == &arrival; });
  arrival.opened = true;
  auto plugged = plugged_.find(arrival.name);
  if (plugged != plugged_.end()) {
    arrival.id = plugged->second;
    return;
  }
  arrival.id = fmt::format("d{}", next_id_++);
  plugged_.emplace(arrival.name, arrival.id);
  Write(script::PlugDevice{arrival.id, ScenarioDevice(listing)},
        fmt::format("{} {:04x}:{:04x}", arrival.name, listing.vendor_id, listing.product_id));
  // The removal was seen while this arrival was waiting, and Left will not be called for it again.
  if (arrival.left) Unplug(arrival.name);
}

void ScenarioRecorder::Unplug(const std::string& name) {
  auto plugged = plugged_.find(name);
  if (plugged == plugged_.end()) return;
  // Written before the erase, which would destroy the ID it uses. IDs are not reused, so the same
  // name plugged again gets a new one and its control transfers count from 1.
  Write(script::UnplugDevice{plugged->second});
  control_transfers_.erase(plugged->second);
  plugged_.erase(plugged);
}

void ScenarioRecorder::Left(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (plugged_.count(name) != 0) {
    Unplug(name);
    return;
  }
  // Its arrival is still on the way to the roster; the unplug follows its plug line.
  for (const auto& arrival : unopened_) {
    if (arrival->name == name) arrival->left = true;
  }
}

void ScenarioRecorder::Forget(const std::shared_ptr<Arrival>& arrival) {
  std::lock_guard lock(mutex_);
  std::erase(unopened_, arrival);
}

void ScenarioRecorder::Report(const Arrival& arrival, const uint8* bytes, uint32 length) {
  std::lock_guard lock(mutex_);
  // A transfer without data makes no event, just like a failed one.
  if (length == 0) {
    Write(script::QueueFailures{arrival.id, 1, true});
    return;
  }
  Write(script::QueueReport{arrival.id, std::vector<uint8>(bytes, bytes + length), true});
}

bool ScenarioRecorder::IsPlugged(const Arrival& arrival) const {
  // The ID is compared as well as the name. If d1 leaves and the same name returns as d2, a late
  // failure on the old device object still carries d1 and is not written against d2.
  const auto plugged = plugged_.find(arrival.name);
  return plugged != plugged_.end() && plugged->second == arrival.id;
}

// A device that is gone fails whatever it was still asked; the replay's is unplugged by then.
void ScenarioRecorder::TransferFailed(const Arrival& arrival) {
  std::lock_guard lock(mutex_);
  if (IsPlugged(arrival)) Write(script::QueueFailures{arrival.id, 1, true});
}

void ScenarioRecorder::ControlTransferDone(const Arrival& arrival, bool ok) {
  std::lock_guard lock(mutex_);
  if (!IsPlugged(arrival)) return;
  // A new map entry starts at 0, so the first transfer is number 1. Successes count too: two good
  // transfers and then a refused one write a refusal with number 3.
  const int32 number = ++control_transfers_[arrival.id];
  if (!ok) Write(script::RefuseControl{arrival.id, number});
}

void ScenarioRecorder::Command(const script::Command& command) {
  std::lock_guard lock(mutex_);
  Write(command);
}

}  // namespace platform::usb
