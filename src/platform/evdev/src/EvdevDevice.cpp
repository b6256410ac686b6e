#include "platform/usb/evdev/EvdevDevice.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "LibevdevSource.h"

namespace platform::usb {
namespace {

constexpr uint8 kHidInterfaceClass = 3;

DeviceDescriptor WheelMouseDescriptor(uint16 vendor_id, uint16 product_id) {
  InterfaceDescriptor interface;
  interface.number = 0;
  interface.interface_class = kHidInterfaceClass;
  interface.endpoints.push_back({EvdevDevice::kEndpointAddress, kTransferTypeInterrupt,
                                 static_cast<uint16>(kEvdevReportSize)});
  ConfigurationDescriptor configuration;
  configuration.interfaces.push_back(std::move(interface));
  DeviceDescriptor descriptor;
  descriptor.vendor_id = vendor_id;
  descriptor.product_id = product_id;
  descriptor.configurations.push_back(std::move(configuration));
  return descriptor;
}

status_t StatusFromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return B_PERMISSION_DENIED;
    case EBUSY:
      return B_BUSY;
    case ENOENT:
    case ENODEV:
      return B_DEV_NOT_READY;
    default:
      return B_ERROR;
  }
}

}  // namespace

EvdevDevice::EvdevDevice(EvdevNode node, EvdevOptions options)
    : node_(std::move(node)),
      options_(std::move(options)),
      descriptor_(WheelMouseDescriptor(node_.vendor_id, node_.product_id)),
      cancel_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EvdevDevice::EvdevDevice(EvdevNode node, std::unique_ptr<EventSource> source, EvdevOptions options)
    : EvdevDevice(std::move(node), std::move(options)) {
  reports_.emplace(source->HasHighResolutionWheel());
  source_ = std::move(source);
}

EvdevDevice::~EvdevDevice() {
  if (grabbed_) source_->Grab(false);  // fails harmlessly when the device has gone
  if (waiter_fd_ >= 0) close(waiter_fd_);
  source_.reset();
  if (cancel_fd_ >= 0) close(cancel_fd_);
}

void EvdevDevice::Complain(const std::string& message) const {
  if (options_.complain) options_.complain(message);
}

void EvdevDevice::ComplainAboutOpening(int error) const {
  // Not a mouse after all, or gone again before it could be opened: nothing to put right.
  if (error == ENOTSUP || error == ENOENT || error == ENODEV) return;
  std::string message =
      fmt::format("cannot open {} ({}): {}", node_.path, node_.label, std::strerror(error));
  if (error == EACCES || error == EPERM) {
    message +=
        "; give the user the mice's event nodes with packaging/71-scrollwick-input.rules (see "
        "docs/user-guide.md, \"Real mice\"), or add the user to the input group";
  }
  Complain(message);
}

status_t EvdevDevice::Open() {
  std::lock_guard lock(mutex_);
  if (source_) return B_OK;
  if (cancel_fd_ < 0) return B_NO_INIT;
  int error = 0;
  std::unique_ptr<LibevdevSource> source = LibevdevSource::Open(node_.path, error);
  if (!source) {
    ComplainAboutOpening(-error);
    return -error == ENOTSUP ? B_BAD_TYPE : StatusFromErrno(-error);
  }
  reports_.emplace(source->HasHighResolutionWheel());
  source_ = std::move(source);
  return B_OK;
}

// There is one configuration, and it is always the active one.
status_t EvdevDevice::SetConfiguration(uint32 index) {
  return index == 0 ? B_OK : B_BAD_VALUE;
}

// The kernel's HID driver has set the mouse up already; a request without data (the protocol
// request) is accepted and has nothing to do. None with data can be answered for the device.
status_t EvdevDevice::ControlTransfer(uint8, uint8, uint16, uint16, uint16 length, void*) {
  return length == 0 ? B_OK : B_NOT_ALLOWED;
}

bool EvdevDevice::TakeForThisProcess() {
  if (grab_tried_) return grabbed_;
  grab_tried_ = true;
  if (node_.keyboard) {
    Complain(
        fmt::format("{} ({}) is a keyboard as well as a mouse: it is not taken from the "
                    "desktop, and this program leaves it alone",
                    node_.path, node_.label));
    return false;
  }
  if (source_->HasTypingKeys()) {
    Complain(
        fmt::format("{} ({}) has keys that type or that the desktop acts on (letters, Enter, "
                    "media or volume keys): it is not taken from the desktop, and this program "
                    "leaves it alone",
                    node_.path, node_.label));
    return false;
  }
  const int result = source_->Grab(true);
  grabbed_ = result == 0;
  if (!grabbed_) {
    // Read while the desktop reads it too, its events would reach the desktop twice.
    Complain(
        fmt::format("cannot take {} ({}) for this program alone: {}; it is left to the "
                    "program that has it",
                    node_.path, node_.label, std::strerror(-result)));
  }
  return grabbed_;
}

status_t EvdevDevice::InterruptTransfer(uint8 endpoint, void* data, uint32 length,
                                        uint32* actual_length) {
  if (endpoint != kEndpointAddress) return B_BAD_VALUE;
  if (data == nullptr || length < kEvdevReportSize) return B_BAD_VALUE;
  std::lock_guard lock(mutex_);
  if (!source_) return B_NO_INIT;
  if (canceled_.load()) return B_CANCELED;
  if (options_.grab && !TakeForThisProcess()) return WaitForCancellation();
  EvdevReport report;
  bool hung_up = false;
  bool polled = false;
  while (!reports_->Take(report)) {
    if (gone_) return WaitForCancellation();
    // What the source has read already comes first: poll() sees only what it has not. Holding
    // none, it has nothing until poll() says so.
    if ((polled || source_->HoldsEvents()) && (ReadUntilReport(hung_up) || gone_)) continue;
    const Readiness readiness = WaitForEvents();
    polled = true;
    if (readiness == Readiness::kCanceled) return B_CANCELED;
    hung_up = readiness == Readiness::kHungUp;
  }
  std::memcpy(data, report.data(), report.size());
  if (actual_length != nullptr) *actual_length = static_cast<uint32>(report.size());
  return B_OK;
}

bool EvdevDevice::MakeWaiter() {
  waiter_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (waiter_fd_ < 0) return false;
  epoll_event cancel{};
  cancel.events = EPOLLIN;
  cancel.data.u32 = kCancelWatch;
  epoll_event events{};
  events.events = EPOLLIN;
  events.data.u32 = kEventsWatch;
  if (epoll_ctl(waiter_fd_, EPOLL_CTL_ADD, cancel_fd_, &cancel) == 0 &&
      epoll_ctl(waiter_fd_, EPOLL_CTL_ADD, source_->Descriptor(), &events) == 0) {
    return true;
  }
  close(waiter_fd_);
  waiter_fd_ = -1;
  return false;
}

EvdevDevice::Readiness EvdevDevice::WaitForEvents() {
  // An epoll set stays registered with both descriptors between reports; poll() would register
  // and unregister with each of them for every report. poll() is what is left without one.
  if (waiter_fd_ < 0 && !waiter_tried_) {
    waiter_tried_ = true;
    MakeWaiter();
  }
  if (waiter_fd_ >= 0) {
    epoll_event ready[2];
    for (;;) {
      const int count = epoll_wait(waiter_fd_, ready, 2, -1);
      if (count < 0 && errno == EINTR) continue;
      if (canceled_.load()) return Readiness::kCanceled;
      if (count < 0) return Readiness::kHungUp;
      uint32_t events = 0;
      for (int i = 0; i < count; ++i) {
        if (ready[i].data.u32 == kCancelWatch) return Readiness::kCanceled;
        events |= ready[i].events;
      }
      if ((events & EPOLLIN) != 0) return Readiness::kEvents;
      return Readiness::kHungUp;  // EPOLLHUP or EPOLLERR: nothing more will come
    }
  }
  pollfd watched[] = {{cancel_fd_, POLLIN, 0}, {source_->Descriptor(), POLLIN, 0}};
  for (;;) {
    const int ready = poll(watched, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (canceled_.load() || (ready > 0 && watched[0].revents != 0)) return Readiness::kCanceled;
    if (ready < 0) return Readiness::kHungUp;
    if ((watched[1].revents & POLLIN) != 0) return Readiness::kEvents;
    return Readiness::kHungUp;  // POLLHUP, POLLERR or POLLNVAL: nothing more will come
  }
}

// Stops at the first frame that makes a report, so the report goes out before the source is
// asked again.
bool EvdevDevice::ReadUntilReport(bool hung_up) {
  input_event event{};
  for (;;) {
    const int result = source_->Next(event);
    if (result == 1) {
      // At the frame's end, before its report goes out: the desktop gets both in the mouse's order.
      if (grabbed_) passed_.Add(event);
      reports_->Add(event);
      if (!reports_->Empty()) return true;
      continue;
    }
    if (result < 0 || hung_up) gone_ = true;
    return false;
  }
}

status_t EvdevDevice::WaitForCancellation() {
  pollfd watched{cancel_fd_, POLLIN, 0};
  while (!canceled_.load()) {
    if (poll(&watched, 1, -1) < 0 && errno != EINTR) break;
  }
  return B_CANCELED;
}

void EvdevDevice::CancelTransfers(uint8 endpoint) {
  if (endpoint != kEndpointAddress) return;
  canceled_.store(true);
  const uint64_t one = 1;
  // The counter only grows, so the descriptor stays readable for every later wait.
  [[maybe_unused]] const ssize_t written = write(cancel_fd_, &one, sizeof one);
}

}  // namespace platform::usb
