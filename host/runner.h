// Runs a checked scenario script, step by step, against the platform and the add-on's device.
//
// Waits are bounded: a reader or the roster that does not settle in time ends the run. Cancel, from
// any thread, ends it at the next step or in the middle of a `sleep`.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "device_host.h"
#include "platform/desktop/SimulatedDesktop.h"
#include "platform/usb/SimulatedBus.h"
#include "script/commands.h"

class Runner {
 public:
  enum class Outcome {
    kCompleted,
    kCanceled,
    kFailed,    // a step could not be done
    kTimedOut,  // a wait ran out: something may still be stuck
  };
  struct Result {
    Outcome outcome = Outcome::kCompleted;
    int line = 0;  // of the step that failed or timed out
    std::string message;
  };

  Runner(platform::usb::SimulatedBus& bus, platform::desktop::SimulatedDesktop& desktop,
         DeviceHost& device)
      : bus_(bus), desktop_(desktop), device_(device) {}

  Result Run(const std::vector<script::Step>& steps);
  void Cancel();
  bool Canceled() const { return canceled_.load(); }

 private:
  struct StepResult {
    Outcome outcome = Outcome::kCompleted;
    std::string message;
  };

  StepResult Do(const script::SetPreference& command);
  StepResult Do(const script::SetModifiers& command);
  StepResult Do(const script::AdvanceClock& command);
  StepResult Do(const script::WriteFile& command);
  StepResult Do(const script::RemoveFile& command);
  StepResult Do(const script::SetWorkspaces& command);
  StepResult Do(const script::AddApp& command);
  StepResult Do(const script::QuitApp& command);
  StepResult Do(const script::SetActiveApp& command);
  StepResult Do(const script::AddServerWindow& command);
  StepResult Do(const script::AddScriptWindow& command);
  StepResult Do(const script::CallDevice& command);
  StepResult Do(const script::ControlDevice& command);
  StepResult Do(const script::PlugDevice& command);
  StepResult Do(const script::UnplugDevice& command);
  StepResult Do(const script::QueueReport& command);
  StepResult Do(const script::QueueFailures& command);
  StepResult Do(const script::RefuseControl& command);
  StepResult Do(const script::SyncReaders& command);
  StepResult Do(const script::Sleep& command);

  // For a bus call that returned false: the device is gone, or its reader did not settle.
  StepResult BusTrouble(const std::string& id) const;

  platform::usb::SimulatedBus& bus_;
  platform::desktop::SimulatedDesktop& desktop_;
  DeviceHost& device_;

  std::mutex cancel_mutex_;
  std::condition_variable cancel_changed_;
  std::atomic<bool> canceled_{false};
};
