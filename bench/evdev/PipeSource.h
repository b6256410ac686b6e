// An evdev device's events from a pipe instead of a kernel node: what a benchmark feeds, since
// the mocked nodes' round trip would swamp what is measured. It reads input_event records in
// blocks, as libevdev does from a node.
#pragma once

#include <array>
#include <cstddef>

#include "platform/usb/evdev/EventSource.h"

namespace bench {

class PipeSource final : public platform::usb::EventSource {
 public:
  // Takes the read end, which must be non-blocking.
  explicit PipeSource(int read_fd) : fd_(read_fd) {}
  ~PipeSource() override;
  PipeSource(const PipeSource&) = delete;
  PipeSource& operator=(const PipeSource&) = delete;

  int Descriptor() const override { return fd_; }
  int Next(input_event& event) override;
  bool HoldsEvents() const override { return next_ != filled_; }
  bool HasHighResolutionWheel() const override { return false; }
  bool HasTypingKeys() const override { return false; }
  int Grab(bool) override { return 0; }

 private:
  static constexpr size_t kBlock = 64;

  const int fd_;
  std::array<input_event, kBlock> buffer_{};
  size_t next_ = 0;
  size_t filled_ = 0;
};

}  // namespace bench
