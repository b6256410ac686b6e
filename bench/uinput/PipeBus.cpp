/*
 * Builds one pipe per mouse and hands out a device for each that answers interrupt transfers with
 * the bytes the feeder wrote there. The bus owns both ends of the pipes and closes them, while a
 * device borrows its read end and owns just the eventfd that wakes it, so the bus must outlive the
 * devices in use. A transfer blocks until a report or a cancellation comes, and a cancelled device
 * stays cancelled.
 */
#include "uinput/PipeBus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace bench {

namespace {

using namespace platform::usb;

constexpr uint8 kEndpoint = 0x81;

class PipeMouse final : public BackendDevice {
 public:
  PipeMouse(std::string name, int reports) : name_(std::move(name)), reports_(reports) {
    descriptor_.vendor_id = 0x045E;
    descriptor_.product_id = 0x0040;
    InterfaceDescriptor interface;
    interface.interface_class = 3;  // HID
    interface.endpoints.push_back({kEndpoint, kTransferTypeInterrupt, 4});
    descriptor_.configurations.push_back({1, {interface}});
    canceled_fd_ = eventfd(0, EFD_CLOEXEC);
    if (canceled_fd_ < 0) throw std::runtime_error("eventfd failed");
  }
  ~PipeMouse() override { close(canceled_fd_); }

  const std::string& Name() const override { return name_; }
  const DeviceDescriptor& Descriptor() const override { return descriptor_; }
  status_t Open() override { return B_OK; }
  status_t SetConfiguration(uint32) override { return B_OK; }
  status_t ControlTransfer(uint8, uint8, uint16, uint16, uint16, void*) override { return B_OK; }

  status_t InterruptTransfer(uint8, void* data, uint32 length, uint32* actual_length) override {
    pollfd fds[] = {{reports_, POLLIN, 0}, {canceled_fd_, POLLIN, 0}};
    for (;;) {
      if (canceled_.load()) return B_CANCELED;
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return B_ERROR;
      // Checked again after the wait, so that a cancellation wins over a report that is ready at
      // the same moment.
      if (canceled_.load()) return B_CANCELED;
      if ((fds[0].revents & POLLIN) == 0) continue;
      // A pipe keeps no boundaries between reports: with a length of 4 this takes exactly one
      // 4-byte report, however many are queued.
      const ssize_t count = read(reports_, data, length);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return B_ERROR;
      *actual_length = static_cast<uint32>(count);
      return B_OK;
    }
  }

  void CancelTransfers(uint8) override {
    // Set before the wake-up, so that the woken transfer finds it. Nothing clears the flag, so
    // later transfers return B_CANCELED before they poll.
    canceled_.store(true);
    const uint64_t one = 1;
    // Only wakes the waiting poll; the flag is what ends the transfers.
    [[maybe_unused]] const ssize_t written = write(canceled_fd_, &one, sizeof one);
  }

 private:
  std::string name_;
  DeviceDescriptor descriptor_;
  int reports_;
  int canceled_fd_;
  std::atomic<bool> canceled_{false};
};

}  // namespace

PipeBus::PipeBus(int mice) {
  for (int i = 0; i < mice; ++i) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    pipes_.push_back({fds[0], fds[1]});
  }
}

PipeBus::~PipeBus() {
  for (const Pipe& pipe : pipes_) {
    close(pipe.read_end);
    close(pipe.write_end);
  }
}

std::vector<std::unique_ptr<BackendDevice>> PipeBus::Watch(BusListener*) {
  std::vector<std::unique_ptr<BackendDevice>> devices;
  for (size_t i = 0; i < pipes_.size(); ++i) {
    devices.push_back(
        std::make_unique<PipeMouse>("pipe-mouse-" + std::to_string(i), pipes_[i].read_end));
  }
  return devices;
}

}  // namespace bench
