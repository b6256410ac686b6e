#include "LibusbPipe.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "LibusbTransfer.h"

namespace platform::usb {
namespace {

constexpr unsigned int kNoTimeout = 0;

}  // namespace

InterruptPipe::InterruptPipe(libusb_context* context, libusb_device_handle* handle, uint8 endpoint,
                             uint32 length)
    : context_(context), length_(length) {
  for (Request& request : requests_) {
    request.pipe = this;
    request.buffer.resize(length);
    request.transfer = libusb_alloc_transfer(0);
    if (request.transfer == nullptr) {
      for (Request& made : requests_) libusb_free_transfer(made.transfer);
      throw std::bad_alloc();
    }
    libusb_fill_interrupt_transfer(request.transfer, handle, endpoint, request.buffer.data(),
                                   static_cast<int>(length), &InterruptPipe::Completed, &request,
                                   kNoTimeout);
  }
}

InterruptPipe::~InterruptPipe() {
  Cancel();
  {
    std::unique_lock lock(mutex_);
    WaitUntilNothingInFlight(lock);
  }
  for (Request& request : requests_) libusb_free_transfer(request.transfer);
}

int InterruptPipe::SubmitIdle() {
  for (Request& request : requests_) {
    if (request.in_flight || request.answered) continue;
    const int submitted = libusb_submit_transfer(request.transfer);
    if (submitted != LIBUSB_SUCCESS) return submitted;
    request.in_flight = true;
    ++in_flight_;
  }
  return LIBUSB_SUCCESS;
}

status_t InterruptPipe::Read(void* data, uint32* actual_length) {
  std::unique_lock lock(mutex_);
  if (!canceled_) {
    // The request handed out last time goes back now that its report has been handled.
    const int submitted = SubmitIdle();
    if (submitted != LIBUSB_SUCCESS && in_flight_ == 0 && answered_.empty()) {
      return StatusFromError(submitted);
    }
  }
  while (!canceled_ && answered_.empty()) {
    ClearFlag(&wake_);
    lock.unlock();
    HandleEventsOnce(context_, &wake_);
    lock.lock();
  }
  if (canceled_) {
    WaitUntilNothingInFlight(lock);
    return B_CANCELED;
  }
  Request* request = answered_.front();
  answered_.pop_front();
  request->answered = false;
  const status_t status = StatusFromTransfer(request->transfer->status);
  if (status == B_OK) {
    const uint32 count = std::min(length_, static_cast<uint32>(request->transfer->actual_length));
    std::memcpy(data, request->buffer.data(), count);
    if (actual_length != nullptr) *actual_length = count;
  }
  return status;
}

void InterruptPipe::Cancel() {
  {
    std::lock_guard lock(mutex_);
    canceled_ = true;
    for (Request* request : answered_) request->answered = false;
    answered_.clear();
    for (Request& request : requests_) {
      if (request.in_flight) libusb_cancel_transfer(request.transfer);
    }
    SetFlag(&wake_);
  }
  // Ends the wait of whichever thread handles the events now, so a reader returns even when the
  // device never answers the cancellation.
  libusb_interrupt_event_handler(context_);
}

void InterruptPipe::WaitUntilNothingInFlight(std::unique_lock<std::mutex>& lock) {
  while (in_flight_ > 0) {
    ClearFlag(&wake_);
    lock.unlock();
    HandleEventsOnce(context_, &wake_);
    lock.lock();
  }
}

// On whichever thread handles the events: the reader itself while it waits. Nothing here touches
// the pipe after the lock is let go, since a waiter that sees nothing in flight may destroy it.
void LIBUSB_CALL InterruptPipe::Completed(libusb_transfer* transfer) {
  auto* request = static_cast<Request*>(transfer->user_data);
  InterruptPipe& pipe = *request->pipe;
  std::lock_guard lock(pipe.mutex_);
  request->in_flight = false;
  --pipe.in_flight_;
  if (!pipe.canceled_) {
    request->answered = true;
    pipe.answered_.push_back(request);
  }
  SetFlag(&pipe.wake_);
}

}  // namespace platform::usb
