/*
 * Builds by hand the messages that the tests feed to the translator and to frame delivery. Motion,
 * wheel, button and clipboard messages are filled from their arguments, with "when" left at 0
 * where it is present. Key messages come in two shapes: a named key carries a key code and its
 * byte as a string, while a typed text byte carries neither of these.
 */
#include "uinput/AddonMessages.h"

#include "platform/InputServerDevice.h"

namespace uinput_testing {

// Positive y means up: Motion(0, 1) comes out of the translator as REL_Y -1.
BMessage Motion(int32 x, int32 y, int32 buttons) {
  BMessage message(B_MOUSE_MOVED);
  message.AddInt64("when", 0);
  message.AddInt32("buttons", buttons);
  message.AddInt32("y", y);
  message.AddInt32("x", x);
  return message;
}

BMessage Wheel(const char* field, float delta) {
  BMessage message(B_MOUSE_WHEEL_CHANGED);
  message.AddInt64("when", 0);
  message.AddFloat(field, delta);
  return message;
}

namespace {

// A press carries "clicks" and a release does not, so the field depends on `what`.
BMessage Button(uint32 what, int32 buttons) {
  BMessage message(what);
  message.AddInt64("when", 0);
  message.AddInt32("x", 0);
  message.AddInt32("y", 0);
  message.AddInt32("buttons", buttons);
  if (what == B_MOUSE_DOWN) message.AddInt32("clicks", 1);
  return message;
}

// `byte` has no terminator, so the view over it is given its length of 1.
BMessage NamedKey(int32 key, char byte) {
  BMessage message(B_KEY_DOWN);
  message.AddInt32("key", key);
  message.AddInt64("when", 0);
  message.AddInt32("be:key_repeat", 1);
  message.AddInt32("modifiers", 0);
  message.AddInt8("byte", static_cast<int8>(byte));
  message.AddString("bytes", std::string_view(&byte, 1));
  message.AddInt32("raw_char", byte);
  return message;
}

}  // namespace

BMessage MouseDown(int32 buttons) {
  return Button(B_MOUSE_DOWN, buttons);
}

BMessage MouseUp(int32 buttons) {
  return Button(B_MOUSE_UP, buttons);
}

BMessage Clipboard(uint32 what) {
  return BMessage(what);
}

BMessage Enter() {
  return NamedKey(0x47, '\n');
}

BMessage Space() {
  return NamedKey(0x5e, ' ');
}

// The cast keeps the bits but makes bytes from 0x80 up negative, and "raw_char" widens that value:
// 0xE9 is stored as -23 in both fields. A reader has to go back to uint8 to get the byte.
BMessage TextByte(uint8 byte) {
  const int8 value = static_cast<int8>(byte);
  BMessage message(B_KEY_DOWN);
  message.AddInt64("when", 0);
  message.AddInt32("be:key_repeat", 1);
  message.AddInt32("modifiers", 0);
  message.AddInt8("byte", value);
  message.AddInt32("raw_char", value);
  return message;
}

}  // namespace uinput_testing
