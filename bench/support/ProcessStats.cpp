/*
 * Turns the per-thread files under /proc, the scheduler calls and the POSIX clocks into plain
 * numbers. A snapshot goes through ReadTasksIn, which lists a task directory and has ReadTask fill
 * one TaskStats for each thread. Total sums one snapshot, while Difference matches two by thread
 * id, so a caller takes one before and one after the stretch it measures. Nothing is cached
 * between calls.
 */
#include "support/ProcessStats.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <sched.h>
#include <time.h>

namespace bench {
namespace {

int64 ClockNanos(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return int64{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::string ReadFirstLine(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// The value of a "Name:\t123 kB" line of a status file, or -1.
int64 StatusField(const std::filesystem::path& path, std::string_view field) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    // The colon must follow directly, so that a field does not match a longer name that begins the
    // same way. The size test comes first and keeps that index inside the line.
    if (line.size() > field.size() && line.compare(0, field.size(), field) == 0 &&
        line[field.size()] == ':') {
      // stoll skips the leading tab and stops at the first character that is not a digit, so
      // "\t123 kB" gives 123.
      return std::stoll(line.substr(field.size() + 1));
    }
  }
  // Also reached when the file could not be opened, as getline then fails at once.
  return -1;
}

// On false, or when stoll throws on text without a number, the task may be half filled;
// ReadTasksIn drops it in both cases.
bool ReadTask(const std::filesystem::path& directory, TaskStats* task) {
  task->name = ReadFirstLine(directory / "comm");
  const std::string schedstat = ReadFirstLine(directory / "schedstat");
  if (task->name.empty() || schedstat.empty()) return false;
  size_t parsed = 0;
  // The first two numbers are the time run and the time waited. For "5000 700 12", parsed becomes
  // 4 and the rest, " 700 12", gives 700.
  task->cpu_nanos = std::stoll(schedstat, &parsed);
  task->wait_nanos = std::stoll(schedstat.substr(parsed));
  task->voluntary = StatusField(directory / "status", "voluntary_ctxt_switches");
  task->involuntary = StatusField(directory / "status", "nonvoluntary_ctxt_switches");
  if (task->voluntary < 0 || task->involuntary < 0) return false;
  // Linux takes a thread id here. A thread that has gone gives -1, which the return below turns
  // into false.
  task->policy = sched_getscheduler(task->tid);
  sched_param param{};
  sched_getparam(task->tid, &param);
  task->priority = param.sched_priority;
  return task->policy >= 0;
}

std::vector<TaskStats> ReadTasksIn(const std::filesystem::path& directory) {
  std::vector<TaskStats> tasks;
  std::error_code error;
  // With the error code passed in, a directory that cannot be opened gives an empty range instead
  // of an exception, and so an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    TaskStats task;
    task.tid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
    try {
      if (ReadTask(entry.path(), &task)) tasks.push_back(std::move(task));
    } catch (const std::exception&) {
      // The thread ended while its files were read.
    }
  }
  // Directory order is unspecified; sorting gives snapshots a stable order.
  std::sort(tasks.begin(), tasks.end(), [](const auto& a, const auto& b) { return a.tid < b.tid; });
  return tasks;
}

}  // namespace

int64 MonotonicNanos() {
  return ClockNanos(CLOCK_MONOTONIC);
}
int64 ProcessCpuNanos() {
  return ClockNanos(CLOCK_PROCESS_CPUTIME_ID);
}
int64 ThreadCpuNanos() {
  return ClockNanos(CLOCK_THREAD_CPUTIME_ID);
}

std::vector<TaskStats> ReadTasks() {
  return ReadTasksIn("/proc/self/task");
}

std::vector<TaskStats> ReadTasksOf(pid_t pid) {
  return ReadTasksIn("/proc/" + std::to_string(pid) + "/task");
}

std::vector<TaskStats> TasksNamed(std::string_view prefix) {
  std::vector<TaskStats> tasks = ReadTasks();
  std::erase_if(tasks, [&](const TaskStats& task) { return !task.name.starts_with(prefix); });
  return tasks;
}

bool WaitForTasksNamed(std::string_view prefix, size_t count, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The threads are counted before the clock is checked, so even a wait of zero succeeds when they
  // are already there.
  while (TasksNamed(prefix).size() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void TaskTotals::Add(const TaskTotals& later) {
  // Taken over, not added: two stretches of the same 4 threads are still 4 threads, while their
  // times and switches add up.
  threads = later.threads;
  cpu_nanos += later.cpu_nanos;
  wait_nanos += later.wait_nanos;
  wakeups += later.wakeups;
  preemptions += later.preemptions;
}

TaskTotals Total(const std::vector<TaskStats>& tasks) {
  TaskTotals totals;
  for (const TaskStats& task : tasks) {
    ++totals.threads;
    totals.cpu_nanos += task.cpu_nanos;
    totals.wait_nanos += task.wait_nanos;
    totals.wakeups += task.voluntary;
    totals.preemptions += task.involuntary;
  }
  return totals;
}

TaskTotals Difference(const std::vector<TaskStats>& before, const std::vector<TaskStats>& after) {
  // The map points into `before`, which must stay unchanged while it is used.
  std::map<pid_t, const TaskStats*> earlier;
  for (const TaskStats& task : before) earlier[task.tid] = &task;
  TaskTotals totals;
  for (const TaskStats& task : after) {
    auto found = earlier.find(task.tid);
    // A thread that started in between has no earlier figures to subtract. One that ended is not
    // in `after`, so its work is missing from the totals too.
    if (found == earlier.end()) continue;
    ++totals.threads;
    totals.cpu_nanos += task.cpu_nanos - found->second->cpu_nanos;
    totals.wait_nanos += task.wait_nanos - found->second->wait_nanos;
    totals.wakeups += task.voluntary - found->second->voluntary;
    totals.preemptions += task.involuntary - found->second->involuntary;
  }
  return totals;
}

int64 ResidentKiB() {
  return StatusField("/proc/self/status", "VmRSS");
}
int64 ResidentKiBOf(pid_t pid) {
  return StatusField("/proc/" + std::to_string(pid) + "/status", "VmRSS");
}
int64 VirtualKiB() {
  return StatusField("/proc/self/status", "VmSize");
}

std::string DescribePolicy(int policy, int priority) {
  switch (policy) {
    case SCHED_FIFO:
      return "SCHED_FIFO priority " + std::to_string(priority);
    case SCHED_RR:
      return "SCHED_RR priority " + std::to_string(priority);
    case SCHED_OTHER:
      return "SCHED_OTHER";
    case SCHED_BATCH:
      return "SCHED_BATCH";
    case SCHED_IDLE:
      return "SCHED_IDLE";
    default:
      return "policy " + std::to_string(policy);
  }
}

std::vector<int> AllowedCpus() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  std::vector<int> cpus;
  // A failed call gives an empty list.
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  }
  return cpus;
}

// Replaces the thread's whole CPU set rather than adding to it. An empty list makes an empty mask,
// which the kernel refuses, so the result is false.
bool AllowThreadOn(pid_t tid, const std::vector<int>& cpus) {
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  for (int cpu : cpus) CPU_SET(cpu, &chosen);
  return sched_setaffinity(tid, sizeof chosen, &chosen) == 0;
}

}  // namespace bench
