#include "LibusbTransfer.h"

#include <sys/time.h>

#include <atomic>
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

namespace {

// Long enough that an idle wait never wakes; completions and libusb_interrupt_event_handler end
// the wait, and transfer time-outs have timers of their own.
constexpr time_t kIdleWaitSeconds = 3600;

}  // namespace

void HandleEventsOnce(libusb_context* context, int* flag) {
  timeval wait{kIdleWaitSeconds, 0};
  libusb_handle_events_timeout_completed(context, &wait, flag);
}

// The flag is a plain int because libusb reads it; our own accesses are atomic, so a callback on
// one thread and a waiter on another never race.
void SetFlag(int* flag) {
  std::atomic_ref<int>(*flag).store(1, std::memory_order_release);
}

bool FlagIsSet(int* flag) {
  return std::atomic_ref<int>(*flag).load(std::memory_order_acquire) != 0;
}

void ClearFlag(int* flag) {
  std::atomic_ref<int>(*flag).store(0, std::memory_order_relaxed);
}

LibusbTransfer::LibusbTransfer() : transfer_(libusb_alloc_transfer(0)) {
  if (transfer_ == nullptr) throw std::bad_alloc();
}

LibusbTransfer::~LibusbTransfer() {
  libusb_free_transfer(transfer_);
}

void LibusbTransfer::PrepareControl(libusb_device_handle* handle, uint8* buffer,
                                    unsigned int timeout_ms) {
  libusb_fill_control_transfer(transfer_, handle, buffer, &LibusbTransfer::Completed, this,
                               timeout_ms);
}

int LibusbTransfer::Submit() {
  return libusb_submit_transfer(transfer_);
}

void LibusbTransfer::Wait(libusb_context* context) {
  while (!FlagIsSet(&done_)) HandleEventsOnce(context, &done_);
}

// On whichever thread handles the events. Setting the flag is the last thing done here: the
// waiter may destroy this object as soon as it sees it.
void LIBUSB_CALL LibusbTransfer::Completed(libusb_transfer* transfer) {
  SetFlag(&static_cast<LibusbTransfer*>(transfer->user_data)->done_);
}

}  // namespace platform::usb
