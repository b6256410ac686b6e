// One asynchronous libusb transfer that a thread submits and then waits for, the event handling
// such a wait does, and the mapping of libusb's results to the platform's status values.
//
// A thread that waits for a transfer handles the events of the transfer's context itself, so the
// completion wakes that thread and no other. When another thread handles them at the time (the
// reader, say, while a control request is under way), libusb lets this one wait until that
// thread's round has run, and take over after it.
#pragma once

#include <libusb.h>

#include "platform/SupportDefs.h"

namespace platform::usb {

status_t StatusFromError(int libusb_error);
status_t StatusFromTransfer(libusb_transfer_status status);

// Handles `context`'s events, or waits while another thread does, until something happened; returns
// at once when `*flag` is set, which a completion callback does (with SetFlag). Never times out by
// itself: an idle wait costs nothing. `flag` may be null, for a thread that only serves the events.
void HandleEventsOnce(libusb_context* context, int* flag);
void SetFlag(int* flag);
bool FlagIsSet(int* flag);
void ClearFlag(int* flag);

class LibusbTransfer {
 public:
  LibusbTransfer();
  ~LibusbTransfer();
  LibusbTransfer(const LibusbTransfer&) = delete;
  LibusbTransfer& operator=(const LibusbTransfer&) = delete;

  // `buffer` begins with the setup packet, and must outlive the wait.
  void PrepareControl(libusb_device_handle* handle, uint8* buffer, unsigned int timeout_ms);

  // A libusb error code; on success the transfer is in flight until Wait returns.
  int Submit();
  // Until the completion has been delivered, handling `context`'s events meanwhile.
  void Wait(libusb_context* context);

  // After Wait.
  libusb_transfer_status Status() const { return transfer_->status; }
  uint32 ActualLength() const { return static_cast<uint32>(transfer_->actual_length); }

 private:
  static void LIBUSB_CALL Completed(libusb_transfer* transfer);

  libusb_transfer* const transfer_;
  int done_ = 0;  // set by the callback; libusb reads it too, so a plain int
};

}  // namespace platform::usb
