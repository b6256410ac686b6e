/*
 * Collects input events into a frame, ends it with a SYN_REPORT and writes it to a descriptor in
 * one call. Add calls come before Close, and Close before Write; only a writer's first failure
 * reaches its callback.
 */
#include "platform/uinput/Frame.h"

#include <cerrno>

#include <unistd.h>

namespace platform::uinput {

bool Frame::Add(uint16_t type, uint16_t code, int32_t value) {
  // Keeps one slot free for Close's SYN_REPORT: with a capacity of 8, the eighth Add is refused.
  if (count_ + 1 >= kCapacity) return false;
  input_event& event = events_[count_++];
  event = {};
  event.type = type;
  event.code = code;
  event.value = value;
  return true;
}

void Frame::Close() {
  if (count_ == 0) return;
  input_event& event = events_[count_++];
  event = {};
  event.type = EV_SYN;
  event.code = SYN_REPORT;
}

bool DescriptorWriter::Write(const Frame& frame) {
  const std::span<const input_event> events = frame.Events();
  const size_t size = events.size_bytes();
  for (;;) {
    const ssize_t written = write(fd_, events.data(), size);
    if (written == static_cast<ssize_t>(size)) return true;
    // A signal before anything was written; uinput never takes part of a frame.
    if (written < 0 && errno == EINTR) continue;
    const int error = written < 0 ? errno : EIO;
    if (!failed_once_.exchange(true) && failed_) failed_(error);
    return false;
  }
}

}  // namespace platform::uinput
