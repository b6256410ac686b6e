/*
 * Makes mice out of pipes, plugs them into a started device one at a time and times how long each
 * takes to be pulled out. HotplugPipes poses as the bus and CountingObserver tells when a mouse's
 * event has come through. Both are installed before the device starts, because Plug() can report a
 * mouse only through the listener that Watch() was given. A round plugs, writes one frame, waits
 * for its event and then times the unplugging alone.
 */
#include "evdev/RemovalRun.h"

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "evdev/PipeSource.h"
#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "platform/control/Backends.h"
#include "platform/control/Observer.h"
#include "platform/usb/evdev/EvdevDevice.h"
#include "support/BenchPlatform.h"
#include "support/MotionTag.h"
#include "support/ProcessStats.h"

namespace bench {
namespace {

// Bounds the waits here, so that a lost event or a stuck reader ends the run with an exception
// instead of hanging it.
constexpr std::chrono::seconds kWait{5};

// A bus of pipe mice that come and go on the harness's word.
class HotplugPipes final : public platform::usb::Backend {
 public:
  std::vector<std::unique_ptr<platform::usb::BackendDevice>> Watch(
      platform::usb::BusListener* listener) override {
    // The bus starts empty, so the listener kept here is the one way a mouse can be announced.
    listener_ = listener;
    return {};
  }
  void Unwatch(platform::usb::BusListener*) override { listener_ = nullptr; }

  // Returns the write end of the new mouse's pipe.
  int Plug(const std::string& name) {
    int ends[2];
    // Non-blocking on the write end too, so that a full pipe fails the write instead of stalling
    // the run.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make a pipe");
    platform::usb::EvdevNode node{name, name, "benchmark mouse", 0x045E, 0x0040};
    // The read end now belongs to the PipeSource, which closes it when destroyed; the caller is
    // left with the write end to close.
    listener_->DeviceArrived(std::make_unique<platform::usb::EvdevDevice>(
        node, std::make_unique<PipeSource>(ends[0]), platform::usb::EvdevOptions{}));
    if (!listener_->WaitUntilDelivered(kWait)) throw std::runtime_error("a plug timed out");
    return ends[1];
  }
  // The node hangs up and the removal is reported, as on a real system; false on a time-out.
  bool Unplug(const std::string& name, int write_fd) {
    // Closing comes first: with no writer left, poll() wakes the reader and PipeSource::Next()
    // returns -ENODEV at end of file.
    close(write_fd);
    listener_->DeviceLeft(name);
    return listener_->WaitUntilDelivered(kWait);
  }

 private:
  platform::usb::BusListener* listener_ = nullptr;
};

class CountingObserver final : public platform::Observer {
 public:
  status_t MessageEnqueued(std::unique_ptr<BMessage>) override {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
    return B_OK;
  }
  bool WaitFor(uint64 count) {
    std::unique_lock lock(mutex_);
    // The count is tested before the first sleep, so an event that came before this call is not
    // missed.
    return changed_.wait_for(lock, kWait, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64 count_ = 0;
};

void WriteMotion(int fd) {
  std::array<input_event, 2> frame{};
  frame[0].type = EV_REL;
  frame[0].code = REL_X;
  frame[0].value = 1;
  frame[1].type = EV_SYN;
  frame[1].code = SYN_REPORT;
  if (write(fd, frame.data(), sizeof frame) != static_cast<ssize_t>(sizeof frame)) {
    throw std::runtime_error("a frame did not fit its pipe");
  }
}

}  // namespace

std::vector<int64> TimeRemovals(int removals) {
  BenchPlatform platform(kIdentitySpeed);
  HotplugPipes pipes;
  CountingObserver observer;
  platform::usb::SetBackend(&pipes);
  platform::SetObserver(&observer);
  auto device = std::make_unique<IntelliMouseUSBInputDevice>();
  device->Start(nullptr, nullptr);
  std::vector<int64> times;
  for (int round = 0; round < removals; ++round) {
    const std::string name = "pipe/" + std::to_string(round);
    const int fd = pipes.Plug(name);
    // Once its first event is in, the reader has gone back to waiting in poll().
    WriteMotion(fd);
    // The count runs on over the rounds: round 0 waits for 1 event, round 4 for 5.
    if (!observer.WaitFor(static_cast<uint64>(round) + 1)) throw std::runtime_error("no event");
    const int64 start = MonotonicNanos();
    if (!pipes.Unplug(name, fd)) throw std::runtime_error("a removal timed out");
    times.push_back(MonotonicNanos() - start);
  }
  device->Stop(nullptr, nullptr);
  device.reset();
  // The observer and the pipes are locals, so both are uninstalled before the return destroys
  // them, and after the device that used them is gone.
  platform::SetObserver(nullptr);
  platform::usb::SetBackend(&platform.Bus());
  return times;
}

}  // namespace bench
