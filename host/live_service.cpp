/*
 * Offers the state of a live run on the D-Bus session bus from a thread of its own. Started
 * launches that thread, which connects, claims the name and loops until Stopping or a bus failure
 * ends it. Other threads never send signals themselves: they leave button changes in the watch's
 * queue, or a new settings view under state_mutex_, and wake the loop. Publish then compares with
 * what was last announced and emits the differences.
 */
#include "live_service.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <fmt/format.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include "live_service_bus.h"
#include "notes.h"
#include "platform/SessionBus.h"

namespace {

// A bus that does not answer holds up no more than this: the run's end waits for the thread.
constexpr std::chrono::seconds kCallTimeout{3};

// How long poll may wait for what sd-bus waits on; -1: nothing but the descriptors.
int PollTimeout(sd_bus* bus) {
  // sd-bus gives an absolute CLOCK_MONOTONIC time in microseconds, while poll wants a duration in
  // milliseconds, hence the conversion below.
  uint64_t until = 0;
  if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t now_us = static_cast<uint64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  if (until <= now_us) return 0;
  // Rounded up, so that poll does not return just before the deadline and spin: 1500 microseconds
  // left become 2 ms. The cap of 60000 ms keeps the value within an int; waking early merely costs
  // one more pass of the loop.
  return static_cast<int>(std::min<uint64_t>((until - now_us + 999) / 1000, 60 * 1000));
}

}  // namespace

// file_ is built from settings_, as the parameter has been moved from by then. Members are
// initialized in declaration order, so settings_ must stay declared before file_.
LiveService::LiveService(ButtonWatch& watch, LiveServiceSettings settings)
    : watch_(watch), settings_(std::move(settings)), file_(settings_.boot) {}

LiveService::~LiveService() {
  Stopping();
}

void LiveService::Started() {
  // A thread that ended by itself, say for want of a bus, stays joinable, so a new one starts only
  // after Stopping has joined it.
  if (thread_.joinable()) return;
  stopping_.store(false);
  thread_ = std::thread([this] { Serve(); });
}

void LiveService::Stopping() {
  if (!thread_.joinable()) return;
  // Set before the wake-up: the other way round, the loop could take the wake-up, still see false
  // and go back to waiting in poll, leaving the join stuck.
  stopping_.store(true);
  watch_.Presses().Wake();
  thread_.join();
}

void LiveService::SettingsRead(bool reread) {
  // The run's lifecycle lock keeps reads apart, so the view read here is still the last one when
  // it is stored.
  std::optional<SettingsView> previous;
  {
    std::lock_guard lock(state_mutex_);
    previous = read_;
  }
  // The file is read without state_mutex_, so Settings() is not held up by it. The previous view
  // is passed on a re-read only; a load starts afresh.
  SettingsView view = ReadView(file_, reread && previous ? &*previous : nullptr);
  watch_.SetCodes(CodesOf(view));
  {
    std::lock_guard lock(state_mutex_);
    read_ = std::move(view);
  }
  // Raised after the view is stored: if it came first, Publish could clear it, compare the old
  // view and never announce the new one.
  settings_changed_.store(true);
  watch_.Presses().Wake();
}

SettingsView LiveService::Settings() const {
  std::lock_guard lock(state_mutex_);
  return read_ ? *read_ : SettingsView{};
}

bool LiveService::Reload(std::string& error) {
  if (settings_.reread()) return true;
  error = "no device is loaded: the settings file is read when live mode loads the add-on";
  return false;
}

bool LiveService::Apply(std::string_view text, std::string& error) {
  // The file is replaced before the re-read that is to find it, so a failure in Reload returns
  // false with the new text already in place.
  if (!file_.Replace(text, error)) return false;
  return Reload(error);
}

sd_bus* LiveService::Connect(std::string& error) const {
  std::string where;
  if (settings_.address) {
    where = *settings_.address;
  } else {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if ((address == nullptr || *address == '\0') && (runtime == nullptr || *runtime == '\0')) {
      error = "no session bus (neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set)";
      return nullptr;
    }
    where = address != nullptr && *address != '\0' ? address : std::string(runtime) + "/bus";
  }
  int result = 0;
  sd_bus* bus = platform::OpenSessionBus(settings_.address.value_or(""), result);
  if (bus != nullptr) {
    result = sd_bus_set_method_call_timeout(
        bus, std::chrono::duration_cast<std::chrono::microseconds>(kCallTimeout).count());
  }
  // Covers both a failed connection and a timeout that could not be set; sd_bus_unref accepts
  // null.
  if (result < 0) {
    sd_bus_unref(bus);
    error = fmt::format("cannot reach the session bus at {} ({})", where, std::strerror(-result));
    return nullptr;
  }
  return bus;
}

void LiveService::Serve() {
  std::string error;
  sd_bus* bus = Connect(error);
  if (bus == nullptr) {
    notes::Note(
        fmt::format("{}: the live service {} is not offered (it is there when input_server "
                    "live runs in the desktop session)",
                    error, live_bus::kName));
    return;
  }
  sd_bus_slot* object = nullptr;
  int result = live_bus::AddObject(bus, *this, &object);
  // Before the name is there, so that a client that sees it can count on the signals.
  watch_.SetListening(true);
  // Without the object the name is not asked for, and the error falls through to the messages
  // below. Flags of 0 neither queue for a taken name nor replace its owner, so that case comes
  // back as -EEXIST.
  if (result >= 0) result = sd_bus_request_name(bus, live_bus::kName, 0);
  if (result == -EEXIST) {
    notes::Note(fmt::format(
        "another program has {} on the session bus (another input_server live?): this one "
        "offers no live service",
        live_bus::kName));
  } else if (result < 0) {
    notes::Note(fmt::format("cannot offer the live service {} on the session bus: {}",
                            live_bus::kName, std::strerror(-result)));
  } else {
    notes::Detail(fmt::format("live service {} on the session bus", live_bus::kName));
    if (!Loop(bus)) notes::Note("the session bus went away: the live service has ended");
  }
  watch_.SetListening(false);
  sd_bus_slot_unref(object);
  sd_bus_flush_close_unref(bus);
}

bool LiveService::Loop(sd_bus* bus) {
  // What a client that looks now sees; only what changes after is announced.
  published_settings_ = Settings();
  published_mice_ = watch_.Mice();
  const int queue = watch_.Presses().Fd();
  for (;;) {
    int result;
    do {
      // Repeated until nothing is left, because messages sd-bus has already read into its own
      // buffer would not make the socket readable for poll.
      result = sd_bus_process(bus, nullptr);
    } while (result > 0);
    if (result < 0) return false;
    Publish(bus);
    // Only now: Publish has taken the wake-up that Stopping sent, if it came before.
    if (stopping_.load()) return true;
    // Writing what Publish queued is sd_bus_process's, once poll says the socket takes it.
    result = sd_bus_get_events(bus);
    if (result < 0) return false;
    pollfd descriptors[] = {{sd_bus_get_fd(bus), static_cast<short>(result), 0},
                            {queue, POLLIN, 0}};
    // Which descriptor woke poll is not looked at: every pass serves both the bus and the queue.
    // An interrupting signal just causes another pass.
    if (poll(descriptors, std::size(descriptors), PollTimeout(bus)) < 0 && errno != EINTR) {
      return false;
    }
  }
}

void LiveService::Publish(sd_bus* bus) {
  uint64_t dropped = 0;
  presses_.clear();
  watch_.Presses().Take(presses_, dropped);
  for (const ButtonTransition& press : presses_) live_bus::EmitButtonChanged(bus, press);
  if (dropped > 0) {
    notes::Detail(fmt::format("the live service fell behind: {} button change{} not signalled",
                              dropped, dropped == 1 ? "" : "s"));
  }
  bool mice_changed = false;
  if (watch_.TakeMiceChanged()) {
    std::vector<WatchedMouse> mice = watch_.Mice();
    // Compared by content, so a list that changed and changed back between two passes is not
    // announced.
    mice_changed = mice != published_mice_;
    published_mice_ = std::move(mice);
  }
  bool buttons_changed = false;
  bool warnings_changed = false;
  // Cleared before the view is fetched, so a read that finishes in between raises it again and
  // gets a pass of its own.
  if (settings_changed_.exchange(false)) {
    SettingsView settings = Settings();
    buttons_changed = !published_settings_ || settings.buttons != published_settings_->buttons;
    warnings_changed = !published_settings_ || settings.warnings != published_settings_->warnings;
    published_settings_ = std::move(settings);
  }
  live_bus::EmitPropertiesChanged(bus, mice_changed, buttons_changed, warnings_changed);
}
