// One frame of evdev events: what a single message becomes on the virtual device, ending in
// SYN_REPORT once it is closed.
//
// Frames are built on the enqueueing thread for every event, so they live on the stack with room
// for the largest one (a character flushed with the next, each with its modifiers).
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include <linux/input.h>

namespace platform::uinput {

class Frame {
 public:
  static constexpr size_t kCapacity = 32;

  Frame() = default;
  // Copies take the events in use only: the rest was never written.
  Frame(const Frame& other) { *this = other; }
  Frame& operator=(const Frame& other) {
    count_ = other.count_;
    std::copy_n(other.events_.begin(), count_, events_.begin());
    return *this;
  }

  // False, and nothing added, when the frame is full (kept one slot for SYN_REPORT).
  bool Add(uint16_t type, uint16_t code, int32_t value);
  // Ends the frame with SYN_REPORT; a frame without events stays empty.
  void Close();

  bool Empty() const { return count_ == 0; }
  // How many more events fit before SYN_REPORT.
  size_t Room() const { return kCapacity - 1 - count_; }
  std::span<const input_event> Events() const { return {events_.data(), count_}; }

 private:
  // Left uninitialised: Add writes each event whole, and a frame is made for every message.
  std::array<input_event, kCapacity> events_;
  size_t count_ = 0;
};

// Where frames go: the virtual device, or a pipe in tests and benchmarks.
class FrameWriter {
 public:
  virtual ~FrameWriter() = default;
  // The whole frame or nothing; false when it could not be written.
  virtual bool Write(const Frame& frame) = 0;
};

// Writes each frame to a descriptor with one write(2), as the uinput node takes it.
class DescriptorWriter final : public FrameWriter {
 public:
  // `failed` hears of the first write that fails, with its errno; the later ones fail quietly, as
  // a device that took no frame will take none of the next thousand either.
  explicit DescriptorWriter(int fd, std::function<void(int)> failed = {})
      : fd_(fd), failed_(std::move(failed)) {}
  bool Write(const Frame& frame) override;

 private:
  int fd_;
  std::function<void(int)> failed_;
  std::atomic<bool> failed_once_{false};  // readers of several mice write at once
};

}  // namespace platform::uinput
