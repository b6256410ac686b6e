// A platform for one harness run: a boot directory of its own, the real clock, chosen mouse
// preferences and a simulated bus as the USB backend. The observer is the harness's own business.
#pragma once

#include <string>

#include "platform/usb/SimulatedBus.h"

namespace bench {

// The start of every reader thread's name as the kernel keeps it: "USB intelliMouse #1" cut to
// 15 characters.
inline constexpr const char* kReaderThreadName = "USB intelliMous";

class BenchPlatform {
 public:
  // Without a home directory the device cannot open its log file, so wheel events are built
  // without the log write.
  explicit BenchPlatform(int32 mouse_speed, bool with_home = true);
  ~BenchPlatform();
  BenchPlatform(const BenchPlatform&) = delete;
  BenchPlatform& operator=(const BenchPlatform&) = delete;

  // Replaces the settings file.
  void WriteSettings(const std::string& content) const;
  platform::usb::SimulatedBus& Bus() { return bus_; }
  const std::string& BootDirectory() const { return boot_directory_; }

 private:
  std::string boot_directory_;
  platform::usb::SimulatedBus bus_;
};

}  // namespace bench
