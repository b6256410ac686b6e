// The ways from the mice's nodes to the virtual pointer's sink (and the trace), run in turn on
// the same nodes and outputs.
//
// The process path is the real `input_server live --usb evdev --deliver uinput` executable,
// started per round over mocked mice whose node opens a preloaded shim turns into the nodes here,
// and whose virtual pointer's writes it sends to the sink (ProcessPath.cpp).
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
#include <string>
#include <vector>

#include "host_path/MouseNodes.h"
#include "support/ProcessStats.h"

namespace bench {

// The harness's own threads carry names that start with this; everything else in the process
// but the feeder (the main thread) is the path's, when the path runs in this process.
inline constexpr const char* kHarnessThreadPrefix = "harness";
// A forced stall's hogs when the figures count them as the path's.
inline constexpr const char* kCountedHogName = "path hog";

class Path {
 public:
  virtual ~Path() = default;
  // The threads whose CPU is the path's, as they stand now. By default every thread of this
  // process but the calling one (the feeder) and the harness's own.
  virtual std::vector<TaskStats> Threads() const;
  // Why the path can no longer deliver (its process ended, say); empty while it can.
  virtual std::string Failure() const { return ""; }
};

// trace_fd < 0: no trace (`--trace none`).
std::unique_ptr<Path> MakeHostPath(const MouseNodes& nodes, int sink_fd, int trace_fd);
std::unique_ptr<Path> MakeForwarderPath(const MouseNodes& nodes, int sink_fd, int trace_fd);
// The real input_server, started over mocked mice that read these nodes (ProcessPath.cpp).
std::unique_ptr<Path> MakeProcessPath(const MouseNodes& nodes, int sink_fd, int trace_fd);

}  // namespace bench
