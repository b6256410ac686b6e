/*
 * Plays the uinput device inside a umockdev testbed. Each ioctl or write on the node reaches a
 * static callback, which records it in state_ under mutex_, wakes whoever waits on changed_, and
 * then completes the client's call. Callbacks run on the testbed's worker thread while tests read
 * from their own, so state_ is touched only with the lock held. Answer does not lock for itself
 * and relies on OnIoctl to do so.
 */
#include "uinput/mock/MockUinput.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

#include "support/ResolvedIoctlData.h"

namespace uinput_mock {

namespace {

constexpr const char* kMiscDevice =
    "P: /devices/virtual/misc/uinput\n"
    "N: uinput\n"
    "E: DEVNAME=/dev/uinput\n"
    "E: MAJOR=10\n"
    "E: MINOR=223\n"
    "E: SUBSYSTEM=misc\n"
    "A: dev=10:223\n";

// Newer than 5, so libevdev takes the UI_DEV_SETUP path.
constexpr unsigned int kUinputVersion = 5;
constexpr const char* kSysname = "input42";

// The kernel encodes the answer's length in UI_GET_SYSNAME's request.
bool IsGetSysname(unsigned long request) {
  // The size bits are left out of the comparison, so a request made with a 64-byte buffer matches
  // as well as one with 256.
  return _IOC_TYPE(request) == UINPUT_IOCTL_BASE && _IOC_NR(request) == _IOC_NR(UI_GET_SYSNAME(0));
}

using Resolved = testing_support::ResolvedIoctlData;

void Check(gboolean ok, GError* error, const char* what) {
  if (ok) return;
  // The text belongs to the GError, so it is copied before the error is freed.
  std::string message = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  throw std::runtime_error(fmt::format("{}: {}", what, message));
}

}  // namespace

MockUinput::MockUinput(bool present) : testbed_(umockdev_testbed_new()) {
  if (present) AddDevice();
}

// The caller keeps ownership of a shared testbed, and the destructor does not drop a reference to
// it.
MockUinput::MockUinput(UMockdevTestbed* shared) : testbed_(shared), owns_testbed_(false) {
  AddDevice();
}

void MockUinput::AddDevice() {
  GError* error = nullptr;
  Check(umockdev_testbed_add_from_string(testbed_, kMiscDevice, &error), error,
        "cannot add the uinput device");
  handler_ = umockdev_ioctl_base_new();
  // The mock itself is the signal data: the callbacks cast it back, and the destructor uses the
  // same pointer to find the connections to remove.
  g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&MockUinput::OnIoctl), this);
  g_signal_connect(handler_, "handle-write", G_CALLBACK(&MockUinput::OnWrite), this);
  Check(umockdev_testbed_attach_ioctl(testbed_, "/dev/uinput", handler_, &error), error,
        "cannot attach the uinput handler");
}

// The testbed goes first: it ends the worker thread, the handler's only caller.
MockUinput::~MockUinput() {
  if (owns_testbed_) g_object_unref(testbed_);
  if (handler_ != nullptr) {
    g_signal_handlers_disconnect_by_data(handler_, this);
    g_object_unref(handler_);
  }
}

// Returns a copy, so the caller can examine it without the lock; calls made afterwards do not
// appear in it.
UinputState MockUinput::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// Returns at once if enough events are already there, and false if five seconds pass without them.
bool MockUinput::WaitForEvents(size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(5),
                           [&] { return state_.events.size() >= count; });
}

int MockUinput::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
  auto* mock = static_cast<MockUinput*>(self);
  std::pair<long, int> answer;
  {
    std::lock_guard lock(mock->mutex_);
    answer = mock->Answer(umockdev_ioctl_client_get_request(client),
                          umockdev_ioctl_client_get_arg(client));
  }
  mock->changed_.notify_all();
  // Completed only after the call is recorded, so a client whose ioctl has returned finds it in
  // State().
  umockdev_ioctl_client_complete(client, answer.first, answer.second);
  return TRUE;
}

int MockUinput::OnWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
  auto* mock = static_cast<MockUinput*>(self);
  UMockdevIoctlData* data = umockdev_ioctl_client_get_arg(client);
  const size_t length = data->data_len;
  {
    std::lock_guard lock(mock->mutex_);
    mock->state_.calls.push_back("write");
    // Whole events only: with 24-byte events, 72 bytes make 3. They are appended after those of
    // earlier writes.
    const size_t count = length / sizeof(input_event);
    std::vector<input_event>& events = mock->state_.events;
    const size_t first = events.size();
    events.resize(first + count);
    std::memcpy(events.data() + first, data->data, count * sizeof(input_event));
  }
  mock->changed_.notify_all();
  umockdev_ioctl_client_complete(client, static_cast<long>(length), 0);
  return TRUE;
}

std::pair<long, int> MockUinput::Answer(unsigned long request, UMockdevIoctlData* arg) {
  // The UI_SET_*BIT ioctls take their argument by value.
  const auto value = [arg] {
    unsigned long number = 0;
    std::memcpy(&number, arg->data, sizeof number);
    return static_cast<int>(number);
  };
  UinputState& state = state_;
  // Tested ahead of the switch because the request's value changes with the caller's buffer
  // length, so no single case label would match it.
  if (IsGetSysname(request)) {
    state.calls.push_back("UI_GET_SYSNAME");
    Resolved name(arg, _IOC_SIZE(request));
    if (name.get() == nullptr) return {-1, EFAULT};
    // The extra byte is the terminating zero: 8 bytes for the 7 characters of the name.
    umockdev_ioctl_data_update(name.get(), 0,
                               reinterpret_cast<guint8*>(const_cast<char*>(kSysname)),
                               std::strlen(kSysname) + 1);
    return {0, 0};
  }
  switch (request) {
    case UI_GET_VERSION: {
      state.calls.push_back("UI_GET_VERSION");
      Resolved version(arg, sizeof kUinputVersion);
      if (version.get() == nullptr) return {-1, EFAULT};
      umockdev_ioctl_data_update(
          version.get(), 0, reinterpret_cast<guint8*>(const_cast<unsigned int*>(&kUinputVersion)),
          sizeof kUinputVersion);
      return {0, 0};
    }
    case UI_SET_EVBIT:
      state.calls.push_back("UI_SET_EVBIT");
      state.event_types.insert(value());
      return {0, 0};
    case UI_SET_KEYBIT:
      state.calls.push_back("UI_SET_KEYBIT");
      // Stored with its type because the numbers overlap: KEY_ESC and REL_Y are both 1.
      state.codes.emplace(EV_KEY, value());
      return {0, 0};
    case UI_SET_RELBIT:
      state.calls.push_back("UI_SET_RELBIT");
      state.codes.emplace(EV_REL, value());
      return {0, 0};
    case UI_DEV_SETUP: {
      state.calls.push_back("UI_DEV_SETUP");
      Resolved setup(arg, sizeof(uinput_setup));
      if (setup.get() == nullptr) return {-1, EFAULT};
      std::memcpy(&state.setup, setup.get()->data, sizeof(uinput_setup));
      return {0, 0};
    }
    case UI_DEV_CREATE:
      state.calls.push_back("UI_DEV_CREATE");
      state.created = true;
      return {0, 0};
    case UI_DEV_DESTROY:
      state.calls.push_back("UI_DEV_DESTROY");
      state.destroyed = true;
      return {0, 0};
    default:
      // An unexpected request fails, but stays visible to the test in calls under its hexadecimal
      // value.
      state.calls.push_back(fmt::format("ioctl {:#x}", request));
      return {-1, ENOTTY};
  }
}

}  // namespace uinput_mock
