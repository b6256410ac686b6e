// One mocked USB device node: the usbfs requests libusb sends, answered the way the kernel would,
// with the device's side (its reports, its kernel drivers, being pulled out) under a test's
// control.
//
// umockdev hands every ioctl on the node to this object, on umockdev's own worker thread; tests
// call in from theirs. The node is a FIFO of one page kept full, drained while some request is
// ready to reap, so that libusb's poll sees "something to reap" exactly as on a real usbfs node and
// an idle wait costs nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "libusb/mock/DeviceRecord.h"

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace usb_mock {

inline constexpr std::chrono::seconds kWaitBound{5};
// How many interrupt IN requests the backend keeps submitted while a reader waits.
inline constexpr size_t kReaderRequests = 2;

class MockUsbDevice {
 public:
  // Attaches the ioctl handler and makes the node; the device itself appears with the bus' Plug.
  MockUsbDevice(UMockdevTestbed* testbed, DeviceRecord record);
  ~MockUsbDevice();
  MockUsbDevice(const MockUsbDevice&) = delete;
  MockUsbDevice& operator=(const MockUsbDevice&) = delete;

  const DeviceRecord& Record() const { return record_; }

  // The next interrupt IN request completes with these bytes: the one waiting now, or the next.
  void QueueReport(std::vector<uint8_t> bytes);
  // Until the reader waits again with all its interrupt IN requests submitted, every queued
  // report taken and every answer reaped: the reader has handled all that was sent. False when
  // that did not happen within the bound.
  bool WaitForReader(std::chrono::milliseconds bound = kWaitBound);
  // Until no request is submitted and unreaped and nothing in the process has the node open.
  bool WaitUntilClosed(std::chrono::milliseconds bound = kWaitBound);

  // The device is pulled out: requests in flight fail with -ESHUTDOWN, later ones with ENODEV.
  void Disconnect();

  // What was asked of the device, in order: "set-configuration 1", "claim 0", "release 0",
  // "detach 0", "attach 0", "control 21 0b 0001 0000 0000", "discard 81". Queries of a driver
  // or of capabilities and interrupt requests are not listed.
  std::vector<std::string> Calls() const;
  size_t UrbsInFlight() const;  // submitted and not yet reaped
  size_t InterruptRequestsSubmitted() const;
  size_t ReportsQueued() const;  // sent while no request was waiting
  // How many descriptors of this process, besides the mock's own, have the node open.
  int OpenDescriptors() const;
  std::string KernelDriver(int interface) const;  // empty when none is bound
  bool IsClaimed(int interface) const;

 private:
  struct Urb {
    UMockdevIoctlClient* client = nullptr;
    UMockdevIoctlData* data = nullptr;    // the request, owned
    UMockdevIoctlData* buffer = nullptr;  // its buffer, owned; null without one
    uint8_t type = 0;
    uint8_t endpoint = 0;
    int length = 0;
    bool done = false;
    int status = 0;
    std::vector<uint8_t> reply;
  };
  struct Reply {
    long result = 0;
    int error = 0;
  };

  static int OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);

  // All run with mutex_ held.
  Reply Dispatch(UMockdevIoctlClient* client, unsigned long request, UMockdevIoctlData* arg);
  Reply Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
  Reply Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
  Reply Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
  Reply DriverRequest(UMockdevIoctlData* arg);
  Reply Claim(UMockdevIoctlClient* client, int interface);
  Reply Release(UMockdevIoctlClient* client, int interface);
  Reply SetConfiguration(int value);
  // Whether `client` may use the interface; claims it for the client if it is free, as usbfs does.
  bool MayUse(UMockdevIoctlClient* client, int interface);
  void Complete(Urb& urb, int status, std::vector<uint8_t> reply);
  void Forget(std::deque<Urb>::iterator urb);
  bool UrbsEmpty() const;
  void DrainNode();
  void FillNode();

  UMockdevTestbed* const testbed_;
  const DeviceRecord record_;
  const std::map<uint8_t, int> endpoint_interfaces_;
  UMockdevIoctlBase* handler_ = nullptr;
  int node_fd_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, std::string> drivers_;
  std::map<int, UMockdevIoctlClient*> claims_;
  std::deque<Urb> urbs_;  // submitted, in order
  std::deque<std::vector<uint8_t>> reports_;
  std::vector<std::string> calls_;
  size_t reapable_ = 0;
  size_t interrupt_requests_ = 0;
  bool gone_ = false;
};

}  // namespace usb_mock
