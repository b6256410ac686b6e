/*
 * Turns messages, raw events and shortcuts into frames for one writer, on behalf of the source
 * current on the calling thread. The translator, the tracker and the finished flag are shared
 * under one mutex. Frames that may press something go through the tracker while it is held; purely
 * relative ones are written straight out after it is let go, and counted meanwhile. Finish closes
 * the door first, then waits for those, and only then flushes text and releases what is down.
 */
#include "platform/uinput/FrameDelivery.h"

#include <array>
#include <span>

#include "platform/HeldInput.h"
#include "platform/InputServerDevice.h"

namespace platform::uinput {

namespace {

// The frames one message makes: its own, and before it what was open of its source's text.
class FrameBatch final : public FrameWriter {
 public:
  bool Write(const Frame& frame) override {
    if (count_ == frames_.size()) return false;
    frames_[count_++] = frame;
    return true;
  }
  std::span<const Frame> Frames() const { return {frames_.data(), count_}; }
  // Such frames can hold nothing down, which is what lets Deliver bypass the tracker.
  bool OnlyRelative() const {
    for (const Frame& frame : Frames()) {
      for (const input_event& event : frame.Events()) {
        if (event.type != EV_REL && event.type != EV_SYN) return false;
      }
    }
    return true;
  }

 private:
  std::array<Frame, 2> frames_;
  size_t count_ = 0;
};

// The messages typed with the layout's keys.
bool UsesLayout(const BMessage& message) {
  return message.what == B_KEY_DOWN || message.what == B_CUT || message.what == B_COPY ||
         message.what == B_PASTE;
}

}  // namespace

FrameDelivery::FrameDelivery(std::unique_ptr<KeyboardLayout> layout, FrameWriter& out,
                             DeliverySettings settings)
    : layout_(std::move(layout)),
      layout_update_(std::move(settings.layout_update)),
      layout_pause_(settings.layout_pause),
      out_(out),
      tracker_(out),
      translator_(*layout_, std::move(settings.warn), std::move(settings.focus_is_terminal)),
      quiet_text_(mutex_, translator_.Decoder(), settings.text_pause,
                  [this](MessageTranslator::Clock::time_point cutoff) {
                    translator_.FlushTextIdleSince(cutoff, tracker_);
                  }) {}

FrameDelivery::~FrameDelivery() {
  Finish();
}

void FrameDelivery::Deliver(const BMessage& message) {
  const InputSource source = CurrentInputSource();
  // Only key and clipboard messages use the layout, and only a key can open a text; motion need
  // not pay for the clock.
  const bool uses_layout = UsesLayout(message);
  const auto now =
      uses_layout ? MessageTranslator::Clock::now() : MessageTranslator::Clock::time_point();
  // Called before the lock below, since FollowLayout takes the same mutex itself.
  if (uses_layout && layout_update_) FollowLayout(now);
  FrameBatch batch;
  std::unique_lock lock(mutex_);
  if (finished_) return;
  const bool text_was_open = translator_.OldestOpenText().has_value();
  translator_.Translate(message, source, now, batch);
  // The flusher only needs waking when it has no deadline yet.
  if (!text_was_open && translator_.OldestOpenText()) quiet_text_.Wake();
  if (batch.Frames().empty()) return;
  // One key or button event sends the whole batch through the tracker, under the lock, so that its
  // record matches the order of the writes.
  if (!batch.OnlyRelative()) {
    for (const Frame& frame : batch.Frames()) tracker_.Write(frame, source);
    return;
  }
  // Counted before the mutex is let go, so Finish cannot miss a write in progress.
  ++writing_;
  lock.unlock();
  for (const Frame& frame : batch.Frames()) out_.Write(frame);
  lock.lock();
  // Only Finish waits on this, and it sets finished_ before waiting.
  if (--writing_ == 0 && finished_) written_.notify_all();
}

void FrameDelivery::PassThrough(std::span<const InputEvent> events) {
  const InputSource source = CurrentInputSource();
  std::lock_guard lock(mutex_);
  if (finished_) return;
  // What the source typed before comes first.
  translator_.FlushSource(source, tracker_);
  Frame frame;
  for (const InputEvent& event : events) {
    // A full frame is closed and written before the next event is added, so a long span goes out
    // as several frames.
    if (frame.Room() == 0) {
      frame.Close();
      tracker_.Write(frame, source);
      frame = Frame();
    }
    frame.Add(event.type, event.code, event.value);
  }
  frame.Close();
  if (!frame.Empty()) tracker_.Write(frame, source);
}

bool FrameDelivery::PressShortcut(std::span<const uint16> keys) {
  const InputSource source = CurrentInputSource();
  std::lock_guard lock(mutex_);
  if (finished_ || keys.empty()) return false;
  translator_.FlushSource(source, tracker_);
  bool written = true;
  const auto key_frame = [&](uint16 key, int32 value) {
    Frame frame;
    frame.Add(EV_KEY, key, value);
    frame.Close();
    // The write comes first in the expression, so a failed press does not keep the later releases
    // from being tried.
    written = tracker_.Write(frame, source) && written;
  };
  for (const uint16 key : keys) key_frame(key, 1);
  // Released in reverse: Ctrl, C gives Ctrl down, C down, C up, Ctrl up.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) key_frame(*key, 0);
  return written;
}

void FrameDelivery::EndSource() {
  const InputSource source = CurrentInputSource();
  std::lock_guard lock(mutex_);
  if (finished_) return;
  // Open text is dealt with before the release, as it may still write to the tracker.
  translator_.EndSource(source, tracker_);
  tracker_.ReleaseSource(source);
}

void FrameDelivery::FollowLayout(MessageTranslator::Clock::time_point now) {
  {
    std::lock_guard lock(mutex_);
    const bool begins = !last_key_ || now - *last_key_ >= layout_pause_;
    // Set on each key, so the pause runs from the last key, not the last check: with a pause of 2
    // s, keys at 0, 1.5 and 3 s ask only once.
    last_key_ = now;
    if (!begins || finished_) return;
  }
  // Asked without the mutex, so other threads can deliver meanwhile.
  std::unique_ptr<KeyboardLayout> changed = layout_update_();
  if (!changed) return;
  std::lock_guard lock(mutex_);
  *layout_ = std::move(*changed);
}

void FrameDelivery::Finish() {
  {
    std::unique_lock lock(mutex_);
    if (finished_) return;
    // From here on the other entry points return early, so the count below can only fall.
    finished_ = true;
    // The releases come after every frame already under way.
    written_.wait(lock, [this] { return writing_ == 0; });
    translator_.FlushAllText(tracker_);
    tracker_.ReleaseAll();
  }
  // Outside the block above, because the flusher was given the same mutex.
  quiet_text_.Stop();
}

}  // namespace platform::uinput
