// One asynchronous libusb transfer that a thread submits and then waits for, and the mapping of
// libusb's results to the platform's status values.
//
// Waiting on a completion rather than in libusb's synchronous calls keeps all event handling on
// the session's thread, and lets another thread cancel the wait with libusb_cancel_transfer.
#pragma once

#include <libusb.h>

#include <condition_variable>
#include <mutex>

#include "platform/SupportDefs.h"

namespace platform::usb {

status_t StatusFromError(int libusb_error);
status_t StatusFromTransfer(libusb_transfer_status status);

class LibusbTransfer {
 public:
  LibusbTransfer();
  ~LibusbTransfer();
  LibusbTransfer(const LibusbTransfer&) = delete;
  LibusbTransfer& operator=(const LibusbTransfer&) = delete;

  // `timeout_ms` 0 waits for as long as it takes. The buffer stays the caller's and must outlive
  // the wait.
  void PrepareInterrupt(libusb_device_handle* handle, uint8 endpoint, void* buffer, uint32 length,
                        unsigned int timeout_ms);
  // `buffer` begins with the setup packet.
  void PrepareControl(libusb_device_handle* handle, uint8* buffer, unsigned int timeout_ms);

  // A libusb error code; on success the transfer is in flight until Wait returns.
  int Submit();
  // Until the completion has been delivered, cancelled or not.
  void Wait();
  // Asks libusb to end the transfer early; harmless once it has completed. Any thread.
  void Cancel();

  // After Wait.
  libusb_transfer_status Status() const { return transfer_->status; }
  uint32 ActualLength() const { return static_cast<uint32>(transfer_->actual_length); }

 private:
  static void LIBUSB_CALL Completed(libusb_transfer* transfer);

  libusb_transfer* const transfer_;
  std::mutex mutex_;
  std::condition_variable completed_;
  bool done_ = false;
};

}  // namespace platform::usb
