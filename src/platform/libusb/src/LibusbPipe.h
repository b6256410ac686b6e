// The interrupt IN requests of one endpoint, kept in flight for its one reader, and handed to it
// in the order the device answered them.
//
// Two requests stay submitted while the reader waits, so the device's next report finds one even
// when the reader is late for it; the one just answered goes back to the device when the reader
// asks for the next report, after it has handled this one, which keeps that submission off the
// path from the device to the event.
//
// The reader handles its device's libusb events itself while it waits (each device has a context
// of its own), so a report wakes its reader and no other thread.
#pragma once

#include <libusb.h>

#include <array>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/SupportDefs.h"

namespace platform::usb {

class InterruptPipe {
 public:
  InterruptPipe(libusb_context* context, libusb_device_handle* handle, uint8 endpoint,
                uint32 length);
  // Cancels the requests in flight and waits until libusb has given each one back.
  ~InterruptPipe();
  InterruptPipe(const InterruptPipe&) = delete;
  InterruptPipe& operator=(const InterruptPipe&) = delete;

  uint32 Length() const { return length_; }

  // The next answer, in order: its status and, on success, up to Length() bytes in `data`. After
  // Cancel, B_CANCELED once nothing is in flight any more. One reader at a time.
  status_t Read(void* data, uint32* actual_length);
  // Ends a Read under way and every later one. Any thread.
  void Cancel();

 private:
  struct Request {
    InterruptPipe* pipe = nullptr;
    libusb_transfer* transfer = nullptr;
    std::vector<uint8> buffer;
    bool in_flight = false;
    bool answered = false;  // waiting in answered_ for the reader
  };
  static constexpr size_t kRequests = 2;

  static void LIBUSB_CALL Completed(libusb_transfer* transfer);
  // Submits each request that is neither in flight nor waiting to be read, oldest first.
  int SubmitIdle();  // with mutex_ held
  void WaitUntilNothingInFlight(std::unique_lock<std::mutex>& lock);

  libusb_context* const context_;
  const uint32 length_;

  std::mutex mutex_;
  std::array<Request, kRequests> requests_;
  std::deque<Request*> answered_;  // in the order the device answered
  size_t in_flight_ = 0;
  bool canceled_ = false;
  int wake_ = 0;  // set by every completion and by Cancel; see HandleEventsOnce
};

}  // namespace platform::usb
