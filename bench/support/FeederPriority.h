// The feeder plays the bus, which is never late: while it feeds it runs real-time, above the
// readers, when the process may (as root), so that the rest of a busy machine cannot delay the
// offered load. Put back when it goes, before any thread under test could inherit it.
#pragma once

#include <sched.h>

namespace bench {

class FeederPriority {
 public:
  FeederPriority() {
    sched_param param{};
    param.sched_priority = kFeederPriority;
    raised_ = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
  }
  ~FeederPriority() {
    if (!raised_) return;
    sched_param param{};
    sched_setscheduler(0, SCHED_OTHER, &param);
  }
  FeederPriority(const FeederPriority&) = delete;
  FeederPriority& operator=(const FeederPriority&) = delete;

  bool Raised() const { return raised_; }

  static constexpr int kFeederPriority = 10;  // readers run at 5

 private:
  bool raised_ = false;
};

}  // namespace bench
