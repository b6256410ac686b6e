// The effects the add-on has outside itself, as the platform reports them to the observer: one
// type, a variant of one plain struct per kind.
//
// Texts and messages are views of the platform's own data, valid only during the observer's call;
// an observer that keeps anything copies it. A new kind of effect is one more struct here and in
// the variant, the platform call that reports it, and its line in each trace form.
#pragma once

#include <string>
#include <string_view>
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

// Input server: the devices of one RegisterDevices call, in its order.
struct Registration {
  const std::vector<RegisteredDevice>& devices;
};

// Files. `path` is the path the add-on named, not where the boot directory put it.
struct FileWrite {
  std::string_view path;
  std::string_view bytes;
};

// USB, with the device named as its backend names it.
struct UsbConfiguration {
  std::string_view device;
  uint32 index;
  status_t result;
};
struct UsbControl {
  std::string_view device;
  ControlRequest request;
  status_t result;
};

// Threads started through spawn_thread, with the name and priority asked for.
struct ThreadStart {
  thread_id id;
  std::string_view name;
  int32 priority;
};
struct ThreadEnd {
  thread_id id;
  std::string_view name;
};

// Desktop services: a shell command line, a launch, a workspace switch, a minimise request and a
// scripting message sent to an application.
struct ShellCommand {
  std::string_view command_line;
};
struct Launch {
  std::string_view path;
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
  std::string_view signature;
  const BMessage& message;
};

}  // namespace effect

using Effect = std::variant<effect::Registration, effect::FileWrite, effect::UsbConfiguration,
                            effect::UsbControl, effect::ThreadStart, effect::ThreadEnd,
                            effect::ShellCommand, effect::Launch, effect::WorkspaceActivation,
                            effect::Minimize, effect::MessageSend>;

}  // namespace platform
