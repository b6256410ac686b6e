// One round of one path: the readers of its outputs started, the path built on the run's nodes,
// the schedule fed, everything drained and paired, the path's CPU taken, and the nodes and
// outputs left empty for the next round.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "host_path/MouseNodes.h"
#include "platform/SupportDefs.h"
#include "support/ProcessStats.h"

namespace bench {

// The real input_server process, the host's pieces built in this process, the bare forwarder.
enum class PathKind { kProcess, kHost, kForwarder };

// What a forced-stall run does once, halfway through each round: nothing, the path's CPUs held
// by a real-time hog (one the figures leave out, as a stranger, or count as a thread of the path,
// to see that the CPU figure catches it), the feeder asleep, or the reader of the sink or of the
// trace asleep.
enum class StallKind { kNone, kPath, kPathCpu, kFeeder, kSink, kTrace };

struct Stall {
  StallKind kind = StallKind::kNone;
  std::chrono::milliseconds length{0};
};

struct Placement {
  // Empty: wherever the kernel puts the threads.
  std::vector<int> feeder, sink_reader, trace_reader, tested;
  std::string note = "threads where the kernel put them";
};
// The feeder and each output's reader on a CPU of its own, the path's threads on `tested` more.
Placement Place(int tested);

// Sums over a path's rounds.
struct Totals {
  uint64 beats = 0, sent_beats = 0, not_sent = 0;
  uint64 accepted = 0, lost_at_nodes = 0;
  uint64 sink_lost = 0, sink_unexpected = 0, trace_lost = 0, trace_unexpected = 0;
  int64 worst_lag = 0;
  double feeding_seconds = 0;
  std::vector<int64> latencies, trace_latencies;
  int64 path_cpu = 0;
  bool feeder_real_time = true;
  std::string policy;  // of the path's first thread
};

struct RoundSetup {
  PathKind kind;
  int rate;
  uint64 beats;
  bool trace;
  Stall stall;
};

void RunRound(const RoundSetup& setup, const Placement& placement, const MouseNodes& nodes,
              const OutputPipe& sink, const OutputPipe& trace, Totals& totals);

}  // namespace bench
