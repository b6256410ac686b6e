// Where the platform reports every effect the add-on has outside itself.
//
// The host prints them as its trace and tests record them. There is one observer per process; its
// methods are called from whichever thread caused the effect, often several at once, so an observer
// must be thread safe. Each method has a do-nothing default.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SupportDefs.h"

class BMessage;
struct BRect;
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

class Observer {
 public:
  virtual ~Observer() = default;

  // Input server.
  virtual status_t DevicesRegistered(const std::vector<RegisteredDevice>& devices);
  // Takes the message over; the result is what EnqueueMessage returns.
  virtual status_t MessageEnqueued(std::unique_ptr<BMessage> message);

  // Files. `path` is the path the add-on named, not where the boot directory put it.
  virtual void FileWritten(std::string_view path, std::string_view bytes);

  // USB, with the device named as its backend names it.
  virtual void UsbConfigurationSet(std::string_view device, uint32 index, status_t result);
  virtual void UsbControlTransfer(std::string_view device, const ControlRequest& request,
                                  status_t result);

  // Threads started through spawn_thread, with the name and priority asked for.
  virtual void ThreadStarted(thread_id id, std::string_view name, int32 priority);
  virtual void ThreadEnded(thread_id id, std::string_view name);

  // Desktop services: a shell command line, a launch, a workspace switch, a minimise request and a
  // scripting message sent to an application.
  virtual void ShellCommand(std::string_view command_line);
  virtual void Launched(std::string_view path, status_t result);
  virtual void WorkspaceActivated(int32 index);
  virtual void TeamMinimized(const BRect& frame, team_id team, bool zoom);
  virtual void MessageSent(std::string_view signature, const BMessage& message);
};

// The observer in effect; a do-nothing one until a host or a test installs its own.
Observer& CurrentObserver();
// Installs an observer (null restores the do-nothing one). The caller keeps it alive while it is in
// effect, and installs it before the add-on runs.
void SetObserver(Observer* observer);

}  // namespace platform
