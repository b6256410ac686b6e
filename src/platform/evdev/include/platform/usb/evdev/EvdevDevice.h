// One input device of the kernel (/dev/input/eventN) as the kit's backend device: a USB wheel
// mouse as the add-on expects one, whatever bus the real mouse is on.
//
// It shows the input device's own vendor and product, one configuration, and interface 0 whose
// endpoint 0 is an interrupt IN endpoint of 4-byte packets; configuring it and the HID protocol
// request succeed and change nothing. An interrupt transfer is the next report built from the
// device's events. The reader waits (epoll) on the node and on an eventfd that CancelTransfers
// writes, so a cancellation wakes it at once and a mouse at rest costs nothing.
//
// In grab mode the device is taken for this process alone (EVIOCGRAB) at the first transfer, that
// is once the roster has given it a reader, and given back when the device is closed. A node that
// can type (udev calls it a keyboard, or it has letter, Enter, media or volume keys) is never
// taken. What a grabbed mouse sends that its reports cannot carry goes to the options' hook
// (PassedEvents.h), on the reader's thread, before the report of the same frame is handed out.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/usb/Backend.h"
#include "platform/usb/evdev/EvdevReports.h"
#include "platform/usb/evdev/EventSource.h"
#include "platform/usb/evdev/PassedEvents.h"

namespace platform::usb {

struct EvdevOptions {
  // Take each mouse that is read for this process alone, so the desktop no longer sees it;
  // otherwise only watch it, alongside the desktop.
  bool grab = false;
  // Told, in a sentence, why a mouse cannot be opened or taken, and what to do about it. Any
  // thread. May be empty.
  std::function<void(const std::string&)> complain;
  // Grab mode: each frame's events that the report cannot carry, on the mouse's reader thread as
  // the frame is read. May be empty: they are dropped.
  PassThroughHook pass_through;
};

// What udev says of an event node, which needs no access to the node.
struct EvdevNode {
  std::string name;   // "input/event5": the device's name in traces
  std::string path;   // "/dev/input/event5"
  std::string label;  // the kernel's name for the device: "Logitech USB Optical Mouse"
  uint16 vendor_id = 0;
  uint16 product_id = 0;
  // udev calls it a keyboard too (one node for both, as some receivers have): grabbing it would
  // take the user's typing away.
  bool keyboard = false;
};

class EvdevDevice final : public BackendDevice {
 public:
  static constexpr uint8 kEndpointAddress = 0x81;

  // Open opens the node through libevdev.
  EvdevDevice(EvdevNode node, EvdevOptions options);
  // Over a source that is open already; Open does nothing more.
  EvdevDevice(EvdevNode node, std::unique_ptr<EventSource> source, EvdevOptions options);
  // Gives a grabbed device back and closes it.
  ~EvdevDevice() override;
  EvdevDevice(const EvdevDevice&) = delete;
  EvdevDevice& operator=(const EvdevDevice&) = delete;

  const std::string& Name() const override { return node_.name; }
  const DeviceDescriptor& Descriptor() const override { return descriptor_; }
  status_t Open() override;
  status_t SetConfiguration(uint32 index) override;
  status_t ControlTransfer(uint8 request_type, uint8 request, uint16 value, uint16 index,
                           uint16 length, void* data) override;
  status_t InterruptTransfer(uint8 endpoint, void* data, uint32 length,
                             uint32* actual_length) override;
  void CancelTransfers(uint8 endpoint) override;

 private:
  enum class Readiness { kEvents, kHungUp, kCanceled };

  void Complain(const std::string& message) const;
  void ComplainAboutOpening(int error) const;
  // With mutex_ held. Grabs once; false when the grab was refused.
  bool TakeForThisProcess();
  Readiness WaitForEvents();
  // The epoll set WaitForEvents waits on; false when none can be made (poll() then).
  bool MakeWaiter();
  // True once a report is ready; false when the source has nothing more now (or has gone).
  bool ReadUntilReport(bool hung_up);
  // Until CancelTransfers: a device that cannot be read waits for its reader's end at no cost.
  status_t WaitForCancellation();

  const EvdevNode node_;
  const EvdevOptions options_;
  const DeviceDescriptor descriptor_;
  const int cancel_fd_;  // an eventfd, readable once CancelTransfers was called
  std::atomic<bool> canceled_{false};
  static constexpr uint32_t kCancelWatch = 0, kEventsWatch = 1;

  std::mutex mutex_;  // Open, and the one transfer at a time
  std::unique_ptr<EventSource> source_;
  std::optional<EvdevReports> reports_;
  PassedEvents passed_{options_.pass_through};  // while grabbed
  int waiter_fd_ = -1;  // the epoll set of cancel_fd_ and the source's descriptor
  bool waiter_tried_ = false;
  bool grab_tried_ = false;
  bool grabbed_ = false;
  bool gone_ = false;  // the node reports no more events
};

}  // namespace platform::usb
