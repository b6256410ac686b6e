/*
 * Runs a thread that flushes text the decoder has held open for at least the pause. Decoder, flag
 * and flush are all used under the caller's mutex, so the flush callback must not lock it again.
 */
#include "platform/QuietText.h"

#include <utility>

namespace platform {

QuietText::QuietText(std::mutex& lock, const InputDecoder& decoder, std::chrono::milliseconds pause,
                     Flush flush)
    : lock_(lock), decoder_(decoder), pause_(pause), flush_(std::move(flush)), thread_([this] {
        Run();
      }) {}

QuietText::~QuietText() {
  Stop();
}

void QuietText::Stop() {
  {
    // Setting the flag under the lock keeps Run from missing the wake-up between its check and its
    // wait.
    std::lock_guard lock(lock_);
    stopping_ = true;
  }
  woken_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void QuietText::Run() {
  std::unique_lock lock(lock_);
  while (!stopping_) {
    const auto oldest = decoder_.OldestOpenText();
    if (!oldest) {
      woken_.wait(lock);
      continue;
    }
    woken_.wait_until(lock, *oldest + pause_);
    if (stopping_) break;
    flush_(InputDecoder::Clock::now() - pause_);
  }
}

}  // namespace platform
