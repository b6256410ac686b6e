// The input server's side of a device add-on: the base class every input device derives from.
#pragma once

#include "platform/Message.h"
#include "platform/SupportDefs.h"

enum input_device_type : int32 {
  B_POINTING_DEVICE = 0,
  B_KEYBOARD_DEVICE = 1,
  B_UNDEFINED_DEVICE = 2,
};

struct input_device_ref {
  char* name;
  input_device_type type;
  void* cookie;
};

// Codes that Control receives when a system preference changed.
enum : uint32 {
  B_KEY_MAP_CHANGED = 1,
  B_KEY_LOCKS_CHANGED = 2,
  B_KEY_REPEAT_DELAY_CHANGED = 3,
  B_KEY_REPEAT_RATE_CHANGED = 4,
  B_MOUSE_TYPE_CHANGED = 5,
  B_MOUSE_MAP_CHANGED = 6,
  B_MOUSE_SPEED_CHANGED = 7,
  B_CLICK_SPEED_CHANGED = 8,
  B_MOUSE_ACCELERATION_CHANGED = 9,
};

// Event what-codes.
enum : uint32 {
  B_MOUSE_DOWN = '_MDN',
  B_MOUSE_UP = '_MUP',
  B_MOUSE_MOVED = '_MMV',
  B_MOUSE_WHEEL_CHANGED = '_MWC',
  B_KEY_DOWN = '_KYD',
  B_KEY_UP = '_KYU',
  B_CUT = 'CCUT',
  B_COPY = 'COPY',
  B_PASTE = 'PSTE',
};

enum : int32 {
  B_PRIMARY_MOUSE_BUTTON = 0x01,
  B_SECONDARY_MOUSE_BUTTON = 0x02,
  B_TERTIARY_MOUSE_BUTTON = 0x04,
};

class BInputServerDevice {
 public:
  BInputServerDevice();
  virtual ~BInputServerDevice();

  virtual status_t InitCheck();
  virtual status_t SystemShuttingDown();
  virtual status_t Start(const char* device, void* cookie);
  virtual status_t Stop(const char* device, void* cookie);
  virtual status_t Control(const char* device, void* cookie, uint32 code, BMessage* message);

  // Takes a null-terminated list of records; the host copies what it keeps.
  status_t RegisterDevices(input_device_ref** devices);
  // Appends an event to the input server's stream and takes ownership of the message. Any thread.
  status_t EnqueueMessage(BMessage* message);

  BInputServerDevice(const BInputServerDevice&) = delete;
  BInputServerDevice& operator=(const BInputServerDevice&) = delete;

 private:
  virtual void _ReservedInputServerDevice1();
  virtual void _ReservedInputServerDevice2();
  virtual void _ReservedInputServerDevice3();
  virtual void _ReservedInputServerDevice4();
};

// The one entry point of an input device add-on.
extern "C" {
typedef BInputServerDevice* (*instantiate_input_device_func)();
}
inline constexpr const char* kInstantiateInputDeviceSymbol = "instantiate_input_device";
