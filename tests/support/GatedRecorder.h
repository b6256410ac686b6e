// A recorder that holds the first message matching a predicate, on the thread that enqueues it,
// until the test opens the gate: a way to freeze one reader inside an action.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "support/RecordingObserver.h"

namespace testing_support {

class GatedRecorder : public RecordingObserver {
 public:
  explicit GatedRecorder(std::function<bool(const BMessage&)> holds) : holds_(std::move(holds)) {}

  status_t MessageEnqueued(std::unique_ptr<BMessage> message) override {
    {
      std::unique_lock lock(mutex_);
      if (!held_ && holds_(*message)) {
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
      }
    }
    return RecordingObserver::MessageEnqueued(std::move(message));
  }

  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }

  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::function<bool(const BMessage&)> holds_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool open_ = false;
};

}  // namespace testing_support
