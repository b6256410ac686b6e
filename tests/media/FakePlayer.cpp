/*
 * Serves a media player's D-Bus interface to tests, which then see what a client asked of it. The
 * constructor connects, registers the object, takes the bus name and only then starts a thread
 * that handles the connection's traffic. The handlers on that thread answer from the player's
 * status and volume and record each command; a test waits for those records through a mutex and a
 * condition variable. A second player takes a name and answers nothing.
 */
#include "FakePlayer.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace media_testing {

// What sd-bus calls on the serving thread.
struct FakePlayerHandlers {
  static int Method(sd_bus_message* message, void* self, sd_bus_error*) {
    // Recorded before the reply goes out, so a caller that has its answer can count on the event
    // being in the list.
    static_cast<FakePlayer*>(self)->Record(sd_bus_message_get_member(message));
    return sd_bus_reply_method_return(message, "");
  }
  static int Status(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                    void* self, sd_bus_error*) {
    return sd_bus_message_append(reply, "s", static_cast<FakePlayer*>(self)->status_.c_str());
  }
  static int Volume(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                    void* self, sd_bus_error*) {
    return sd_bus_message_append(reply, "d", static_cast<FakePlayer*>(self)->volume_);
  }
  static int VolumeText(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                        void*, sd_bus_error*) {
    return sd_bus_message_append(reply, "s", "loud");
  }
  static int SetVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* value,
                       void* self, sd_bus_error*) {
    FakePlayer* player = static_cast<FakePlayer*>(self);
    double volume = 0;
    const int result = sd_bus_message_read(value, "d", &volume);
    // A value that is not a double leaves the volume as it was and records nothing; sd-bus gets
    // the negative errno.
    if (result < 0) return result;
    player->volume_ = volume;
    // Three decimals make the event comparable as text: 0.5 is recorded as "Volume 0.500".
    char text[32];
    std::snprintf(text, sizeof text, "Volume %.3f", volume);
    player->Record(text);
    return 1;
  }
};

namespace {

// The methods share one handler, which tells them apart by the message's member name.
const sd_bus_vtable kPlayerInterface[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", FakePlayerHandlers::Method, 0),
    SD_BUS_METHOD("Previous", "", "", FakePlayerHandlers::Method, 0),
    SD_BUS_METHOD("Stop", "", "", FakePlayerHandlers::Method, 0),
    SD_BUS_METHOD("Play", "", "", FakePlayerHandlers::Method, 0),
    SD_BUS_METHOD("Pause", "", "", FakePlayerHandlers::Method, 0),
    SD_BUS_METHOD("PlayPause", "", "", FakePlayerHandlers::Method, 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", FakePlayerHandlers::Status, 0, 0),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", FakePlayerHandlers::Volume,
                             FakePlayerHandlers::SetVolume, 0, 0),
    SD_BUS_VTABLE_END,
};

// The same with a Volume that is a string.
const sd_bus_vtable kTextVolumeInterface[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", FakePlayerHandlers::Method, 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", FakePlayerHandlers::Status, 0, 0),
    SD_BUS_PROPERTY("Volume", "s", FakePlayerHandlers::VolumeText, 0, 0),
    SD_BUS_VTABLE_END,
};

// sd-bus's wake-up time (CLOCK_MONOTONIC, microseconds) as a poll timeout.
int PollTimeout(uint64_t wake) {
  // UINT64_MAX means sd-bus has no timer pending, and -1 lets poll wait without limit.
  if (wake == UINT64_MAX) return -1;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t now_us = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
  // Rounded up to whole milliseconds: 1500 microseconds left give 2. Rounded down, the last
  // fraction would give 0 and the loop would spin until the time came.
  return wake <= now_us ? 0 : int((wake - now_us + 999) / 1000);
}

// A client connection to the bus at `address`; a negative errno when there is none.
int Connect(const std::string& address, sd_bus** bus) {
  // Each step runs only if the one before succeeded. After a late failure the connection object
  // exists all the same, and the caller has to release it.
  int result = sd_bus_new(bus);
  if (result >= 0) result = sd_bus_set_address(*bus, address.c_str());
  if (result >= 0) result = sd_bus_set_bus_client(*bus, 1);
  if (result >= 0) result = sd_bus_start(*bus);
  return result;
}

}  // namespace

FakePlayer::FakePlayer(const std::string& address, std::string bus_name, std::string status,
                       double volume, VolumeType volume_type)
    : bus_name_(std::move(bus_name)), status_(std::move(status)), volume_(volume) {
  int result = Connect(address, &bus_);
  if (result >= 0) {
    result = sd_bus_add_object_vtable(
        bus_, &slot_, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player",
        volume_type == VolumeType::kDouble ? kPlayerInterface : kTextVolumeInterface, this);
  }
  // The name comes after the object, so a client that sees the name finds the interface behind it.
  if (result >= 0) result = sd_bus_request_name(bus_, bus_name_.c_str(), 0);
  if (result >= 0) {
    stop_fd_ = eventfd(0, EFD_CLOEXEC);
    if (stop_fd_ < 0) result = -errno;
  }
  if (result < 0) {
    ADD_FAILURE() << "the player " << bus_name_ << " could not start: " << std::strerror(-result);
    return;
  }
  // From here until the join the connection belongs to the serving thread, as sd-bus connections
  // are not to be used from two threads at once.
  server_ = std::thread([this] { Serve(); });
}

FakePlayer::~FakePlayer() {
  if (server_.joinable()) {
    const uint64_t one = 1;
    // The eventfd keeps its count, so the stop is seen even if the thread is not yet in poll.
    EXPECT_EQ(write(stop_fd_, &one, sizeof one), ssize_t(sizeof one));
    server_.join();
  }
  if (stop_fd_ >= 0) close(stop_fd_);
  sd_bus_slot_unref(slot_);
  sd_bus_flush_close_unref(bus_);
}

void FakePlayer::Serve() {
  for (;;) {
    const int processed = sd_bus_process(bus_, nullptr);
    if (processed < 0) return;
    // More messages may already be queued inside sd-bus, where the descriptor no longer signals
    // them; polling now could leave them waiting.
    if (processed > 0) continue;
    uint64_t wake = UINT64_MAX;
    sd_bus_get_timeout(bus_, &wake);
    pollfd ready[2] = {{sd_bus_get_fd(bus_), short(sd_bus_get_events(bus_)), 0},
                       {stop_fd_, POLLIN, 0}};
    // After EINTR both revents are still 0, so the loop simply goes round again.
    if (poll(ready, 2, PollTimeout(wake)) < 0 && errno != EINTR) return;
    if (ready[1].revents != 0) return;
  }
}

void FakePlayer::Record(std::string event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
  changed_.notify_all();
}

// Events are never removed, so `count` is the total since the start: after two commands, wait for
// the third with 3. When the limit passes, whatever has arrived is returned.
std::vector<std::string> FakePlayer::Events(size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [&] { return events_.size() >= count; });
  return events_;
}

// Nothing processes the connection once the name is taken, so a method call to this player stays
// unanswered until the caller gives up or the player is destroyed.
SilentPlayer::SilentPlayer(const std::string& address, const std::string& bus_name) {
  int result = Connect(address, &bus_);
  if (result >= 0) result = sd_bus_request_name(bus_, bus_name.c_str(), 0);
  if (result < 0) {
    ADD_FAILURE() << "the player " << bus_name << " could not start: " << std::strerror(-result);
  }
}

SilentPlayer::~SilentPlayer() {
  sd_bus_flush_close_unref(bus_);
}

}  // namespace media_testing
