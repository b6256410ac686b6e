/*
 * Measures how long the add-on takes to deliver a motion when its mice are pipes. The constructor
 * makes one pipe for each line, installs a backend that offers them as mice and starts the device.
 * Send stamps the due time and writes a frame; StampingObserver finds the line and sequence in the
 * message's tag and stamps the arrival in the same trace. Drain waits until the received counts
 * catch up with the sent ones.
 */
#include "evdev/EvdevTarget.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <stdexcept>
#include <string>

#include "evdev/PipeSource.h"
#include "platform/control/Backends.h"
#include "platform/usb/evdev/EvdevDevice.h"
#include "support/MotionFrame.h"
#include "support/MotionTag.h"

namespace bench {

// Offers the pipe mice once, as a bus with nothing coming or going.
class EvdevTarget::PipeBackend final : public platform::usb::Backend {
 public:
  explicit PipeBackend(std::vector<std::unique_ptr<platform::usb::BackendDevice>> devices)
      : devices_(std::move(devices)) {}
  std::vector<std::unique_ptr<platform::usb::BackendDevice>> Watch(
      platform::usb::BusListener*) override {
    // Moves the devices out, so the caller owns them and a later call returns an empty list.
    return std::move(devices_);
  }
  void Unwatch(platform::usb::BusListener*) override {}

 private:
  std::vector<std::unique_ptr<platform::usb::BackendDevice>> devices_;
};

status_t EvdevTarget::StampingObserver::MessageEnqueued(std::unique_ptr<BMessage> message) {
  // Taken before the tag is read, so that this work does not count as latency.
  const int64 now = MonotonicNanos();
  const std::optional<MotionTag> tag = ReadMotionTag(*message);
  if (!tag || tag->mouse >= static_cast<int>(traces_.size())) {
    unexpected.fetch_add(1);
    return B_OK;
  }
  traces_[tag->mouse]->StampReceived(tag->sequence, now);
  { std::lock_guard lock(mutex_); }
  // Taking the mutex just before this closes a gap: a waiter either has yet to check and sees the
  // new stamp, or already waits and is woken. Otherwise the wake could fall between its check and
  // its wait.
  arrived_.notify_all();
  return B_OK;
}

bool EvdevTarget::StampingObserver::WaitForAll(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, wait, [this] {
    for (const auto& trace : traces_) {
      if (trace->ReceivedCount() < trace->SentCount()) return false;
    }
    return true;
  });
}

EvdevTarget::EvdevTarget(int lines, size_t capacity)
    : LatencyTarget(lines, capacity), platform_(kIdentitySpeed), observer_(traces_) {
  if (lines > kMaxTaggedMice) throw std::invalid_argument("too many mice to tag");
  std::vector<std::unique_ptr<platform::usb::BackendDevice>> devices;
  for (int line = 0; line < lines; ++line) {
    int ends[2];
    // Non-blocking, so a full pipe makes Send throw instead of holding up the sender and spoiling
    // its schedule.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make a pipe");
    write_fds_.push_back(ends[1]);
    platform::usb::EvdevNode node;
    node.name = "pipe/" + std::to_string(line);
    node.path = node.name;
    node.label = "benchmark mouse";
    node.vendor_id = 0x045E;
    node.product_id = 0x0040;
    devices.push_back(std::make_unique<platform::usb::EvdevDevice>(
        node, std::make_unique<PipeSource>(ends[0]), platform::usb::EvdevOptions{}));
  }
  backend_ = std::make_unique<PipeBackend>(std::move(devices));
  // Backend and observer must be in place before Start, which sets the readers going.
  platform::usb::SetBackend(backend_.get());
  platform::SetObserver(&observer_);
  device_ = std::make_unique<IntelliMouseUSBInputDevice>();
  device_->Start(nullptr, nullptr);
  if (!WaitForTasksNamed(kReaderThreadName, static_cast<size_t>(lines), std::chrono::seconds(10))) {
    throw std::runtime_error("the readers did not start");
  }
}

EvdevTarget::~EvdevTarget() {
  // The device goes first, while its observer and backend are still installed. The write ends
  // close last, since closing one would wake a reader's poll() with a hang-up.
  device_->Stop(nullptr, nullptr);
  device_.reset();
  platform::SetObserver(nullptr);
  platform::usb::SetBackend(&platform_.Bus());
  for (int fd : write_fds_) close(fd);
}

void EvdevTarget::Send(int line, uint64 sequence, int64 due_nanos) {
  const std::vector<uint8> report = TaggedReport(line, sequence);
  const std::array<input_event, 3> frame =
      MotionFrame(static_cast<int8>(report[1]), static_cast<int8>(report[2]));
  // Stamped before the write, because the reader may receive the frame before write returns.
  traces_[line]->StampDue(due_nanos);
  if (write(write_fds_[line], frame.data(), sizeof frame) != static_cast<ssize_t>(sizeof frame)) {
    throw std::runtime_error("a frame did not fit its pipe");
  }
}

bool EvdevTarget::Drain() {
  return observer_.WaitForAll(std::chrono::seconds(10));
}

std::vector<TaskStats> EvdevTarget::Consumers() const {
  return TasksNamed(kReaderThreadName);
}

}  // namespace bench
