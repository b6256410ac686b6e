/*
 * Carries out a parsed script by visiting each step's command into the matching Do overload, which
 * acts on the platform, the desktop, the device or the bus. A Do reports how its one step went,
 * and Run adds the line number and stops at the first step that did not complete. The cancel flag
 * is shared between threads: Run polls it between steps, and the sleep step waits on the condition
 * variable that Cancel signals. The flag is not reset here, so a canceled runner stays canceled
 * for later runs.
 */
#include "runner.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/control/BootPaths.h"
#include "platform/control/Clock.h"
#include "platform/control/Preferences.h"
#include "simulated_device.h"

namespace fs = std::filesystem;
using namespace script;

namespace {

// Used in the messages alone; the cast drops any fraction of a second.
constexpr auto kWaitSeconds =
    std::chrono::duration_cast<std::chrono::seconds>(platform::usb::SimulatedBus::kDefaultWait)
        .count();

// The last enumerator leaves the switch for the final return, so a value is returned on every
// path.
platform::Preference PlatformPreference(PreferenceName which) {
  switch (which) {
    case PreferenceName::kClickSpeed:
      return platform::Preference::kClickSpeed;
    case PreferenceName::kMouseSpeed:
      return platform::Preference::kMouseSpeed;
    case PreferenceName::kMouseAcceleration:
      break;
  }
  return platform::Preference::kMouseAcceleration;
}

platform::desktop::ScriptAnswer DesktopAnswer(ScriptAnswer answer) {
  switch (answer) {
    case ScriptAnswer::kNormal:
      return platform::desktop::ScriptAnswer::kNormal;
    case ScriptAnswer::kNoResult:
      return platform::desktop::ScriptAnswer::kNoResult;
    case ScriptAnswer::kNoReply:
      break;
  }
  return platform::desktop::ScriptAnswer::kNoReply;
}

}  // namespace

Runner::Result Runner::Run(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    // The line given here is that of the step that was about to start, not of one that was
    // interrupted.
    if (Canceled()) return {Outcome::kCanceled, step.line, {}};
    // Overload resolution picks the Do for the command's type, so a new alternative in Command
    // without a usable Do does not compile.
    StepResult result =
        std::visit([this](const auto& command) { return Do(command); }, step.command);
    if (result.outcome != Outcome::kCompleted) {
      return {result.outcome, step.line, std::move(result.message)};
    }
  }
  // A cancel during the last step has no later check to catch it, so the flag is read once more.
  // The line is then 0, as no step is left to name.
  return {Canceled() ? Outcome::kCanceled : Outcome::kCompleted, 0, {}};
}

void Runner::Cancel() {
  {
    // The flag is atomic, but it is set under the mutex so that the change cannot fall between a
    // sleeper's check of it and its blocking. The notification would then be lost and the sleep
    // would run its full length.
    std::lock_guard lock(cancel_mutex_);
    canceled_.store(true);
  }
  cancel_changed_.notify_all();
}

// Platform.

Runner::StepResult Runner::Do(const SetPreference& command) {
  // An empty value makes the preference query fail instead of setting a number.
  if (command.value) {
    platform::SetPreference(PlatformPreference(command.which), *command.value);
  } else {
    platform::FailPreference(PlatformPreference(command.which));
  }
  return {};
}

Runner::StepResult Runner::Do(const SetModifiers& command) {
  platform::SetModifiers(command.mask);
  return {};
}

Runner::StepResult Runner::Do(const AdvanceClock& command) {
  platform::AdvanceVirtualClock(command.microseconds);
  return {};
}

Runner::StepResult Runner::Do(const WriteFile& command) {
  // Made through the platform, so that neither the folders nor the file can lead out of the boot
  // directory by a link.
  const auto failed = [&command] {
    // errno is read when the lambda is called, so it must be called straight after the call that
    // failed, before anything else can change it.
    return StepResult{Outcome::kFailed,
                      fmt::format("cannot write {}: {}", command.path, std::strerror(errno))};
  };
  if (!platform::MakePlatformDirectories(fs::path(command.path).parent_path().string())) {
    return failed();
  }
  // Owner only, as the recording a replay's settings file comes from is; a file that was there
  // keeps its mode through O_CREAT, so it is set again. A FIFO there without a reader fails
  // rather than holding the step.
  const platform::FileDescriptor file =
      platform::OpenPlatformPath(command.path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0600);
  if (!file.IsOpen() || ::fchmod(file.Get(), 0600) != 0) return failed();
  std::string_view rest = command.content;
  // write may take only part of the data, so the rest is offered again from where it stopped, and
  // an interrupted call is repeated. Empty content skips the loop and leaves the file truncated to
  // nothing.
  while (!rest.empty()) {
    const ssize_t written = ::write(file.Get(), rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return failed();
    rest.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

Runner::StepResult Runner::Do(const RemoveFile& command) {
  // The name is removed relative to the opened directory. unlinkat does not follow a link in the
  // last component, so it is the link that goes, not its target. EISDIR leads to a second try with
  // AT_REMOVEDIR, which removes only an empty directory; for a full one errno comes from that
  // second call and ends up in the message.
  const std::optional<platform::PlacedName> place = platform::OpenPlace(command.path);
  // A file that is not there, or whose folder is not, is removed already.
  if (!place) {
    if (errno == ENOENT) return {};
  } else if (::unlinkat(place->directory.Get(), place->name.c_str(), 0) == 0 || errno == ENOENT ||
             (errno == EISDIR &&
              ::unlinkat(place->directory.Get(), place->name.c_str(), AT_REMOVEDIR) == 0)) {
    return {};
  }
  return {Outcome::kFailed,
          fmt::format("cannot remove {}: {}", command.path, std::strerror(errno))};
}

// Desktop.

Runner::StepResult Runner::Do(const SetWorkspaces& command) {
  desktop_.SetWorkspaces(command.count, command.current);
  return {};
}

Runner::StepResult Runner::Do(const AddApp& command) {
  desktop_.AddApp(command.team, command.signature);
  return {};
}

Runner::StepResult Runner::Do(const QuitApp& command) {
  desktop_.QuitApp(command.team);
  return {};
}

Runner::StepResult Runner::Do(const SetActiveApp& command) {
  desktop_.SetActiveApp(command.team);
  return {};
}

Runner::StepResult Runner::Do(const AddServerWindow& command) {
  const Frame& frame = command.frame;
  desktop_.AddServerWindow(command.team, command.name, frame.left, frame.top, frame.right,
                           frame.bottom);
  return {};
}

Runner::StepResult Runner::Do(const AddScriptWindow& command) {
  const Frame& frame = command.frame;
  // A float holds whole numbers exactly only up to 16777216; larger coordinates may be rounded.
  const BRect rect(static_cast<float>(frame.left), static_cast<float>(frame.top),
                   static_cast<float>(frame.right), static_cast<float>(frame.bottom));
  desktop_.AddScriptWindow(command.team, command.title, rect, DesktopAnswer(command.answer));
  return {};
}

// The add-on's device.

Runner::StepResult Runner::Do(const CallDevice& command) {
  // Stays false when the device refuses the call, which leads to the shared message at the end.
  // Loading returns on its own because it brings its own error text.
  bool done = false;
  switch (command.call) {
    case DeviceCall::kLoad: {
      std::string error;
      if (!device_.Load(error)) return {Outcome::kFailed, error};
      return {};
    }
    case DeviceCall::kStart:
      done = device_.Start();
      // The mice present were offered on this thread; their readers settle on their own.
      if (done && !bus_.WaitAllHandled()) {
        return {Outcome::kTimedOut,
                fmt::format("the readers did not settle within {} s of 'start'", kWaitSeconds)};
      }
      break;
    case DeviceCall::kStop:
      done = device_.Stop();
      break;
    case DeviceCall::kShutdown:
      done = device_.Shutdown();
      break;
    case DeviceCall::kUnload:
      done = device_.Unload();
      break;
  }
  if (!done)
    return {Outcome::kFailed,
            fmt::format("'{}' needs a loaded device", DeviceCallName(command.call))};
  return {};
}

Runner::StepResult Runner::Do(const ControlDevice& command) {
  if (!device_.Control(command.code)) return {Outcome::kFailed, "'control' needs a loaded device"};
  return {};
}

// Simulated bus.

Runner::StepResult Runner::BusTrouble(const std::string& id) const {
  // The bus calls only say false, so the bus is asked again to tell the two causes apart: an id
  // that is not plugged is a failed step, while a plugged one means the wait ran out.
  if (!bus_.IsPlugged(id)) return {Outcome::kFailed, fmt::format("no device {} is plugged", id)};
  return {Outcome::kTimedOut,
          fmt::format("the reader of {} did not settle within {} s", id, kWaitSeconds)};
}

Runner::StepResult Runner::Do(const PlugDevice& command) {
  // Checked ahead of Plug, so that a duplicate id gets its own message rather than being taken for
  // a reader that did not settle.
  if (bus_.IsPlugged(command.id)) {
    return {Outcome::kFailed, fmt::format("device {} is plugged already", command.id)};
  }
  if (!bus_.Plug(MakeSimulatedDevice(command))) return BusTrouble(command.id);
  return {};
}

Runner::StepResult Runner::Do(const UnplugDevice& command) {
  // With an absent id ruled out first, a false from Unplug is reported as a removal that ran out
  // of time.
  if (!bus_.IsPlugged(command.id)) {
    return {Outcome::kFailed, fmt::format("no device {} is plugged", command.id)};
  }
  if (!bus_.Unplug(command.id)) {
    return {Outcome::kTimedOut,
            fmt::format("the removal of {} did not finish within {} s", command.id, kWaitSeconds)};
  }
  return {};
}

Runner::StepResult Runner::Do(const QueueReport& command) {
  if (!bus_.QueueReport(command.id, command.bytes, command.wait)) return BusTrouble(command.id);
  return {};
}

Runner::StepResult Runner::Do(const QueueFailures& command) {
  if (!bus_.QueueFailures(command.id, command.count, command.wait)) return BusTrouble(command.id);
  return {};
}

// The refusal went to the device's plug when the script was compiled.
Runner::StepResult Runner::Do(const RefuseControl&) {
  return {};
}

Runner::StepResult Runner::Do(const SyncReaders& command) {
  // With an id only that reader is waited for, and an unknown id fails the step; without one the
  // wait covers all readers.
  if (command.id) {
    if (!bus_.WaitHandled(*command.id)) return BusTrouble(*command.id);
    return {};
  }
  if (!bus_.WaitAllHandled()) {
    return {Outcome::kTimedOut,
            fmt::format("the readers did not settle within {} s", kWaitSeconds)};
  }
  return {};
}

Runner::StepResult Runner::Do(const Sleep& command) {
  std::unique_lock lock(cancel_mutex_);
  // The predicate is tested before blocking, so an earlier cancel returns at once, and a spurious
  // wakeup goes back to waiting. The step counts as completed even when cut short; Run finds the
  // flag afterwards and reports the cancel.
  cancel_changed_.wait_for(lock, std::chrono::microseconds(command.microseconds),
                           [this] { return canceled_.load(); });
  return {};
}
