// An MPRIS player of the test's own on a bus: it answers Next, Previous, Stop, Play, Pause and
// PlayPause, has a PlaybackStatus and a writable Volume, and records every call and volume change
// ("Next", "Volume 0.550") for the test to look at. It serves on one thread of its own, which it
// ends and joins when it goes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sd_bus;
struct sd_bus_slot;

namespace media_testing {

class FakePlayer {
 public:
  // What its Volume property is: MPRIS's number, or (a broken player) a string.
  enum class VolumeType { kDouble, kString };

  // Takes the bus name `bus_name` on the bus at `address`; a player that cannot fails the test.
  FakePlayer(const std::string& address, std::string bus_name, std::string status = "Playing",
             double volume = 0.5, VolumeType volume_type = VolumeType::kDouble);
  ~FakePlayer();

  // What it has been asked so far, once there are at least `count` entries or `limit` has
  // passed.
  std::vector<std::string> Events(size_t count = 0,
                                  std::chrono::milliseconds limit = std::chrono::seconds(5));

  FakePlayer(const FakePlayer&) = delete;
  FakePlayer& operator=(const FakePlayer&) = delete;

 private:
  void Serve();
  void Record(std::string event);

  friend struct FakePlayerHandlers;

  const std::string bus_name_;
  const std::string status_;
  double volume_;  // the serving thread's alone once it runs
  sd_bus* bus_ = nullptr;
  sd_bus_slot* slot_ = nullptr;
  int stop_fd_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::thread server_;
};

// A player that takes its name on the bus and then never answers anything: its connection is
// never read, so every call to it waits until the caller gives up.
class SilentPlayer {
 public:
  SilentPlayer(const std::string& address, const std::string& bus_name);
  ~SilentPlayer();

  SilentPlayer(const SilentPlayer&) = delete;
  SilentPlayer& operator=(const SilentPlayer&) = delete;

 private:
  sd_bus* bus_ = nullptr;
};

}  // namespace media_testing
