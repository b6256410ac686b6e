/*
 * Carries out what a button is assigned to do. Perform reads the code under the owner's
 * settings_lock and takes one of two ways: a mouse-button code becomes a B_MOUSE_DOWN or
 * B_MOUSE_UP message with the mask of held buttons, and any other code runs through
 * press_actions::Run on the press. Both ways release the lock before handing the work on.
 */
#include "intelliDriver/button_action.h"

#include <cstring>
#include <mutex>
#include <optional>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "intelliDriver/press_actions.h"
#include "platform/Clock.h"
#include "platform/InputServerDevice.h"

namespace {

// One click counter for the whole add-on, shared by every button of every mouse. Guarded by the
// device's settings_lock.
int32 click_count = 0;
// The time of the latest counted press, not of the first in a series; empty until there is one.
std::optional<bigtime_t> firstclick;

int32 MaskBitOf(int32 code) {
  switch (code) {
    case ACTION_PRIMARY_BUTTON:
      return B_PRIMARY_MOUSE_BUTTON;
    case ACTION_SECONDARY_BUTTON:
      return B_SECONDARY_MOUSE_BUTTON;
    case ACTION_TERTIARY_BUTTON:
      return B_TERTIARY_MOUSE_BUTTON;
    default:
      return 0;
  }
}

int32 CountClick(bigtime_t click_speed) {
  if (!firstclick) firstclick = system_time();
  const bigtime_t elapsed = system_time() - *firstclick;
  // The gap is measured from press to press. With a click speed of 100000, presses at 0, 60000 and
  // 150000 count 1, 2, 3; one at 250000 has a gap of exactly 100000 and starts again at 1.
  click_count = elapsed < click_speed ? click_count + 1 : 1;
  firstclick = system_time();
  return click_count;
}

}  // namespace

int32 ButtonsMask(const IntelliMouseUSBInputDevice& device) {
  int32 mask = 0;
  for (int index = 0; index < kButtonCount; ++index) {
    const button_action& action = device.ActionAt(index);
    // Buttons sharing a code share a bit, so it stays set until the last of them is released.
    if (action.IsDown()) mask |= MaskBitOf(action.GetType());
  }
  return mask;
}

button_action::button_action(IntelliMouseUSBInputDevice* owner_device)
    : type(ACTION_NONE),
      arg_type(ACTION_NONE),
      arg(new char[kArgumentSize]),
      owner(owner_device),
      is_down(false) {}

button_action::~button_action() = default;

void button_action::SetType(int code) {
  if (TakesArgument(code)) {
    // arg_type keeps the last argument-bearing code across others: ACTION_RUN_COMMAND, ACTION_CUT,
    // ACTION_RUN_COMMAND keeps the text. It starts as ACTION_NONE, so the first such code also
    // clears the buffer, which the constructor leaves uninitialised.
    if (code != arg_type) std::memset(arg.get(), 0, kArgumentSize);
    arg_type = code;
  }
  type = code;
}

void button_action::Perform(int transition) {
  std::unique_lock lock(owner->SettingsLock());
  const int32 code = type;
  if (IsMouseButtonCode(code)) {
    PerformMouseButton(transition, lock);
    return;
  }
  if (transition != kButtonPressed) return;

  // The action runs on a copy, so a settings re-read neither waits for it nor changes its text.
  char text[kArgumentSize];
  text[0] = '\0';
  if (TakesArgument(code)) {
    // The bound holds even if the buffer has no NUL: the length is then 2999 and the terminator
    // lands in the last byte of `text`.
    const size_t length = strnlen(arg.get(), kArgumentSize - 1);
    std::memcpy(text, arg.get(), length);
    text[length] = '\0';
  }
  lock.unlock();

  // With the lock released, the action may take it itself; the mutex is not recursive.
  press_actions::Run(*this, *owner, code, text);
}

void button_action::PerformMouseButton(int transition, std::unique_lock<std::mutex>& lock) {
  const bool pressed = transition == kButtonPressed;
  int32 clicks = 0;
  if (pressed) clicks = CountClick(owner->GetClickSpeed());
  // Set before the mask is built, so a press includes its own bit and a release does not.
  is_down = pressed;

  BMessage* message = new BMessage(pressed ? B_MOUSE_DOWN : B_MOUSE_UP);
  message->AddInt64("when", system_time());
  message->AddInt32("x", 0);
  message->AddInt32("y", 0);
  message->AddInt32("buttons", ButtonsMask(*owner));
  if (pressed) message->AddInt32("clicks", clicks);
  lock.unlock();

  // The message now belongs to the input server and must not be used or deleted here.
  owner->EnqueueMessage(message);
}
