/*
 * Runs a mouse's reader from construction to destruction. The constructor selects the
 * configuration and starts the thread, whose loop waits for a report, passes movement, wheel and
 * button changes to the owner, and pauses after a failure. The destructor raises a flag, wakes the
 * pause, cancels the transfer and joins the thread, so the owner and the USB device must outlive
 * that join.
 */
#include "intelliDevice/intelliDevice.h"

#include <chrono>
#include <cstdio>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "intelliDriver/action_codes.h"
#include "platform/Thread.h"

int32 intelliDevice::count = 0;

namespace {


constexpr uint32 kReportSize = 4;

}  // namespace

intelliDevice::intelliDevice(USBDevice* device, int device_kind,
                             IntelliMouseUSBInputDevice* owner_device)
    : usb_device(device), thread(-1), kind(device_kind), owner(owner_device) {
  ++count;
  // On failure `thread` stays -1, which tells the destructor that there is no reader to join; the
  // object still counts in `count`.
  if (usb_device->SetConfiguration(usb_device->ConfigurationAt(0)) != B_OK) return;

  char name[B_OS_NAME_LENGTH];
  std::snprintf(name, sizeof name, "USB intelliMouse #%d", static_cast<int>(count));
  // The new thread stays suspended until resume_thread, so `thread` is stored before the loop
  // runs. A failed spawn gives a negative value, which the destructor treats as no reader.
  thread = spawn_thread(intelliLoopEntry, name, kReaderPriority, this);
  resume_thread(thread);
}

intelliDevice::~intelliDevice() {
  --count;
  if (thread < 0) return;
  {
    // Without the mutex, a reader about to pause could test the flag, miss the change and sleep
    // through the notification.
    std::lock_guard lock(end_mutex_);
    end_requested_ = true;
  }
  end_requested_changed_.notify_all();
  // The reader publishes its endpoint before it checks the flag, so one of the two reaches it.
  if (const USBEndpoint* endpoint = endpoint_.load()) endpoint->CancelTransfers();
  wait_for_thread(thread, nullptr);
  thread = -1;
}

int32 intelliDevice::intelliLoopEntry(void* data) {
  static_cast<intelliDevice*>(data)->intelliLoop();
  return B_OK;
}

void intelliDevice::PauseAfterFailure() {
  std::unique_lock lock(end_mutex_);
  // The predicate is tested before sleeping too, so an earlier end request returns at once, and a
  // spurious wake-up does not cut the pause short.
  end_requested_changed_.wait_for(lock, kFailurePause, [this] { return end_requested_; });
}

void intelliDevice::intelliLoop() {
  const USBConfiguration* configuration = usb_device->ActiveConfiguration();
  const USBInterface* interface = configuration ? configuration->InterfaceAt(0) : nullptr;
  const USBEndpoint* endpoint = interface ? interface->EndpointAt(0) : nullptr;
  if (endpoint == nullptr) return;  // the roster accepts no such mouse
  endpoint_.store(endpoint);

  usb_device->ControlTransfer(kSetProtocolRequestType, kSetProtocolRequest, kReportProtocol, 0, 0,
                              nullptr);

  uint8 report[kReportSize];
  // A button already held in the first report therefore counts as a press.
  uint8 previous_buttons = 0;
  for (;;) {
    {
      std::lock_guard lock(end_mutex_);
      if (end_requested_) return;
    }
    uint32 length = 0;
    const status_t status = endpoint->InterruptTransfer(report, kReportSize, &length);
    // A cancellation is a failure too: unless it was the end request, whose flag cuts the pause
    // short, resubmitting at once would spin at real-time priority.
    if (status != B_OK || length < kReportSize) {
      PauseAfterFailure();
      continue;
    }
    if (kind != kWheelMouse) continue;

    // Bytes 1 to 3 are signed: 0xFF means -1, not 255.
    const int dx = static_cast<int8>(report[1]);
    const int dy = static_cast<int8>(report[2]);
    const int wheel = static_cast<int8>(report[3]);
    if (dx != 0 || dy != 0) owner->do_move(dx, dy);
    if (wheel != 0) owner->do_wheel(wheel);
    for (int button = 0; button < kButtonCount; ++button) {
      const uint8 mask = static_cast<uint8>(1u << button);
      // Only changed bits are reported: going from 0x01 to 0x03 presses button 1 and says nothing
      // of button 0; going on to 0x02 releases button 0.
      if ((report[0] & mask) != (previous_buttons & mask)) {
        owner->do_button(button, (report[0] & mask) != 0 ? kButtonPressed : kButtonReleased);
      }
    }
    // Failed transfers skip this line, so a change missed meanwhile still shows against the last
    // good report.
    previous_buttons = report[0];
  }
}
