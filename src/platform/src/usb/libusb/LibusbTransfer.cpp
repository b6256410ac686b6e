/*
 * Runs a libusb transfer by submitting it and blocking until its callback fires, and turns
 * libusb's codes into status_t. A Prepare call stores `this` in the transfer, Submit starts it,
 * and Completed finds the object through that pointer and sets done_, which releases Wait. done_
 * is never cleared, so an object serves one submission.
 */
#include "usb/libusb/LibusbTransfer.h"

#include <new>

namespace platform::usb {

status_t StatusFromError(int libusb_error) {
  switch (libusb_error) {
    case LIBUSB_SUCCESS:
      return B_OK;
    case LIBUSB_ERROR_ACCESS:
      return B_PERMISSION_DENIED;
    case LIBUSB_ERROR_NO_DEVICE:
      return B_DEV_NOT_READY;
    case LIBUSB_ERROR_NOT_FOUND:
      return B_ENTRY_NOT_FOUND;
    case LIBUSB_ERROR_BUSY:
      return B_BUSY;
    case LIBUSB_ERROR_TIMEOUT:
      return B_TIMED_OUT;
    case LIBUSB_ERROR_NO_MEM:
      return B_NO_MEMORY;
    case LIBUSB_ERROR_INVALID_PARAM:
      return B_BAD_VALUE;
    case LIBUSB_ERROR_IO:
      return B_IO_ERROR;
    default:
      return B_ERROR;
  }
}

status_t StatusFromTransfer(libusb_transfer_status status) {
  switch (status) {
    case LIBUSB_TRANSFER_COMPLETED:
      return B_OK;
    case LIBUSB_TRANSFER_CANCELLED:
      return B_CANCELED;
    case LIBUSB_TRANSFER_NO_DEVICE:
      return B_DEV_NOT_READY;
    case LIBUSB_TRANSFER_TIMED_OUT:
      return B_TIMED_OUT;
    default:  // stall, overflow, error
      return B_IO_ERROR;
  }
}

// The 0 asks for no isochronous packet slots; interrupt and control transfers use none.
LibusbTransfer::LibusbTransfer() : transfer_(libusb_alloc_transfer(0)) {
  if (transfer_ == nullptr) throw std::bad_alloc();
}

LibusbTransfer::~LibusbTransfer() {
  libusb_free_transfer(transfer_);
}

void LibusbTransfer::PrepareInterrupt(libusb_device_handle* handle, uint8 endpoint, void* buffer,
                                      uint32 length, unsigned int timeout_ms) {
  libusb_fill_interrupt_transfer(transfer_, handle, endpoint, static_cast<unsigned char*>(buffer),
                                 static_cast<int>(length), &LibusbTransfer::Completed, this,
                                 timeout_ms);
}

void LibusbTransfer::PrepareControl(libusb_device_handle* handle, uint8* buffer,
                                    unsigned int timeout_ms) {
  // libusb reads the data length from the setup packet here, so the packet must be filled in
  // before this call.
  libusb_fill_control_transfer(transfer_, handle, buffer, &LibusbTransfer::Completed, this,
                               timeout_ms);
}

// When this fails no callback comes, so Wait would block for good.
int LibusbTransfer::Submit() {
  return libusb_submit_transfer(transfer_);
}

void LibusbTransfer::Wait() {
  std::unique_lock lock(mutex_);
  // The predicate covers a completion that came before the wait began, and spurious wake-ups.
  completed_.wait(lock, [this] { return done_; });
}

void LibusbTransfer::Cancel() {
  // Only a request: the callback still comes, so Wait is needed before the buffer or this object
  // goes away.
  libusb_cancel_transfer(transfer_);
}

// On the event thread. Notifying under the lock keeps the waiter, which may destroy this object as
// soon as it sees done_, from returning before notify_all has finished.
void LIBUSB_CALL LibusbTransfer::Completed(libusb_transfer* transfer) {
  auto* self = static_cast<LibusbTransfer*>(transfer->user_data);
  std::lock_guard lock(self->mutex_);
  self->done_ = true;
  self->completed_.notify_all();
}

}  // namespace platform::usb
