// The two ways from the mice's nodes to the virtual pointer's sink (and the trace), run in turn
// on the same nodes and outputs.
//
// HostPath is what `input_server live --usb evdev --deliver uinput` runs per report, built from
// the host's own pieces in this process: the evdev backend's device over each node (grabbed, its
// pass-through to the sink, as the host opens it), the add-on's readers, the uinput sink's
// delivery writing each frame with one write(2) to the sink's descriptor, and the host's trace
// observer and writer in text format on a stream over the trace pipe, or with `--trace none` the
// host's registration observer alone. Not in it: libevdev's read of a kernel node (the node is a
// pipe read in blocks as libevdev reads, bench/evdev/PipeSource.h), the virtual device's creation
// (no ioctl reaches the sink), udev, and the host's session around the device (signals, the
// live service), none of which runs per report.
//
// ForwarderPath is the bare C baseline: one thread per node that polls it, reads the frame and
// writes it to the same sink, and with a trace formats the same line and writes it to the trace
// pipe with one write(2).
#pragma once

#include <memory>
#include <vector>

#include "host_path/MouseNodes.h"
#include "support/ProcessStats.h"

namespace bench {

class Path {
 public:
  virtual ~Path() = default;
};

// trace_fd < 0: no trace (`--trace none`).
std::unique_ptr<Path> MakeHostPath(const MouseNodes& nodes, int sink_fd, int trace_fd);
std::unique_ptr<Path> MakeForwarderPath(const MouseNodes& nodes, int sink_fd, int trace_fd);

// The harness's own threads carry names that start with this; everything else in the process
// but the feeder (the main thread) is the path's.
inline constexpr const char* kHarnessThreadPrefix = "harness";

}  // namespace bench
