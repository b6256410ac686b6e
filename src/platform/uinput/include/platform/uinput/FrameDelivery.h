// Messages to frames on one writer, from any number of enqueueing threads at once, and a thread of
// its own (QuietText) that types a text's unfinished UTF-8 sequence as Latin-1 once its source has
// been quiet for a moment (a text may end on such a byte, and nothing else would come to end it).
//
// The translator works under one lock. Frames that press or release something are written under
// it too, so the device sees presses and releases in the order the buttons' state went through
// them and the tracker knows what is down. Motion and wheel frames, the many, are written after
// the lock is let go: relative moves add up in any order, each frame is one write(2) that the
// node takes whole, and four mice's readers then do not queue behind each other's system calls.
//
// What a grabbed mouse passes through is written under the lock as well, in the frames it came
// in, so its buttons go down and up in order with the add-on's own. A source (the calling thread)
// that ends has its open text typed and what it holds released, under the lock too.
//
// The layout follows the desktop's: as a text or a clipboard shortcut begins (a key message after
// a pause in them), the delivering thread asks whether it changed, outside the lock since that
// may take a round trip to the desktop, and a new layout replaces the old under the lock, so the
// translator only ever sees one of them whole.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "platform/InputEvent.h"
#include "platform/QuietText.h"
#include "platform/uinput/KeyboardLayout.h"
#include "platform/uinput/MessageTranslator.h"
#include "platform/uinput/PressTracker.h"

namespace platform::uinput {

struct DeliverySettings {
  // How long an unfinished sequence waits for its next byte. The bytes of one text are enqueued
  // back to back, microseconds apart, so this only has to outlast a thread being preempted.
  std::chrono::milliseconds text_pause{QuietText::kDefaultPause};
  MessageTranslator::Warn warn;
  // Whether a clipboard command's keys go to a terminal (MessageTranslator).
  MessageTranslator::TerminalQuery focus_is_terminal;
  // The layout the desktop types in now when it changed, else null (LayoutFollower::Update);
  // none: the layout given stays.
  std::function<std::unique_ptr<KeyboardLayout>()> layout_update;
  // Key messages closer together than this are one text, asked about once: the bytes of a text
  // come microseconds apart, a user switches layouts in seconds. Zero asks at every one.
  std::chrono::milliseconds layout_pause{50};
};

class FrameDelivery {
 public:
  FrameDelivery(std::unique_ptr<KeyboardLayout> layout, FrameWriter& out,
                DeliverySettings settings);
  // Finish, if not done yet.
  ~FrameDelivery();

  // Any thread; the frames are written before it returns.
  void Deliver(const BMessage& message);
  // Any thread: one frame of events as a mouse sent them (several frames when it holds more than
  // a frame does), written before it returns.
  void PassThrough(std::span<const InputEvent> events);
  // The calling thread sends nothing more: what is open of its text is typed, and what its
  // messages and passed events hold down is released.
  void EndSource();
  // Any thread: a frame for each key's press, in order, then one for each release in reverse,
  // written before it returns. False when the delivery has finished or a frame was not taken.
  bool PressShortcut(std::span<const uint16> keys);
  // Types what is open, releases every key and button still down and ends the quiet-text thread;
  // messages delivered afterwards are dropped.
  void Finish();

  FrameDelivery(const FrameDelivery&) = delete;
  FrameDelivery& operator=(const FrameDelivery&) = delete;

 private:
  void FollowLayout(MessageTranslator::Clock::time_point now);

  // Replaced in place, under mutex_, when the desktop's layout changes: the translator keeps it.
  const std::unique_ptr<KeyboardLayout> layout_;
  const std::function<std::unique_ptr<KeyboardLayout>()> layout_update_;
  const std::chrono::milliseconds layout_pause_;

  std::mutex mutex_;
  FrameWriter& out_;
  PressTracker tracker_;
  MessageTranslator translator_;
  bool finished_ = false;
  std::optional<MessageTranslator::Clock::time_point> last_key_;  // of the last key message
  int writing_ = 0;  // relative frames being written outside the lock
  std::condition_variable written_;

  QuietText quiet_text_;  // last: its thread starts once everything it uses is there
};

}  // namespace platform::uinput
