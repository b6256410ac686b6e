#include "platform/uinput/FrameDelivery.h"

#include <functional>

#include "platform/InputServerDevice.h"

namespace platform::uinput {

FrameDelivery::FrameDelivery(std::unique_ptr<KeyboardLayout> layout, FrameWriter& out,
                             DeliverySettings settings)
    : layout_(std::move(layout)),
      text_pause_(settings.text_pause),
      tracker_(out),
      translator_(*layout_, std::move(settings.warn)),
      text_flusher_([this] { FlushQuietText(); }) {}

FrameDelivery::~FrameDelivery() {
  Finish();
}

void FrameDelivery::Deliver(const BMessage& message) {
  const uint64_t source = std::hash<std::thread::id>{}(std::this_thread::get_id());
  // Only a key's byte can open a text; motion need not pay for the clock.
  const auto now = message.what == B_KEY_DOWN ? MessageTranslator::Clock::now()
                                              : MessageTranslator::Clock::time_point();
  std::lock_guard lock(mutex_);
  if (finished_) return;
  const bool text_was_open = translator_.OldestOpenText().has_value();
  translator_.Translate(message, source, now, tracker_);
  // The flusher only needs waking when it has no deadline yet.
  if (!text_was_open && translator_.OldestOpenText()) text_opened_.notify_one();
}

void FrameDelivery::Finish() {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    finished_ = true;
    translator_.FlushAllText(tracker_);
    tracker_.ReleaseAll();
  }
  text_opened_.notify_one();
  text_flusher_.join();
}

void FrameDelivery::FlushQuietText() {
  std::unique_lock lock(mutex_);
  while (!finished_) {
    const auto oldest = translator_.OldestOpenText();
    if (!oldest) {
      text_opened_.wait(lock);
      continue;
    }
    text_opened_.wait_until(lock, *oldest + text_pause_);
    if (finished_) break;
    translator_.FlushTextIdleSince(MessageTranslator::Clock::now() - text_pause_, tracker_);
  }
}

}  // namespace platform::uinput
