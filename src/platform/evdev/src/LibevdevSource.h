// An event node of the kernel. libevdev opens it, describes it and grabs it; the events are read
// here, in blocks, so that the source knows when it holds none and the reader can go straight to
// poll(). After the kernel dropped events (SYN_DROPPED) the keys are resynchronised as libevdev
// does: what is still queued is discarded, the kernel's key state read (EVIOCGKEY), and every key
// that changed meanwhile comes as an event, so a button released meanwhile is seen released.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "platform/usb/evdev/EventSource.h"

struct libevdev;

namespace platform::usb {

class LibevdevSource final : public EventSource {
 public:
  // Opens `path` for reading. Null, with `error` (a negative errno) when the node cannot be opened
  // or is not an input device, or when it lacks what the add-on needs of a mouse (relative X and
  // Y and a left button: -ENOTSUP).
  static std::unique_ptr<LibevdevSource> Open(const std::string& path, int& error);
  ~LibevdevSource() override;
  LibevdevSource(const LibevdevSource&) = delete;
  LibevdevSource& operator=(const LibevdevSource&) = delete;

  int Descriptor() const override { return fd_; }
  int Next(input_event& event) override;
  bool HoldsEvents() const override { return next_ != filled_ || !resync_.empty() || dropped_; }
  bool HasHighResolutionWheel() const override;
  bool HasTypingKeys() const override;
  int Grab(bool exclusive) override;

 private:
  static constexpr size_t kBlock = 64;  // events a read takes at most, as libevdev reads

  LibevdevSource(int fd, libevdev* device);
  // 1 with a block read, 0 when the node has nothing now, a negative errno when it cannot be read.
  int ReadBlock();
  // After a SYN_DROPPED: drops what is queued and queues the keys that changed, then SYN_REPORT.
  int Resynchronise();

  const int fd_;
  libevdev* const device_;
  std::array<input_event, kBlock> block_{};
  size_t next_ = 0;
  size_t filled_ = 0;
  bool dropped_ = false;            // a SYN_DROPPED was returned; resynchronise before reading on
  std::deque<input_event> resync_;  // the events of a resynchronisation, still to return
  std::bitset<KEY_CNT> keys_;       // the key state the events returned so far have given
};

}  // namespace platform::usb
