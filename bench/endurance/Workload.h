// The endurance run's load, on threads of its own until Stop: steady mice that report all the
// time, mice plugged and pulled at random while their readers are busy, and settings re-reads
// while buttons run their actions.
#pragma once

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "support/BenchPlatform.h"

namespace endurance {

class EnduranceObserver;

struct WorkloadOptions {
  int steady_mice = 3;
  int churn_mice = 6;
  int reports_per_millisecond = 4;  // per steady mouse
  uint64 seed = 1;
};

struct WorkloadCounts {
  uint64 cycles = 0;         // plug and unplug of a churn mouse
  uint64 other_devices = 0;  // plug and unplug of a device that is no mouse
  uint64 settings_rereads = 0;
  uint64 churn_reports = 0;
  std::vector<uint64> steady_reports;  // per steady mouse
};

class Workload {
 public:
  Workload(const WorkloadOptions& options, bench::BenchPlatform& platform,
           IntelliMouseUSBInputDevice& device, EnduranceObserver& observer);
  ~Workload();
  Workload(const Workload&) = delete;
  Workload& operator=(const Workload&) = delete;

  // Plugs the steady mice and starts every thread.
  void Start();
  // Ends and joins every thread; the mice stay as they are.
  void Stop();

  // Valid after Stop.
  const WorkloadCounts& Counts() const { return counts_; }
  std::vector<std::string> PluggedChurnMice() const;
  static std::string SteadyName(int index) { return "steady-" + std::to_string(index); }

 private:
  // Runs a thread's body; what it throws becomes a violation, not the end of the process.
  void Guarded(const std::function<void()>& body);
  void FeedSteady(int index);
  void Churn();
  void RewriteSettings();
  // Queues a few reports to each plugged churn mouse, so that its reader is busy when it goes.
  void KeepChurnReadersBusy(std::mt19937_64& random);

  const WorkloadOptions options_;
  bench::BenchPlatform& platform_;
  IntelliMouseUSBInputDevice& device_;
  EnduranceObserver& observer_;

  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
  WorkloadCounts counts_;
  // The churn thread's own.
  std::vector<bool> churn_plugged_;
  std::vector<uint64> churn_sequence_;
};

}  // namespace endurance
