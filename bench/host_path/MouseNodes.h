// The mice's event nodes and the two outputs of the path, as pipes bounded like the kernel's
// buffers, made once per run so that the path and its baseline read the same nodes and write the
// same sink in turn.
//
// A node holds what the kernel's evdev client buffer holds for a wheel mouse: eight packets of
// the events the kernel expects per packet (its relative axes, SYN_REPORT and room for 7 key and
// misc events: 11 to 14), rounded up to a power of two, 128 events, 42 frames of three. A frame
// that finds it full is lost, as the kernel drops a slow client's events, and the feeder counts
// it; nothing waits. The pipe under it is one page, so nothing more could queue even if the
// bound were not checked.
#pragma once

#include <linux/input.h>
#include <array>
#include <vector>

namespace bench {

inline constexpr size_t kNodeEvents = 128;

class MouseNodes {
 public:
  explicit MouseNodes(int mice);
  ~MouseNodes();

  int Count() const { return static_cast<int>(nodes_.size()); }
  // Writes the frame unless the node's buffer has no room for it: false, the frame lost.
  bool Offer(int mouse, const std::array<input_event, 3>& frame) const;
  // A descriptor of its own on the node's read end (non-blocking), for one reader to own.
  int OpenReader(int mouse) const;
  // Throws away what a path left unread, so that the next one starts on empty nodes.
  void Discard() const;

  MouseNodes(const MouseNodes&) = delete;
  MouseNodes& operator=(const MouseNodes&) = delete;

 private:
  struct Node {
    int read_end = -1;
    int write_end = -1;
  };
  std::vector<Node> nodes_;
};

// A pipe shrunk to one page, for the virtual pointer's frames or the trace's lines.
struct OutputPipe {
  // A non-blocking write end writes whole or fails (frames up to PIPE_BUF), as uinput drops
  // what the desktop's full buffer cannot take; a blocking one waits, as the trace's stream does.
  explicit OutputPipe(bool non_blocking_writes);
  ~OutputPipe();
  OutputPipe(const OutputPipe&) = delete;
  OutputPipe& operator=(const OutputPipe&) = delete;

  int read_end = -1;
  int write_end = -1;
};

}  // namespace bench
