// One attached wheel mouse and its reader thread, which turns the mouse's 4-byte reports into calls
// on the device object.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/SupportDefs.h"
#include "platform/USBKit.h"

class IntelliMouseUSBInputDevice;

class intelliDevice {
 public:
  // Makes configuration 0 active and starts the reader. Runs inside the roster's callbacks.
  intelliDevice(USBDevice* device, int kind, IntelliMouseUSBInputDevice* owner);
  // Ends the reader and returns once it has ended; leaves the USB device alone.
  ~intelliDevice();
  intelliDevice(const intelliDevice&) = delete;
  intelliDevice& operator=(const intelliDevice&) = delete;

  USBDevice* GetDevice() const { return usb_device; }

  // The read loop, on the reader thread; returns only when the object is being destroyed.
  void intelliLoop();
  static int32 intelliLoopEntry(void* data);

  // How many exist. Changed only inside the kit's serialised roster callbacks.
  static int32 count;

  static constexpr int32 kReaderPriority = 104;
  // The pause after a failed transfer. Long enough that a mouse being pulled out costs next to
  // nothing (each wake-up of a timed wait costs tens of microseconds, so 25 ms keeps four failing
  // mice under 1% of a core), short enough that a glitch between two good reports goes unnoticed.
  // It never delays a removal: the destructor wakes it.
  static constexpr std::chrono::milliseconds kFailurePause{25};
  static constexpr int kWheelMouse = 1;

 private:
  // Sleeps after a failed transfer, or until the reader is to end.
  void PauseAfterFailure();

  USBDevice* usb_device;
  thread_id thread;
  int32 kind;
  IntelliMouseUSBInputDevice* owner;

  // How the destructor tells the reader to end: between reports it sees the flag, in a transfer it
  // is woken by the cancellation, in its pause by the condition.
  std::mutex end_mutex_;
  std::condition_variable end_requested_changed_;
  bool end_requested_ = false;
  std::atomic<const USBEndpoint*> endpoint_{nullptr};
};

// HID SET_PROTOCOL to the report protocol, on interface 0.
inline constexpr uint8 kSetProtocolRequestType = 0x21;
inline constexpr uint8 kSetProtocolRequest = 0x0B;
inline constexpr uint16 kReportProtocol = 1;
