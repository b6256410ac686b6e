// Button changes on their way from the mice's reader threads to the live service's thread: a ring
// of fixed size, filled under a short lock, and an eventfd the service polls.
//
// A reader never allocates here and never waits for the service: a change that finds the ring
// full is counted and dropped. Only the change that finds the ring empty writes the eventfd; the
// service takes everything queued at each wake-up.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/SupportDefs.h"

struct ButtonTransition {
  std::array<char, 40> mouse{};  // the device's name on its bus, NUL-terminated, cut to fit
  int32 button = 0;
  bool pressed = false;
  int32 code = 0;  // the button's action as the settings last read gave it
};

class PressQueue {
 public:
  static constexpr size_t kCapacity = 256;

  PressQueue();
  ~PressQueue();

  // Reader threads.
  void Push(const ButtonTransition& press);
  // Wakes the service with nothing queued, for news it fetches elsewhere (the mice changed).
  void Wake();

  // The service's thread: readable when something was queued or Wake was called.
  int Fd() const { return fd_; }
  // Everything queued, oldest first, appended to `presses`; and how many changes were dropped
  // since the last call. Clears the descriptor's readiness first, so nothing queued after this call
  // goes unnoticed.
  void Take(std::vector<ButtonTransition>& presses, uint64_t& dropped);

  PressQueue(const PressQueue&) = delete;
  PressQueue& operator=(const PressQueue&) = delete;

 private:
  void Signal();

  const int fd_;

  std::mutex mutex_;
  std::array<ButtonTransition, kCapacity> ring_;
  size_t first_ = 0;
  size_t count_ = 0;
  uint64_t dropped_ = 0;
};
