// The effects the add-on has outside itself, as the platform reports them to the observer: one
// type, a variant of one plain struct per kind.
//
// Reporting an effect copies nothing: its texts and messages view the platform's own data while the
// observer is called. A copy of an effect owns copies of them, so an observer that keeps an effect
// (the host's trace writer, which formats it later on its own thread) keeps it by copying it. A new
// kind of effect is one more struct here and in the variant, the platform call that reports it, and
// its line in each trace form.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Message.h"
#include "platform/SupportDefs.h"

enum input_device_type : int32;

namespace platform {

struct RegisteredDevice {
  std::string name;
  input_device_type type;
  void* cookie;
};

struct ControlRequest {
  uint8 request_type;
  uint8 request;
  uint16 value;
  uint16 index;
  uint16 length;
};

namespace effect {

// A text an effect names: a view of the caller's bytes, or, in a copy, bytes of its own.
class Text {
 public:
  Text(std::string_view bytes) : view_(bytes) {}
  Text(const std::string& bytes) : view_(bytes) {}
  Text(const char* bytes) : view_(bytes != nullptr ? bytes : "") {}
  Text(const Text& other) { Own(other.view_); }
  Text(Text&& other) noexcept
      : owned_(std::move(other.owned_)), view_(std::exchange(other.view_, {})) {}
  Text& operator=(const Text& other) {
    if (this != &other) *this = Text(other);
    return *this;
  }
  Text& operator=(Text&& other) noexcept {
    owned_ = std::move(other.owned_);
    view_ = std::exchange(other.view_, {});
    return *this;
  }

  operator std::string_view() const { return view_; }

 private:
  void Own(std::string_view bytes) {
    if (bytes.empty()) return;
    owned_ = std::make_unique_for_overwrite<char[]>(bytes.size());
    std::memcpy(owned_.get(), bytes.data(), bytes.size());
    view_ = std::string_view(owned_.get(), bytes.size());
  }

  std::unique_ptr<char[]> owned_;  // null while the text views the caller's bytes
  std::string_view view_;
};

// A message an effect names: the caller's, or, in a copy, a copy of its own.
class HeldMessage {
 public:
  HeldMessage(const BMessage& message) : message_(&message) {}
  HeldMessage(const HeldMessage& other)
      : owned_(std::make_unique<BMessage>(*other.message_)), message_(owned_.get()) {}
  HeldMessage(HeldMessage&& other) noexcept = default;
  HeldMessage& operator=(const HeldMessage& other) {
    if (this != &other) *this = HeldMessage(other);
    return *this;
  }
  HeldMessage& operator=(HeldMessage&& other) noexcept = default;

  operator const BMessage&() const { return *message_; }

 private:
  std::unique_ptr<BMessage> owned_;  // null while the message is the caller's
  const BMessage* message_;
};

// Input server: the devices of one RegisterDevices call, in its order.
struct Registration {
  std::vector<RegisteredDevice> devices;
};

// Files. `path` is the path the add-on named, not where the boot directory put it.
struct FileWrite {
  Text path;
  Text bytes;
};

// USB, with the device named as its backend names it.
struct UsbConfiguration {
  Text device;
  uint32 index;
  status_t result;
};
struct UsbControl {
  Text device;
  ControlRequest request;
  status_t result;
};

// Threads started through spawn_thread, with the name and priority asked for.
struct ThreadStart {
  thread_id id;
  Text name;
  int32 priority;
};
struct ThreadEnd {
  thread_id id;
  Text name;
};

// Desktop services: a shell command line, a launch, a workspace switch, a minimise request and a
// scripting message sent to an application.
struct ShellCommand {
  Text command_line;
};
struct Launch {
  Text path;
  status_t result;
};
struct WorkspaceActivation {
  int32 index;
};
struct Minimize {
  BRect frame;
  team_id team;
  bool zoom;
};
struct MessageSend {
  Text signature;
  HeldMessage message;
};

}  // namespace effect

using Effect = std::variant<effect::Registration, effect::FileWrite, effect::UsbConfiguration,
                            effect::UsbControl, effect::ThreadStart, effect::ThreadEnd,
                            effect::ShellCommand, effect::Launch, effect::WorkspaceActivation,
                            effect::Minimize, effect::MessageSend>;

}  // namespace platform
