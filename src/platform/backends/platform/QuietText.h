// The thread that ends a text left open: a text may end on an unfinished UTF-8 sequence, and
// nothing else would come to end it, so once its source has been quiet for a pause what is open
// of it is typed as Latin-1 (InputDecoder::FlushIdleSince).
//
// The sink owns it, with the lock that guards its decoder and its device: the thread takes that
// lock to look at the decoder and to flush, so quiet text reaches the device in order with
// everything else. The sink wakes it (Wake) when a text opens, and stops it (Stop, or the
// destructor) before the decoder goes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/InputDecoder.h"

namespace platform {

class QuietText {
 public:
  // Called with `lock` held: flush what is open of every source whose last byte came at the
  // cutoff or earlier, and deliver it.
  using Flush = std::function<void(InputDecoder::Clock::time_point cutoff)>;

  // How long an unfinished sequence waits for its next byte. The bytes of one text are enqueued
  // back to back, microseconds apart, so this only has to outlast a thread being preempted.
  static constexpr std::chrono::milliseconds kDefaultPause{50};

  QuietText(std::mutex& lock, const InputDecoder& decoder, std::chrono::milliseconds pause,
            Flush flush);
  ~QuietText();

  // With or without the lock: a text may have opened.
  void Wake() { woken_.notify_one(); }
  // Without the lock: ends and joins the thread. Nothing is flushed afterwards.
  void Stop();

  QuietText(const QuietText&) = delete;
  QuietText& operator=(const QuietText&) = delete;

 private:
  void Run();

  std::mutex& lock_;
  const InputDecoder& decoder_;
  const std::chrono::milliseconds pause_;
  const Flush flush_;
  std::condition_variable woken_;
  bool stopping_ = false;  // guarded by lock_
  std::thread thread_;     // last: it starts once everything it uses is there
};

}  // namespace platform
