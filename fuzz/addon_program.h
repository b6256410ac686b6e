// The whole-add-on fuzzer's input as a program: after the settings file (see addon_fuzzer.cpp),
// every byte picks a step and the bytes after it its operands, run against the add-on's real device
// object on the simulated bus and desktop. Missing operand bytes read as zero.
//
// After each step the program checks that exactly the accepted mice of a started device have a
// running reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "addon_observer.h"
#include "platform/InputServerDevice.h"
#include "platform/desktop/SimulatedDesktop.h"
#include "platform/usb/SimulatedBus.h"

namespace fuzzing {

class AddonProgram {
 public:
  AddonProgram(platform::usb::SimulatedBus& bus, platform::desktop::SimulatedDesktop& desktop,
               const AddonObserver& observer)
      : bus_(bus), desktop_(desktop), observer_(observer) {}
  // Destroys the device, which ends every reader.
  ~AddonProgram();

  // Creates the device, reading the settings file as it stands.
  void Load();
  void Run(const uint8_t* program, size_t size);

  AddonProgram(const AddonProgram&) = delete;
  AddonProgram& operator=(const AddonProgram&) = delete;

 private:
  struct Mouse {
    bool plugged = false;
    int variant = 0;
  };

  uint8_t Next() { return at_ < size_ ? program_[at_++] : 0; }
  void Step(uint8_t op);
  void CheckReaders() const;
  // Whether the mouse has a reader, by the roster's rules.
  bool Reads(const Mouse& mouse) const;
  // A failed or short transfer makes its reader pause in real time, so an input gets only one;
  // it is counted when queued, since a mouse without a reader keeps it for a later one.
  bool TakePause();

  void Plug(int index, int variant);
  void Unplug(int index);
  void Report(int index, int length);
  void Fail(int index);
  void Start();
  void Stop();
  void WriteSettings(int length);
  void SetPreference(uint8_t choice);
  void AdvanceClock(uint8_t amount);
  void ChangeDesktop(uint8_t choice);
  void Reload();

  platform::usb::SimulatedBus& bus_;
  platform::desktop::SimulatedDesktop& desktop_;
  const AddonObserver& observer_;
  std::unique_ptr<BInputServerDevice> device_;
  bool started_ = false;
  std::array<Mouse, kMouseCount> mice_{};
  int pauses_left_ = 1;
  const uint8_t* program_ = nullptr;
  size_t size_ = 0;
  size_t at_ = 0;
};

}  // namespace fuzzing
