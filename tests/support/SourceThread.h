// A thread of a test's own that runs what it is given, one piece at a time, each waited for: a
// test plays several sources (a sink tells them apart by the calling thread) in an order of its
// choosing, and a source stays the same thread until the test lets it go.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace testing_support {

class SourceThread {
 public:
  SourceThread() : thread_([this] { Loop(); }) {}
  ~SourceThread() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  SourceThread(const SourceThread&) = delete;
  SourceThread& operator=(const SourceThread&) = delete;

  // Runs `work` on the thread and returns once it is done.
  void Run(std::function<void()> work) {
    std::unique_lock lock(mutex_);
    work_ = std::move(work);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !work_; });
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return ending_ || work_; });
      if (!work_) return;
      work_();
      work_ = nullptr;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> work_;
  bool ending_ = false;
  std::thread thread_;  // last: it starts once everything it uses is there
};

}  // namespace testing_support
