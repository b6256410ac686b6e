#include "platform/usb/evdev/EvdevBackend.h"

#include <libudev.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "UdevMice.h"

namespace platform::usb {

// The thread that hears of input devices coming and going, from udev's monitor. It waits in poll()
// on the monitor and on an eventfd that ends it, so an idle system never wakes it.
class EvdevBackend::Monitor {
 public:
  // Null when udev's monitor cannot be had; then nothing is heard of hot-plugging.
  static std::unique_ptr<Monitor> Open(udev* context, const Options& options);
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  // Events received from now on go to `listener`, on the monitor's thread, until the monitor is
  // destroyed.
  void Start(BusListener* listener);

 private:
  Monitor(udev_monitor* monitor, int stop_fd, const Options& options)
      : monitor_(monitor), stop_fd_(stop_fd), options_(options) {}
  void Loop(BusListener* listener);
  void Handle(udev_device* device, BusListener* listener);

  udev_monitor* const monitor_;
  const int stop_fd_;
  const Options& options_;
  std::thread thread_;
};

std::unique_ptr<EvdevBackend::Monitor> EvdevBackend::Monitor::Open(udev* context,
                                                                   const Options& options) {
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (monitor == nullptr) return nullptr;
  const int stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_fd < 0 ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor, "input", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    if (stop_fd >= 0) close(stop_fd);
    udev_monitor_unref(monitor);
    return nullptr;
  }
  return std::unique_ptr<Monitor>(new Monitor(monitor, stop_fd, options));
}

EvdevBackend::Monitor::~Monitor() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stop_fd_, &one, sizeof one);
    thread_.join();
  }
  close(stop_fd_);
  udev_monitor_unref(monitor_);
}

void EvdevBackend::Monitor::Start(BusListener* listener) {
  thread_ = std::thread([this, listener] { Loop(listener); });
}

void EvdevBackend::Monitor::Loop(BusListener* listener) {
  pthread_setname_np(pthread_self(), "input monitor");
  pollfd watched[] = {{stop_fd_, POLLIN, 0}, {udev_monitor_get_fd(monitor_), POLLIN, 0}};
  for (;;) {
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[0].revents != 0) return;
    if ((watched[1].revents & (POLLHUP | POLLNVAL)) != 0) return;
    // POLLERR is the socket's queue having overflowed (ENOBUFS) in a burst of uevents: the events
    // lost are lost, and the next receive clears the error, so the monitor goes on. Every event
    // queued is taken, so the next poll waits.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      Handle(device, listener);
      udev_device_unref(device);
    }
  }
}

// The listener only queues, so nothing here waits for the roster.
void EvdevBackend::Monitor::Handle(udev_device* device, BusListener* listener) {
  const char* action = udev_device_get_action(device);
  if (action == nullptr) return;
  if (std::strcmp(action, "add") == 0) {
    if (std::optional<EvdevNode> node = MouseNode(device)) {
      listener->DeviceArrived(std::make_unique<EvdevDevice>(std::move(*node), options_));
    }
  } else if (std::strcmp(action, "remove") == 0) {
    // What a node was is not asked again on its way out: any event node's removal is reported,
    // and the kit passes over the ones it does not know.
    if (std::optional<std::string> name = EventNodeName(device)) listener->DeviceLeft(*name);
  }
}

EvdevBackend::EvdevBackend(Options options) : options_(std::move(options)), udev_(udev_new()) {
  if (udev_ == nullptr) {
    init_error_ = std::string("libudev cannot start: ") + std::strerror(errno);
  }
}

EvdevBackend::~EvdevBackend() {
  {
    std::lock_guard lock(watch_mutex_);
    monitor_.reset();
    listener_ = nullptr;
  }
  if (udev_ != nullptr) udev_unref(udev_);
}

std::vector<std::unique_ptr<BackendDevice>> EvdevBackend::Watch(BusListener* listener) {
  std::lock_guard lock(watch_mutex_);
  std::vector<std::unique_ptr<BackendDevice>> present;
  if (udev_ == nullptr) return present;
  monitor_.reset();
  listener_ = listener;
  // The monitor listens before the devices are listed: a mouse that arrives in between is
  // reported twice, which the kit expects, rather than not at all.
  monitor_ = Monitor::Open(udev_, options_);
  if (!monitor_ && options_.complain) {
    options_.complain(
        "cannot watch for mice plugged in later (no udev monitor): only the mice "
        "present now are read");
  }
  for (EvdevNode& node : PresentMice(udev_)) {
    present.push_back(std::make_unique<EvdevDevice>(std::move(node), options_));
  }
  if (monitor_) monitor_->Start(listener);
  return present;
}

void EvdevBackend::Unwatch(BusListener* listener) {
  std::lock_guard lock(watch_mutex_);
  if (listener_ != listener) return;
  monitor_.reset();  // joins the monitor's thread
  listener_ = nullptr;
}

}  // namespace platform::usb
