/*
 * Plays the kernel's side of one event node. Events travel from the test through Write into a FIFO
 * that the reader has open, while the reader's ioctls arrive at OnIoctl, which has Dispatch
 * compute a reply from the description and the current state. The two paths meet in the pressed
 * keys, the grab and the gone flag, which mutex_ guards; changed_ wakes tests waiting for a grab.
 * The constructor has to run before the device is announced, so that whoever hears of it finds the
 * node and its handler in place.
 */
#include "evdev/mock/MockInputDevice.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fmt/format.h>

#include "support/NodeDescriptors.h"
#include "support/ResolvedIoctlData.h"

namespace evdev_mock {
namespace {

constexpr int kEvdevVersion = 0x010001;

using Resolved = testing_support::ResolvedIoctlData;

// A bit mask of `codes` in `size` bytes, as the kernel lays one out (bit N of byte N / 8).
std::vector<uint8_t> Bits(const std::vector<uint16_t>& codes, size_t size) {
  std::vector<uint8_t> mask(size, 0);
  for (uint16_t code : codes) {
    // Codes beyond the caller's buffer are dropped. For example REL_WHEEL, code 8, sets bit 0 of
    // byte 1, and a one-byte buffer has no room for it.
    if (code / 8u < size) mask[code / 8u] |= static_cast<uint8_t>(1u << (code % 8u));
  }
  return mask;
}

std::vector<uint16_t> EventTypes(const InputDeviceDescription& description) {
  std::vector<uint16_t> types = {EV_SYN};
  if (!description.keys.empty()) types.push_back(EV_KEY);
  if (!description.relatives.empty()) types.push_back(EV_REL);
  return types;
}

// The timestamp stays zero.
input_event Raw(const Event& event) {
  input_event raw{};
  raw.type = event.type;
  raw.code = event.code;
  raw.value = event.value;
  return raw;
}

}  // namespace

MockInputDevice::MockInputDevice(UMockdevTestbed* testbed, InputDeviceDescription description)
    : testbed_(testbed), description_(std::move(description)) {
  // The handler is attached before the node exists, so no ioctl on the node can miss it.
  handler_ = umockdev_ioctl_base_new();
  g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&MockInputDevice::OnIoctl), this);
  const std::string node = NodePath(description_);
  GError* error = nullptr;
  if (!umockdev_testbed_attach_ioctl(testbed_, node.c_str(), handler_, &error)) {
    std::string message = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error("cannot attach an ioctl handler to " + node + ": " + message);
  }
  gchar* root = umockdev_testbed_get_root_dir(testbed_);
  local_node_ = std::string(root) + node;
  g_free(root);
  std::filesystem::create_directories(std::filesystem::path(local_node_).parent_path());
  // mkfifo fails if the path already exists, so two devices present at once in a testbed need
  // different numbers.
  if (mkfifo(local_node_.c_str(), 0666) != 0) {
    throw std::runtime_error(fmt::format("cannot make {}: {}", local_node_, strerror(errno)));
  }
  // Held at both ends, the FIFO never hangs up while the device is plugged in.
  node_fd_ = open(local_node_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (node_fd_ < 0) {
    throw std::runtime_error(fmt::format("cannot open {}: {}", local_node_, strerror(errno)));
  }
}

MockInputDevice::~MockInputDevice() {
  // Disconnecting the signal comes first, since the handler holds a bare pointer to this object.
  g_signal_handlers_disconnect_by_data(handler_, this);
  g_object_unref(handler_);
  if (node_fd_ >= 0) close(node_fd_);
  unlink(local_node_.c_str());
}

void MockInputDevice::Write(const std::vector<Event>& events) {
  std::vector<input_event> raw;
  {
    // The key state changes before the bytes are written, so a reader that asks for the keys right
    // after an event finds them up to date. The lock is released before the write.
    std::lock_guard lock(mutex_);
    for (const Event& event : events) {
      raw.push_back(Raw(event));
      if (event.type != EV_KEY) continue;
      // A repeat (value 2) counts as pressed, like a press.
      if (event.value != 0) {
        pressed_.insert(event.code);
      } else {
        pressed_.erase(event.code);
      }
    }
  }
  const size_t size = raw.size() * sizeof(input_event);
  // One write keeps a frame whole: a pipe takes up to PIPE_BUF bytes all or nothing, which is 170
  // events of 24 bytes on 64-bit Linux. The descriptor does not block, so a full FIFO throws here
  // instead of hanging the test.
  if (node_fd_ < 0 || write(node_fd_, raw.data(), size) != static_cast<ssize_t>(size)) {
    throw std::runtime_error("cannot queue events on " + local_node_);
  }
}

void MockInputDevice::Frame(std::vector<Event> events) {
  events.push_back({EV_SYN, SYN_REPORT, 0});
  Write(events);
}

// The key's change is visible only through EVIOCGKEY; the reader has to ask for the state after
// SYN_DROPPED to learn of it.
void MockInputDevice::DropEvents(uint16_t key, bool pressed) {
  {
    std::lock_guard lock(mutex_);
    if (pressed) {
      pressed_.insert(key);
    } else {
      pressed_.erase(key);
    }
  }
  Write({{EV_SYN, SYN_DROPPED, 0}});
}

// True after Disconnect as well. It says that the bytes have left the FIFO, not that the reader
// has finished acting on them.
bool MockInputDevice::Drained() const {
  int queued = 0;
  return node_fd_ < 0 || (ioctl(node_fd_, FIONREAD, &queued) == 0 && queued == 0);
}

int MockInputDevice::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
  auto* device = static_cast<MockInputDevice*>(self);
  Reply reply;
  {
    std::lock_guard lock(device->mutex_);
    reply = device->Dispatch(umockdev_ioctl_client_get_request(client),
                             umockdev_ioctl_client_get_arg(client));
  }
  // Waiters are notified after every request, changed or not, and check their own condition again.
  // The lock is already released, so they can take it at once.
  device->changed_.notify_all();
  umockdev_ioctl_client_complete(client, reply.result, reply.error);
  return TRUE;
}

MockInputDevice::Reply MockInputDevice::Dispatch(unsigned long request, UMockdevIoctlData* arg) {
  // Being unplugged outranks the configured refusal, so a refused device also answers ENODEV once
  // it is gone.
  if (gone_) return {-1, ENODEV};
  if (description_.refuse_with != 0) return {-1, description_.refuse_with};
  if (_IOC_TYPE(request) != 'E') return {-1, ENOTTY};
  if (request == EVIOCGRAB) return Grab(arg);

  const size_t size = _IOC_SIZE(request);
  // Requests that carry a buffer length encode it in the request value, so they are matched by
  // number alone: EVIOCGNAME(64) and EVIOCGNAME(256) differ as values but share a number.
  const unsigned int number = _IOC_NR(request);
  std::vector<uint8_t> answer;
  if (request == EVIOCGVERSION) {
    answer.resize(sizeof kEvdevVersion);
    std::memcpy(answer.data(), &kEvdevVersion, sizeof kEvdevVersion);
  } else if (request == EVIOCGID) {
    const input_id id{description_.bustype, description_.vendor_id, description_.product_id,
                      0x0111};
    answer.resize(sizeof id);
    std::memcpy(answer.data(), &id, sizeof id);
  } else if (number == _IOC_NR(EVIOCGNAME(0))) {
    answer.assign(description_.name.begin(), description_.name.end());
    answer.push_back(0);
    // The terminator counts towards the length returned. A buffer that is too short gets the name
    // cut off without one.
    answer.resize(std::min(answer.size(), size));
  } else if (number == _IOC_NR(EVIOCGPHYS(0)) || number == _IOC_NR(EVIOCGUNIQ(0))) {
    return {-1, ENOENT};  // a virtual device has neither
  } else if (number == _IOC_NR(EVIOCGKEY(0))) {
    answer = Bits(std::vector<uint16_t>(pressed_.begin(), pressed_.end()), size);
  } else if (number == _IOC_NR(EVIOCGPROP(0)) || number == _IOC_NR(EVIOCGLED(0)) ||
             number == _IOC_NR(EVIOCGSW(0)) || number == _IOC_NR(EVIOCGSND(0))) {
    answer.assign(size, 0);
  } else if (number == _IOC_NR(EVIOCGBIT(0, 0))) {
    answer = Bits(EventTypes(description_), size);
  } else if (number == _IOC_NR(EVIOCGBIT(EV_KEY, 0))) {
    answer = Bits(description_.keys, size);
  } else if (number == _IOC_NR(EVIOCGBIT(EV_REL, 0))) {
    answer = Bits(description_.relatives, size);
  } else if (number > _IOC_NR(EVIOCGBIT(0, 0)) && number < _IOC_NR(EVIOCGBIT(EV_MAX, 0)) + 1) {
    answer.assign(size, 0);  // no codes of any other type
  } else {
    // Recording the request makes it show up in tests that compare Calls() exactly.
    calls_.push_back(fmt::format("unknown {:#x}", request));
    return {-1, EINVAL};
  }
  Resolved out(arg, answer.size());
  if (!out) return {-1, EFAULT};
  std::memcpy(out.bytes(), answer.data(), answer.size());
  // The string and bit-mask requests answer with the bytes filled, like the kernel.
  return {static_cast<long>(request == EVIOCGVERSION || request == EVIOCGID ? 0 : answer.size()),
          0};
}

MockInputDevice::Reply MockInputDevice::Grab(UMockdevIoctlData* arg) {
  unsigned long value = 0;
  // The flag is the ioctl's argument itself, not data behind a pointer, so it is read without
  // resolving. Starting from zero keeps the upper bytes defined if fewer arrive.
  std::memcpy(&value, arg->data, std::min<size_t>(sizeof value, arg->data_len));
  if (description_.grabbed_elsewhere) return {-1, EBUSY};
  // Grabbing twice gives EBUSY and releasing without a grab gives EINVAL. Neither reaches calls_,
  // which lists only the changes that took effect.
  if ((value != 0) == grabbed_) return {-1, value != 0 ? EBUSY : EINVAL};
  grabbed_ = value != 0;
  calls_.push_back(grabbed_ ? "grab" : "ungrab");
  return {};
}

std::vector<std::string> MockInputDevice::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

bool MockInputDevice::Grabbed() const {
  std::lock_guard lock(mutex_);
  return grabbed_;
}

bool MockInputDevice::WaitUntilGrabbed(bool grabbed, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  // The state is checked before sleeping, so a grab made earlier returns at once; false means the
  // bound passed without it.
  return changed_.wait_for(lock, bound, [&] { return grabbed_ == grabbed; });
}

int MockInputDevice::OpenDescriptors() const {
  struct stat node {};
  if (stat(local_node_.c_str(), &node) != 0) return 0;
  const int count = testing_support::CountDescriptorsOf(node);
  // After Disconnect the mock has no descriptor of its own left to subtract.
  return node_fd_ >= 0 ? count - 1 : count;  // less the mock's own
}

bool MockInputDevice::WaitUntilClosed(std::chrono::milliseconds bound) const {
  return testing_support::WaitUntilClosed(local_node_, bound,
                                          [this] { return OpenDescriptors() == 0; });
}

// The grab ends here without an "ungrab" entry in calls_, because nobody asked for it.
void MockInputDevice::Disconnect() {
  {
    std::lock_guard lock(mutex_);
    gone_ = true;
    // The kernel lets go of a grab with the device.
    grabbed_ = false;
  }
  changed_.notify_all();
  // Closing comes after gone_ is set, so a reader woken by the hang-up already gets ENODEV from
  // its next request.
  close(node_fd_);
  node_fd_ = -1;
}

}  // namespace evdev_mock
