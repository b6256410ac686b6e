// One mocked event node of the kernel: the evdev requests libevdev sends, answered from the
// device's description, and its events written by the test.
//
// umockdev hands every ioctl on the node to this object, on umockdev's own worker thread; tests
// call in from theirs. The node itself is a FIFO that the mock holds open at both ends: a reader
// polls it for events exactly as it would a kernel node, and waits at no cost while nothing comes.
// Pulling the device out closes the mock's end, so the reader sees the node hang up.
#pragma once

#include <linux/input.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "evdev/mock/InputDeviceDescription.h"

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace evdev_mock {

inline constexpr std::chrono::seconds kWaitBound{5};

struct Event {
  uint16_t type;
  uint16_t code;
  int32_t value;
};

class MockInputDevice {
 public:
  // Attaches the ioctl handler and makes the node; the device itself appears with the bus' Plug.
  MockInputDevice(UMockdevTestbed* testbed, InputDeviceDescription description);
  ~MockInputDevice();
  MockInputDevice(const MockInputDevice&) = delete;
  MockInputDevice& operator=(const MockInputDevice&) = delete;

  const InputDeviceDescription& Description() const { return description_; }

  // Writes the events as the kernel would queue them, in one piece. Keys also change the state
  // the kernel reports when asked (EVIOCGKEY).
  void Write(const std::vector<Event>& events);
  // One frame: the events and a SYN_REPORT.
  void Frame(std::vector<Event> events);
  // The kernel lost events: the key state changes without an event, and SYN_DROPPED is queued.
  void DropEvents(uint16_t key, bool pressed);
  // Whether every byte written has been read from the node.
  bool Drained() const;

  // What was asked of the device that changes it, in order: "grab", "ungrab".
  std::vector<std::string> Calls() const;
  bool Grabbed() const;
  // Until the device is grabbed (or given back), or the bound passes.
  bool WaitUntilGrabbed(bool grabbed, std::chrono::milliseconds bound = kWaitBound) const;
  // How many descriptors of this process, besides the mock's own, have the node open.
  int OpenDescriptors() const;
  // Until nothing in the process has the node open.
  bool WaitUntilClosed(std::chrono::milliseconds bound = kWaitBound) const;

  // The node hangs up, and requests fail with ENODEV from now on.
  void Disconnect();

 private:
  struct Reply {
    long result = 0;
    int error = 0;
  };

  static int OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);
  // With mutex_ held.
  Reply Dispatch(unsigned long request, UMockdevIoctlData* arg);
  Reply Grab(UMockdevIoctlData* arg);

  UMockdevTestbed* const testbed_;
  const InputDeviceDescription description_;
  UMockdevIoctlBase* handler_ = nullptr;
  std::string local_node_;
  int node_fd_ = -1;  // both ends of the FIFO

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::set<uint16_t> pressed_;
  std::vector<std::string> calls_;
  bool grabbed_ = false;
  bool gone_ = false;
};

}  // namespace evdev_mock
