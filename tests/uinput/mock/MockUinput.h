// A mocked /dev/uinput: a umockdev testbed with the misc device and a handler that answers the
// uinput ioctls as the kernel would and keeps what the client asked for and wrote.
//
// The handler runs on umockdev's worker thread and every ioctl or write waits for its answer, so
// what a call did is recorded by the time it returns. A process has one testbed at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <linux/uinput.h>
#include <umockdev.h>

namespace uinput_mock {

struct UinputState {
  std::vector<std::string> calls;       // "UI_SET_KEYBIT", "write", ... in order
  std::set<int> event_types;            // UI_SET_EVBIT
  std::set<std::pair<int, int>> codes;  // (EV_KEY or EV_REL, code)
  uinput_setup setup{};
  bool created = false;
  bool destroyed = false;
  std::vector<input_event> events;  // everything written, in order
};

class MockUinput {
 public:
  // With `present` false the testbed has no uinput device, as when the module is not loaded.
  explicit MockUinput(bool present = true);
  // The device in a testbed of another mock's, for a test that needs both (a process has one
  // testbed at a time). That testbed goes first: destroying it ends the handler's only caller.
  explicit MockUinput(UMockdevTestbed* shared);
  ~MockUinput();
  MockUinput(const MockUinput&) = delete;
  MockUinput& operator=(const MockUinput&) = delete;

  UinputState State() const;
  // Waits, bounded, until at least `count` events have been written.
  bool WaitForEvents(size_t count) const;

 private:
  static int OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);
  static int OnWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);
  std::pair<long, int> Answer(unsigned long request, UMockdevIoctlData* arg);
  void AddDevice();

  UMockdevTestbed* testbed_;
  bool owns_testbed_ = true;
  UMockdevIoctlBase* handler_ = nullptr;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  UinputState state_;
};

}  // namespace uinput_mock
