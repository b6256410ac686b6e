// Turns signals into calls on a thread of its own, so that the work a signal asks for runs as
// ordinary code and never inside a signal handler.
//
// The handler only writes the signal's number into a pipe; the watcher's thread reads it and calls
// back. Only one watcher may exist at a time. Its destructor puts the earlier dispositions back and
// ends and joins the thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class SignalWatcher {
 public:
  using Callback = std::function<void(int signal)>;

  SignalWatcher(std::vector<int> signals, Callback callback);
  ~SignalWatcher();

  // Until the callback has returned for `count` signals in all; false if that took longer.
  bool WaitHandled(unsigned count, std::chrono::milliseconds limit);

  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  void Loop();

  const std::vector<int> signals_;
  const Callback callback_;
  std::vector<struct sigaction> previous_;

  std::mutex mutex_;
  std::condition_variable handled_changed_;
  unsigned handled_ = 0;
  std::atomic<bool> stopping_{false};

  std::thread thread_;
};
