// A button standing in for the keyboard: clipboard commands, Enter, Space and typed text. Only key
// downs are sent; the input server has no key up to match them.
#include <cstring>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "intelliDriver/press_actions.h"
#include "platform/Clock.h"
#include "platform/InputPreferences.h"

namespace press_actions {
namespace {

constexpr int32 kEnterKey = 0x47;
constexpr int32 kSpaceKey = 0x5e;
constexpr char B_ENTER = 10;
constexpr char B_SPACE = 32;

void PressKey(IntelliMouseUSBInputDevice& device, int32 key, char byte) {
  BMessage* message = new BMessage(B_KEY_DOWN);
  message->AddInt32("key", key);
  message->AddInt64("when", system_time());
  message->AddInt32("be:key_repeat", 1);
  message->AddInt32("modifiers", static_cast<int32>(modifiers()));
  message->AddInt8("byte", static_cast<int8>(byte));
  message->AddString("bytes", std::string_view(&byte, 1));
  message->AddInt32("raw_char", byte);
  device.EnqueueMessage(message);
}

}  // namespace

void SendClipboardCommand(IntelliMouseUSBInputDevice& device, uint32 what) {
  device.EnqueueMessage(new BMessage(what));
}

void PressEnter(IntelliMouseUSBInputDevice& device) {
  PressKey(device, kEnterKey, B_ENTER);
}

void PressSpace(IntelliMouseUSBInputDevice& device) {
  PressKey(device, kSpaceKey, B_SPACE);
}

void TypeText(IntelliMouseUSBInputDevice& device, const char* text) {
  const size_t length = std::strlen(text);
  for (size_t i = 0; i < length; ++i) {
    // The byte's bit pattern as a signed value: 0xE9 is sent as -23.
    const int8 byte = static_cast<int8>(static_cast<unsigned char>(text[i]));
    BMessage* message = new BMessage(B_KEY_DOWN);
    message->AddInt64("when", system_time());
    message->AddInt32("be:key_repeat", 1);
    message->AddInt32("modifiers", static_cast<int32>(modifiers()));
    message->AddInt8("byte", byte);
    message->AddInt32("raw_char", byte);
    device.EnqueueMessage(message);
  }
}

}  // namespace press_actions
