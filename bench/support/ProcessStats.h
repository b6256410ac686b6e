// What the kernel knows about this process and its threads: CPU time, wake-ups, scheduling and
// resident memory. The harnesses read these around a measured window and report the difference.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/SupportDefs.h"

namespace bench {

int64 MonotonicNanos();
int64 ProcessCpuNanos();
int64 ThreadCpuNanos();

struct TaskStats {
  pid_t tid = 0;
  std::string name;       // as the kernel keeps it, cut to 15 characters
  int64 cpu_nanos = 0;    // time on a CPU, from schedstat
  int64 wait_nanos = 0;   // time runnable but waiting for a CPU, from schedstat
  int64 voluntary = 0;    // switches away to wait: each one is a sleep and later a wake-up
  int64 involuntary = 0;  // switches away because something else ran
  int policy = 0;         // SCHED_OTHER, SCHED_FIFO, ...
  int priority = 0;       // the real-time priority under SCHED_FIFO/SCHED_RR
};

// Every thread of this process as it stands now; threads that end while being read are left out.
std::vector<TaskStats> ReadTasks();
// The same of another process of this user's; empty once it has gone.
std::vector<TaskStats> ReadTasksOf(pid_t pid);
// Only the threads whose kernel name starts with `prefix`.
std::vector<TaskStats> TasksNamed(std::string_view prefix);

// Waits, a millisecond at a time, until at least `count` threads carry a name starting with
// `prefix`: a new thread takes its name only once it runs. False if that took longer than `wait`.
bool WaitForTasksNamed(std::string_view prefix, size_t count, std::chrono::milliseconds wait);

// Sums over a set of threads.
struct TaskTotals {
  size_t threads = 0;
  int64 cpu_nanos = 0;
  int64 wait_nanos = 0;  // runnable, waiting for a CPU
  int64 wakeups = 0;     // voluntary switches
  int64 preemptions = 0;

  // Adds the figures of a later stretch of the same threads.
  void Add(const TaskTotals& later);
};
TaskTotals Total(const std::vector<TaskStats>& tasks);
// What the threads present in both snapshots did between them.
TaskTotals Difference(const std::vector<TaskStats>& before, const std::vector<TaskStats>& after);

// VmRSS and VmSize from /proc/self/status, in KiB.
int64 ResidentKiB();
// The same of another process; -1 when it cannot be read.
int64 ResidentKiBOf(pid_t pid);
int64 VirtualKiB();

// "SCHED_FIFO priority 5", "SCHED_OTHER", ...
std::string DescribePolicy(int policy, int priority);

// The CPUs this thread may run on, in ascending order.
std::vector<int> AllowedCpus();
// Lets one thread of this process (0: the calling one) run only on these CPUs.
bool AllowThreadOn(pid_t tid, const std::vector<int>& cpus);

}  // namespace bench
