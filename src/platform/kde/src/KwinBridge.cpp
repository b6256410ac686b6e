#include "KwinBridge.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "BridgeScript.h"
#include "KwinCalls.h"

namespace platform::kde {
namespace {

// Well within the 25 s a Qt call waits for its reply by default.
constexpr std::chrono::seconds kIdleAnswer{10};
// The largest report taken: a few hundred bytes a window.
constexpr size_t kLargestReport = 4 << 20;
// A script that no longer asks (stopped from KWin's side) leaves requests queued; the oldest go,
// since whoever asked for them has stopped waiting long ago.
constexpr size_t kMostQueued = 32;

KwinBridge& BridgeOf(void* userdata) {
  return *static_cast<KwinBridge*>(userdata);
}

std::chrono::steady_clock::duration UntilMonotonic(uint64_t usec) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t now_usec =
      static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
  return std::chrono::microseconds(usec > now_usec ? usec - now_usec : 0);
}

}  // namespace

std::unique_ptr<KwinBridge> KwinBridge::Open(const std::string& address,
                                             const std::string& kwin_name,
                                             std::function<void(const std::string&)> lost,
                                             std::string& error) {
  sd_bus* bus = ConnectSessionBus(address, error);
  if (bus == nullptr) return nullptr;
  std::unique_ptr<KwinBridge> bridge(new KwinBridge(bus, kwin_name, std::move(lost)));
  // Methods are marked unprivileged so that sd-bus's own check, which lets root in, gives way to
  // RefuseStrangers, which lets in only KWin.
  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Report", "s", "", OnReport, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("NextRequest", "", "s", OnNextRequest, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END};
  const char* unique = nullptr;
  int result = sd_bus_get_unique_name(bus, &unique);
  if (result >= 0) bridge->name_ = unique;
  if (result >= 0) {
    result = sd_bus_add_object_vtable(bus, &bridge->object_, kBridgePath, kBridgeInterface, kVtable,
                                      bridge.get());
  }
  if (result >= 0) {
    result = sd_bus_match_signal(bus, &bridge->owner_match_, "org.freedesktop.DBus",
                                 "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "NameOwnerChanged", OnOwnerChanged, bridge.get());
  }
  bridge->wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (result < 0 || bridge->wake_ < 0) {
    error = fmt::format("cannot serve the KWin script's reports ({})",
                        std::strerror(result < 0 ? -result : errno));
    return nullptr;
  }
  bridge->thread_ = std::thread([raw = bridge.get()] { raw->Serve(); });
  return bridge;
}

KwinBridge::KwinBridge(sd_bus* bus, std::string kwin_name,
                       std::function<void(const std::string&)> lost)
    : bus_(bus), kwin_name_(std::move(kwin_name)), lost_callback_(std::move(lost)) {}

KwinBridge::~KwinBridge() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
    thread_.join();
  }
  sd_bus_message_unref(pending_);
  sd_bus_slot_unref(owner_match_);
  sd_bus_slot_unref(object_);
  sd_bus_flush_close_unref(bus_);
  if (wake_ >= 0) close(wake_);
}

void KwinBridge::Ask(std::string request) {
  {
    std::lock_guard lock(mutex_);
    if (requests_.size() == kMostQueued) requests_.pop_front();
    requests_.push_back(std::move(request));
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

std::optional<WindowReport> KwinBridge::Latest() {
  std::lock_guard lock(mutex_);
  return latest_;
}

bool KwinBridge::Lost() {
  std::lock_guard lock(mutex_);
  return lost_;
}

bool KwinBridge::WaitUntil(std::chrono::milliseconds limit,
                           const std::function<bool(const WindowReport&)>& done) {
  std::unique_lock lock(mutex_);
  const bool came =
      changed_.wait_for(lock, limit, [&] { return lost_ || (latest_ && done(*latest_)); });
  return came && latest_ && done(*latest_);
}

void KwinBridge::MarkLost(const std::string& why) {
  {
    std::lock_guard lock(mutex_);
    if (lost_) return;
    lost_ = true;
  }
  changed_.notify_all();
  if (lost_callback_) lost_callback_(why);
}

int KwinBridge::RefuseStrangers(sd_bus_message* call, sd_bus_error* error) {
  const char* sender = sd_bus_message_get_sender(call);
  if (sender != nullptr && kwin_name_ == sender) return 0;
  return sd_bus_error_setf(error, SD_BUS_ERROR_ACCESS_DENIED, "only KWin (%s) reports windows here",
                           kwin_name_.c_str());
}

int KwinBridge::OnReport(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  KwinBridge& bridge = BridgeOf(userdata);
  if (const int refused = bridge.RefuseStrangers(call, error); refused < 0) return refused;
  const char* text = nullptr;
  if (const int result = sd_bus_message_read(call, "s", &text); result < 0) return result;
  std::optional<WindowReport> report;
  if (std::strlen(text) <= kLargestReport) report = ParseWindowReport(text);
  if (!report) return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "not a window report");
  {
    std::lock_guard lock(bridge.mutex_);
    bridge.latest_ = std::move(report);
  }
  bridge.changed_.notify_all();
  return sd_bus_reply_method_return(call, "");
}

int KwinBridge::OnNextRequest(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  KwinBridge& bridge = BridgeOf(userdata);
  if (const int refused = bridge.RefuseStrangers(call, error); refused < 0) return refused;
  // A script asks again only after its last answer; one left unanswered is the script's old
  // run's, which nothing waits for.
  sd_bus_message_unref(bridge.pending_);
  bridge.pending_ = sd_bus_message_ref(call);
  bridge.pending_since_ = std::chrono::steady_clock::now();
  bridge.AnswerPending(false);
  return 1;
}

int KwinBridge::OnOwnerChanged(sd_bus_message* signal, void* userdata, sd_bus_error*) {
  const char* name = nullptr;
  const char* old_owner = nullptr;
  const char* new_owner = nullptr;
  if (sd_bus_message_read(signal, "sss", &name, &old_owner, &new_owner) < 0) return 0;
  KwinBridge& bridge = BridgeOf(userdata);
  if (std::strcmp(name, "org.kde.KWin") == 0 && bridge.kwin_name_ != new_owner) {
    bridge.MarkLost("KWin left the session bus");
  }
  return 0;
}

void KwinBridge::AnswerPending(bool idle_too) {
  if (pending_ == nullptr) return;
  std::string request;
  {
    std::lock_guard lock(mutex_);
    if (!requests_.empty()) {
      request = std::move(requests_.front());
      requests_.pop_front();
    }
  }
  if (request.empty() && !idle_too) return;
  if (request.empty()) request = "idle";
  sd_bus_reply_method_return(pending_, "s", request.c_str());
  pending_ = sd_bus_message_unref(pending_);
}

void KwinBridge::Serve() {
  for (;;) {
    int processed = 0;
    while ((processed = sd_bus_process(bus_, nullptr)) > 0) {
    }
    if (processed < 0) {
      MarkLost(fmt::format("the session bus connection broke ({})", std::strerror(-processed)));
      return;
    }
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    AnswerPending(pending_ != nullptr &&
                  std::chrono::steady_clock::now() - pending_since_ >= kIdleAnswer);
    sd_bus_flush(bus_);

    std::chrono::steady_clock::duration wait = std::chrono::hours(1);
    uint64_t bus_timeout = 0;
    if (sd_bus_get_timeout(bus_, &bus_timeout) >= 0 && bus_timeout != UINT64_MAX) {
      wait = std::min(wait, UntilMonotonic(bus_timeout));
    }
    if (pending_ != nullptr) {
      wait = std::min(wait, pending_since_ + kIdleAnswer - std::chrono::steady_clock::now());
    }
    const auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(
        std::max(wait, std::chrono::steady_clock::duration::zero()));
    pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                     {wake_, POLLIN, 0}};
    poll(fds, 2, static_cast<int>(wait_ms.count()));
    if (fds[1].revents & POLLIN) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(wake_, &count, sizeof count);
    }
  }
}

}  // namespace platform::kde
