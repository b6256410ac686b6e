// One physical button: its action code, its argument text, and whether it is held as a mouse
// button.
#pragma once

#include <memory>
#include <mutex>

#include "intelliDriver/action_codes.h"
#include "platform/SupportDefs.h"

class IntelliMouseUSBInputDevice;

class button_action {
 public:
  explicit button_action(IntelliMouseUSBInputDevice* owner);
  ~button_action();
  button_action(const button_action&) = delete;
  button_action& operator=(const button_action&) = delete;

  // Handles a transition of the button: 2 is a press, anything else a release. Reader threads.
  void Perform(int transition);

  // These read or change the record; the caller holds the owner's settings_lock.
  bool IsDown() const { return is_down; }
  int GetType() const { return type; }
  // Assigns the code; a change to another argument-bearing code empties the argument text.
  void SetType(int code);
  // The argument buffer, kArgumentSize bytes, which the settings reader fills.
  char* Argument() { return arg.get(); }
  const char* Argument() const { return arg.get(); }

  void min_app();
  void min_all();
  void send_to_netp(long what);

 private:
  // Runs with the settings lock held and releases it before the message goes out.
  void PerformMouseButton(int transition, std::unique_lock<std::mutex>& lock);

  int32 type;
  int32 arg_type;
  std::unique_ptr<char[]> arg;
  IntelliMouseUSBInputDevice* owner;
  bool is_down;
};

// The buttons mask of every pointer event: the bit of each held mouse-button code. The caller holds
// the device's settings_lock.
int32 ButtonsMask(const IntelliMouseUSBInputDevice& device);
