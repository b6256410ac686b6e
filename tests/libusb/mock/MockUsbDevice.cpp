/*
 * Plays the kernel's side of usbdevfs for one mocked device, answering libusb's ioctls from
 * memory. umockdev hands each ioctl to a handler that dispatches it under mutex_; tests use the
 * public methods under the same mutex, and changed_ wakes their waits. A submitted URB stays in
 * urbs_ until something completes it (a report, a control request's immediate answer, a discard or
 * the disconnection) and its own client then reaps it. The node is a FIFO that is full while no
 * URB can be reaped and drained while one can, so a poll for writing reports finished URBs as on a
 * real usbdevfs node.
 */
#include "libusb/mock/MockUsbDevice.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "support/NodeDescriptors.h"
#include "support/ResolvedIoctlData.h"

namespace usb_mock {
namespace {

constexpr uint32_t kCapabilities =
    USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
// The pipe is shrunk to this size, so that with 4 KiB pages a single write of the filler fills it.
constexpr int kNodePipeSize = 4096;
constexpr size_t kSetupSize = 8;
constexpr uint8_t kRecipientMask = 0x1f;
constexpr uint8_t kRecipientInterface = 0x01;
constexpr uint8_t kDirectionIn = 0x80;

using Resolved = testing_support::ResolvedIoctlData;

}  // namespace

// The initializers after record_ read the member, because the parameter has been moved from by
// then; record_ therefore has to be declared before them.
MockUsbDevice::MockUsbDevice(UMockdevTestbed* testbed, DeviceRecord record)
    : testbed_(testbed),
      record_(std::move(record)),
      endpoint_interfaces_(EndpointInterfaces(record_.descriptors)),
      drivers_(record_.kernel_drivers) {
  handler_ = umockdev_ioctl_base_new();
  g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&MockUsbDevice::OnIoctl), this);
  GError* error = nullptr;
  if (!umockdev_testbed_attach_ioctl(testbed_, record_.node.c_str(), handler_, &error)) {
    std::string message = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error("cannot attach an ioctl handler to " + record_.node + ": " + message);
  }

  gchar* root = umockdev_testbed_get_root_dir(testbed_);
  const std::filesystem::path node = std::string(root) + record_.node;
  g_free(root);
  std::filesystem::create_directories(node.parent_path());
  if (!record_.opens) {
    std::filesystem::create_directory(node);  // open(O_RDWR) fails with EISDIR
    return;
  }
  if (mkfifo(node.c_str(), 0666) != 0) {
    throw std::runtime_error(fmt::format("cannot make {}: {}", node.string(), strerror(errno)));
  }
  // O_RDWR opens a FIFO at once without waiting for another end, and O_NONBLOCK makes the fill and
  // drain loops stop with EAGAIN instead of hanging.
  node_fd_ = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (node_fd_ < 0 || fcntl(node_fd_, F_SETPIPE_SZ, kNodePipeSize) < 0) {
    throw std::runtime_error(fmt::format("cannot open {}: {}", node.string(), strerror(errno)));
  }
  // Nothing can be reaped yet, so the node starts out full and not writable.
  FillNode();
}

MockUsbDevice::~MockUsbDevice() {
  // Disconnected first, so that the handler cannot call back with a pointer to a destroyed device.
  // URBs that were never reaped still own their references, which are dropped below.
  g_signal_handlers_disconnect_by_data(handler_, this);
  g_object_unref(handler_);
  for (Urb& urb : urbs_) {
    if (urb.buffer != nullptr) g_object_unref(urb.buffer);
    g_object_unref(urb.data);
  }
  if (node_fd_ >= 0) close(node_fd_);
}

void MockUsbDevice::DrainNode() {
  if (node_fd_ < 0) return;
  char sink[kNodePipeSize];
  while (read(node_fd_, sink, sizeof sink) > 0) {
  }
}

void MockUsbDevice::FillNode() {
  if (node_fd_ < 0) return;
  const char filler[kNodePipeSize] = {};
  while (write(node_fd_, filler, sizeof filler) > 0) {
  }
}

// Runs on umockdev's side for each ioctl. The lock covers only the dispatch: waiters are woken and
// the client is answered after it is released. TRUE tells umockdev that the request has been
// handled.
int MockUsbDevice::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
  auto* device = static_cast<MockUsbDevice*>(self);
  Reply reply;
  {
    std::lock_guard lock(device->mutex_);
    reply = device->Dispatch(client, umockdev_ioctl_client_get_request(client),
                             umockdev_ioctl_client_get_arg(client));
  }
  device->changed_.notify_all();
  umockdev_ioctl_client_complete(client, reply.result, reply.error);
  return TRUE;
}

// Needs mutex_ held, as do the helpers it calls. A reply is the ioctl's result with its errno; the
// default one means success.
MockUsbDevice::Reply MockUsbDevice::Dispatch(UMockdevIoctlClient* client, unsigned long request,
                                             UMockdevIoctlData* arg) {
  // Reaping comes before the check for a gone device, because the URBs that the disconnection
  // ended must still be collected.
  if (request == USBDEVFS_REAPURBNDELAY) return Reap(client, arg);
  if (gone_) return {-1, ENODEV};
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      Resolved capabilities(arg, 0, sizeof(uint32_t));
      if (!capabilities) return {-1, EFAULT};
      *capabilities.as<uint32_t>() = kCapabilities;
      return {};
    }
    case USBDEVFS_GETDRIVER: {
      Resolved query(arg, 0, sizeof(usbdevfs_getdriver));
      if (!query) return {-1, EFAULT};
      auto* getdriver = query.as<usbdevfs_getdriver>();
      auto bound = drivers_.find(static_cast<int>(getdriver->interface));
      // ENODATA is how usbdevfs says that no driver is bound to the interface.
      if (bound == drivers_.end()) return {-1, ENODATA};
      std::snprintf(getdriver->driver, sizeof getdriver->driver, "%s", bound->second.c_str());
      return {};
    }
    case USBDEVFS_IOCTL:
      return DriverRequest(arg);
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE:
    case USBDEVFS_SETCONFIGURATION: {
      Resolved value(arg, 0, sizeof(int));
      if (!value) return {-1, EFAULT};
      const int number = *value.as<int>();
      if (request == USBDEVFS_CLAIMINTERFACE) return Claim(client, number);
      if (request == USBDEVFS_RELEASEINTERFACE) return Release(client, number);
      return SetConfiguration(number);
    }
    case USBDEVFS_SUBMITURB:
      return Submit(client, arg);
    case USBDEVFS_DISCARDURB:
      return Discard(client, arg);
    default:
      // Requests the mock does not know are recorded as well, so they show up in Calls().
      calls_.push_back(fmt::format("unknown {:#x}", request));
      return {-1, ENOTTY};
  }
}

// USBDEVFS_IOCTL wraps a second request code and an interface number. Disconnecting unbinds the
// interface's driver, and connecting binds it again.
MockUsbDevice::Reply MockUsbDevice::DriverRequest(UMockdevIoctlData* arg) {
  Resolved command(arg, 0, sizeof(usbdevfs_ioctl));
  if (!command) return {-1, EFAULT};
  const auto* request = command.as<usbdevfs_ioctl>();
  const int interface = request->ifno;
  if (request->ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
    if (drivers_.erase(interface) == 0) return {-1, ENODATA};
    calls_.push_back(fmt::format("detach {}", interface));
    return {};
  }
  if (request->ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
    // A claimed interface cannot get its driver back, so the client has to release it before
    // attaching.
    if (claims_.count(interface) != 0) return {-1, EBUSY};
    calls_.push_back(fmt::format("attach {}", interface));
    // Only the driver the record started with can return. An interface that had none stays
    // unbound, though the attach is recorded and succeeds.
    auto original = record_.kernel_drivers.find(interface);
    if (original != record_.kernel_drivers.end()) drivers_[interface] = original->second;
    return {};
  }
  return {-1, ENOTTY};
}

// Like the kernel, lets a client use an unclaimed interface by claiming it on the way, unless a
// driver is bound to it. An interface claimed by another client is refused.
bool MockUsbDevice::MayUse(UMockdevIoctlClient* client, int interface) {
  auto claim = claims_.find(interface);
  if (claim != claims_.end()) return claim->second == client;
  if (drivers_.count(interface) != 0) return false;
  claims_[interface] = client;
  return true;
}

// Claiming again by the same client succeeds. With usbhid bound to interface 0, the claim gets
// EBUSY until "detach 0" has gone before it. The call is recorded even when it fails.
MockUsbDevice::Reply MockUsbDevice::Claim(UMockdevIoctlClient* client, int interface) {
  calls_.push_back(fmt::format("claim {}", interface));
  auto claim = claims_.find(interface);
  if (claim != claims_.end()) return claim->second == client ? Reply{} : Reply{-1, EBUSY};
  if (drivers_.count(interface) != 0) return {-1, EBUSY};
  claims_[interface] = client;
  return {};
}

MockUsbDevice::Reply MockUsbDevice::Release(UMockdevIoctlClient* client, int interface) {
  calls_.push_back(fmt::format("release {}", interface));
  auto claim = claims_.find(interface);
  if (claim == claims_.end() || claim->second != client) return {-1, EINVAL};
  claims_.erase(claim);
  return {};
}

MockUsbDevice::Reply MockUsbDevice::SetConfiguration(int value) {
  calls_.push_back(fmt::format("set-configuration {}", value));
  // One bound driver or one claim on any interface is enough to refuse the change.
  if (!drivers_.empty() || !claims_.empty()) return {-1, EBUSY};
  // Updates sysfs too, so that whoever reads the active configuration there sees the new value; 0
  // or less leaves the attribute empty.
  umockdev_testbed_set_attribute(testbed_, ("/sys" + record_.syspath).c_str(),
                                 "bConfigurationValue",
                                 value > 0 ? fmt::format("{}\n", value).c_str() : "");
  return {};
}

// Checks the whole request before storing anything, so a refused URB leaves no entry in urbs_.
// Control requests complete at once; interrupt reads complete at once only if a report is already
// queued.
MockUsbDevice::Reply MockUsbDevice::Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
  Resolved request(arg, 0, sizeof(usbdevfs_urb));
  if (!request) return {-1, EFAULT};
  const auto* fields = request.as<usbdevfs_urb>();
  Urb urb;
  urb.client = client;
  urb.type = fields->type;
  urb.endpoint = fields->endpoint;
  urb.length = fields->buffer_length;
  // Checked before the cast below, which would turn -1 into a huge size.
  if (urb.length < 0) return {-1, EINVAL};
  Resolved buffer(request.get(), offsetof(usbdevfs_urb, buffer), static_cast<size_t>(urb.length));
  if (urb.length > 0 && !buffer) return {-1, EFAULT};

  bool complete_now = false;
  int status = 0;
  if (urb.type == USBDEVFS_URB_TYPE_CONTROL) {
    if (urb.length < static_cast<int>(kSetupSize)) return {-1, EINVAL};
    const uint8_t* setup = buffer.as<uint8_t>();
    const uint8_t request_type = setup[0];
    // Setup words are little-endian: value at 2, index at 4, length at 6. The bytes 21 0b 01 00 00
    // 00 00 00 are recorded as "control 21 0b 0001 0000 0000".
    const auto word = [&](int at) { return static_cast<uint16_t>(setup[at] | setup[at + 1] << 8); };
    // Type 0x21 & 0x1f is 1, an interface request; the low byte of the index is then the interface
    // number, which the client must be allowed to use.
    if ((request_type & kRecipientMask) == kRecipientInterface && !MayUse(client, word(4) & 0xff)) {
      return {-1, EBUSY};
    }
    calls_.push_back(fmt::format("control {:02x} {:02x} {:04x} {:04x} {:04x}", request_type,
                                 setup[1], word(2), word(4), word(6)));
    complete_now = true;
    // EPIPE is the status of a stalled request. The submission itself still succeeds, and the
    // client learns of the stall when it reaps.
    status = record_.refuses_control ? -EPIPE : 0;
  } else if (urb.type == USBDEVFS_URB_TYPE_INTERRUPT && (urb.endpoint & kDirectionIn) != 0) {
    auto owner = endpoint_interfaces_.find(urb.endpoint);
    if (owner == endpoint_interfaces_.end()) return {-1, ENOENT};
    if (!MayUse(client, owner->second)) return {-1, EBUSY};
    ++interrupt_requests_;
    complete_now = !reports_.empty();
  } else {
    return {-1, EINVAL};
  }

  // The URB takes over both references only after the last early return; Forget or the destructor
  // drops them.
  urb.data = request.release();
  urb.buffer = buffer.release();
  urbs_.push_back(urb);
  if (complete_now) {
    std::vector<uint8_t> reply;
    if (urb.type == USBDEVFS_URB_TYPE_INTERRUPT) {
      reply = std::move(reports_.front());
      reports_.pop_front();
    }
    // Works on the stored copy, not on the local one, since reaping searches urbs_.
    Complete(urbs_.back(), status, std::move(reply));
  }
  return {};
}

void MockUsbDevice::Complete(Urb& urb, int status, std::vector<uint8_t> reply) {
  urb.done = true;
  urb.status = status;
  urb.reply = std::move(reply);
  // Only the step from none to one finished URB has to make the node writable.
  if (reapable_++ == 0) DrainNode();
}

// The argument is the URB's address in the client, carried as a plain value. Only an unfinished
// URB of the same client matches; one that is already done gets EINVAL and stays to be reaped.
MockUsbDevice::Reply MockUsbDevice::Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
  unsigned long address = 0;
  std::memcpy(&address, arg->data, std::min<size_t>(sizeof address, arg->data_len));
  for (Urb& urb : urbs_) {
    if (urb.client != client || urb.done || urb.data->client_addr != address) continue;
    calls_.push_back(fmt::format("discard {:02x}", urb.endpoint));
    // A discarded URB is not removed here: it finishes with -ENOENT, the kernel's status for a
    // cancelled one, and the client still reaps it.
    Complete(urb, -ENOENT, {});
    return {};
  }
  return {-1, EINVAL};
}

// Hands back the client's first finished URB in order of submission, not of completion. ENODEV
// comes only once a gone device has no finished URB left for this client.
MockUsbDevice::Reply MockUsbDevice::Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
  auto urb = std::find_if(urbs_.begin(), urbs_.end(), [&](const Urb& candidate) {
    return candidate.client == client && candidate.done;
  });
  if (urb == urbs_.end()) return gone_ ? Reply{-1, ENODEV} : Reply{-1, EAGAIN};
  Resolved pointer(arg, 0, sizeof(void*));
  if (!pointer) return {-1, EFAULT};

  auto* fields = reinterpret_cast<usbdevfs_urb*>(urb->data->data);
  fields->status = urb->status;
  fields->actual_length = 0;
  if (urb->type == USBDEVFS_URB_TYPE_INTERRUPT && urb->buffer != nullptr) {
    // A report longer than the buffer is cut: 8 bytes into a buffer of 4 copy 4 and report a
    // length of 4. A 2-byte report gives 2.
    const size_t count = std::min(urb->reply.size(), static_cast<size_t>(urb->length));
    if (count > 0) std::memcpy(urb->buffer->data, urb->reply.data(), count);
    fields->actual_length = static_cast<int>(count);
  }
  // Has to come before Forget, which drops the URB's reference to this data.
  umockdev_ioctl_data_set_ptr(pointer.get(), 0, urb->data);
  Forget(urb);
  return {};
}

// Refills the node when the last finished URB leaves, so polling stops reporting it writable. The
// iterator is invalid afterwards.
void MockUsbDevice::Forget(std::deque<Urb>::iterator urb) {
  if (urb->done && --reapable_ == 0) FillNode();
  if (urb->buffer != nullptr) g_object_unref(urb->buffer);
  g_object_unref(urb->data);
  urbs_.erase(urb);
}

// Gives the report to the oldest waiting interrupt URB, or keeps it for the next one submitted. A
// queued report and a waiting URB therefore never exist together.
void MockUsbDevice::QueueReport(std::vector<uint8_t> bytes) {
  {
    std::lock_guard lock(mutex_);
    auto waiting = std::find_if(urbs_.begin(), urbs_.end(), [](const Urb& urb) {
      return !urb.done && urb.type == USBDEVFS_URB_TYPE_INTERRUPT;
    });
    if (waiting != urbs_.end() && !gone_) {
      Complete(*waiting, 0, std::move(bytes));
    } else {
      reports_.push_back(std::move(bytes));
    }
  }
  changed_.notify_all();
}

// True once the reader has reaped each finished interrupt URB, no report is left in the queue and
// at least kReaderRequests new requests wait; false if the bound passes first.
bool MockUsbDevice::WaitForReader(std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, bound, [this] {
    size_t waiting = 0;
    for (const Urb& urb : urbs_) {
      if (urb.type != USBDEVFS_URB_TYPE_INTERRUPT) continue;
      if (urb.done) return false;
      ++waiting;
    }
    return reports_.empty() && waiting >= kReaderRequests;
  });
}

bool MockUsbDevice::UrbsEmpty() const {
  std::lock_guard lock(mutex_);
  return urbs_.empty();
}

bool MockUsbDevice::WaitUntilClosed(std::chrono::milliseconds bound) {
  if (node_fd_ < 0) return true;
  return testing_support::WaitUntilClosed(fmt::format("/proc/self/fd/{}", node_fd_), bound,
                                          [this] { return OpenDescriptors() == 0 && UrbsEmpty(); });
}

int MockUsbDevice::OpenDescriptors() const {
  if (node_fd_ < 0) return 0;
  struct stat node {};
  if (fstat(node_fd_, &node) != 0) return 0;
  // With three descriptors found on the node, two belong to others.
  return testing_support::CountDescriptorsOf(node) - 1;  // the mock's own
}

// Ends the unfinished URBs with -ESHUTDOWN, which also makes the node writable, so a polling
// client wakes and reaps them. From then on requests other than reaping get ENODEV.
void MockUsbDevice::Disconnect() {
  {
    std::lock_guard lock(mutex_);
    gone_ = true;
    for (Urb& urb : urbs_) {
      if (!urb.done) Complete(urb, -ESHUTDOWN, {});
    }
  }
  changed_.notify_all();
}

std::vector<std::string> MockUsbDevice::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// Counts finished URBs too, until they are reaped.
size_t MockUsbDevice::UrbsInFlight() const {
  std::lock_guard lock(mutex_);
  return urbs_.size();
}

// A running total of accepted interrupt requests; reaping does not lower it.
size_t MockUsbDevice::InterruptRequestsSubmitted() const {
  std::lock_guard lock(mutex_);
  return interrupt_requests_;
}

size_t MockUsbDevice::ReportsQueued() const {
  std::lock_guard lock(mutex_);
  return reports_.size();
}

std::string MockUsbDevice::KernelDriver(int interface) const {
  std::lock_guard lock(mutex_);
  auto bound = drivers_.find(interface);
  return bound != drivers_.end() ? bound->second : std::string();
}

bool MockUsbDevice::IsClaimed(int interface) const {
  std::lock_guard lock(mutex_);
  return claims_.count(interface) != 0;
}

}  // namespace usb_mock
