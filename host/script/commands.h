// A scenario script after parsing: one command per step, each with the line it came from.
//
// The types are plain data with equality, so a parsed script can be compared in tests and run by a
// runner that knows nothing of the script's text.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/SupportDefs.h"
#include "platform/usb/WheelMouse.h"

namespace script {

// Platform.
enum class PreferenceName { kClickSpeed, kMouseSpeed, kMouseAcceleration };
struct SetPreference {
  PreferenceName which;
  std::optional<int64> value;  // none: the query fails until the next value
  friend bool operator==(const SetPreference&, const SetPreference&) = default;
};
struct SetModifiers {
  uint32 mask;
  friend bool operator==(const SetModifiers&, const SetModifiers&) = default;
};
struct AdvanceClock {
  bigtime_t microseconds;
  friend bool operator==(const AdvanceClock&, const AdvanceClock&) = default;
};
struct WriteFile {
  std::string path;  // a platform path under /boot/
  std::string content;
  friend bool operator==(const WriteFile&, const WriteFile&) = default;
};
struct RemoveFile {
  std::string path;
  friend bool operator==(const RemoveFile&, const RemoveFile&) = default;
};

// Desktop.
struct SetWorkspaces {
  int32 count;
  int32 current;
  friend bool operator==(const SetWorkspaces&, const SetWorkspaces&) = default;
};
struct AddApp {
  team_id team;
  std::string signature;
  friend bool operator==(const AddApp&, const AddApp&) = default;
};
struct QuitApp {
  team_id team;
  friend bool operator==(const QuitApp&, const QuitApp&) = default;
};
struct SetActiveApp {
  std::optional<team_id> team;  // none: no application is active
  friend bool operator==(const SetActiveApp&, const SetActiveApp&) = default;
};
struct Frame {
  int32 left, top, right, bottom;
  friend bool operator==(const Frame&, const Frame&) = default;
};
struct AddServerWindow {
  team_id team;
  std::string name;
  Frame frame;
  friend bool operator==(const AddServerWindow&, const AddServerWindow&) = default;
};
enum class ScriptAnswer { kNormal, kNoResult, kNoReply };
struct AddScriptWindow {
  team_id team;
  std::string title;
  Frame frame;
  ScriptAnswer answer = ScriptAnswer::kNormal;
  friend bool operator==(const AddScriptWindow&, const AddScriptWindow&) = default;
};

// The add-on's device.
enum class DeviceCall { kLoad, kStart, kStop, kShutdown, kUnload };
// The script word for a call: "load", "start", ...
const char* DeviceCallName(DeviceCall call);
struct CallDevice {
  DeviceCall call;
  friend bool operator==(const CallDevice&, const CallDevice&) = default;
};
struct ControlDevice {
  uint32 code;
  friend bool operator==(const ControlDevice&, const ControlDevice&) = default;
};

// Simulated bus. A plugged device starts as the wheel mouse (platform/usb/WheelMouse.h); each field
// says how it differs.
enum class ConfigurationKind { kPresent, kNone, kRefused };
struct DeviceSpec {
  uint16 vendor = platform::usb::wheel_mouse::kVendorId;
  bool open_fails = false;
  ConfigurationKind configuration = ConfigurationKind::kPresent;
  bool has_interface = true;
  bool has_endpoint = true;
  bool bulk = false;  // the endpoint's transfer type; interrupt otherwise
  bool input = true;  // the endpoint's direction: device to host
  uint16 packet_size = platform::usb::wheel_mouse::kPacketSize;
  bool control_fails = false;
  // The control transfers that fail, by number from the plug on (1 for the first): what the
  // script's `refuse` lines for the device say.
  std::set<int32> refused_controls;
  friend bool operator==(const DeviceSpec&, const DeviceSpec&) = default;
};
struct PlugDevice {
  std::string id;
  DeviceSpec spec;
  friend bool operator==(const PlugDevice&, const PlugDevice&) = default;
};
struct UnplugDevice {
  std::string id;
  friend bool operator==(const UnplugDevice&, const UnplugDevice&) = default;
};
struct QueueReport {
  std::string id;
  std::vector<uint8> bytes;  // 1 to 4
  bool wait = true;
  friend bool operator==(const QueueReport&, const QueueReport&) = default;
};
struct QueueFailures {
  std::string id;
  int32 count = 1;
  bool wait = true;
  friend bool operator==(const QueueFailures&, const QueueFailures&) = default;
};
// Declares that a control transfer of the device fails; CompileScript gives it to the device's
// plug, so it holds for the transfer whenever that comes, and the step itself does nothing.
struct RefuseControl {
  std::string id;
  int32 number = 1;
  friend bool operator==(const RefuseControl&, const RefuseControl&) = default;
};
struct SyncReaders {
  std::optional<std::string> id;  // none: every reader
  friend bool operator==(const SyncReaders&, const SyncReaders&) = default;
};
struct Sleep {
  bigtime_t microseconds;  // real time
  friend bool operator==(const Sleep&, const Sleep&) = default;
};

using Command = std::variant<SetPreference, SetModifiers, AdvanceClock, WriteFile, RemoveFile,
                             SetWorkspaces, AddApp, QuitApp, SetActiveApp, AddServerWindow,
                             AddScriptWindow, CallDevice, ControlDevice, PlugDevice, UnplugDevice,
                             QueueReport, QueueFailures, RefuseControl, SyncReaders, Sleep>;

struct Step {
  int line;  // 1-based
  Command command;
  friend bool operator==(const Step&, const Step&) = default;
};

// A problem found in a script, before anything runs.
struct Diagnostic {
  int line;
  std::string message;
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// Limits that keep a script's demands within what a run can deliver.
inline constexpr int32 kMaxFailureCount = 100;  // each failure costs the reader a short pause
inline constexpr int32 kMaxWorkspaces = 32;
inline constexpr bigtime_t kMaxDuration = 1'000'000'000'000;  // about 11.5 days

}  // namespace script
