/*
 * Checks each effect the add-on has on the simulated platform and aborts through Require when one
 * breaks an invariant. Enqueued messages enter at MessageEnqueued, which tests their shape before
 * their values, because CheckValues reads fields by position. Other effects enter at Observe,
 * which unpacks the variant and hands its members to the check for that kind. Thread starts and
 * ends are paired in a map behind a mutex, and RunningThreads gives its size to the fuzzer for
 * comparison with the readers it expects.
 */
#include "addon_observer.h"

#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "fuzz_check.h"
#include "intelliDevice/intelliDevice.h"
#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "message_shapes.h"
#include "platform/Clock.h"
#include "platform/InputPreferences.h"
#include "platform/InputServerDevice.h"
#include "platform/control/BootDirectory.h"
#include "platform/desktop/Roster.h"

namespace fuzzing {
namespace {

constexpr std::string_view kBrowserSignature = "application/x-vnd.Be-NPOS";
constexpr std::string_view kDeskbarSignature = "application/x-vnd.Be-TSKB";
constexpr int32 kMouseButtons =
    B_PRIMARY_MOUSE_BUTTON | B_SECONDARY_MOUSE_BUTTON | B_TERTIARY_MOUSE_BUTTON;

bool IsMouseName(std::string_view name) {
  for (int i = 0; i < kMouseCount; ++i) {
    if (name == MouseName(i)) return true;
  }
  return false;
}

// Valid only after ShapeError has passed the message: that is what guarantees that the index
// exists and holds an integer.
int64 Integer(const BMessage& message, int32 index) {
  return message.FieldAt(index).integer;
}

// What the values of a well-formed message must be, given the clock and the modifiers now: the
// readers handle a report while the fuzzer waits, so neither moves meanwhile.
void CheckValues(const BMessage& message) {
  const std::string text = message.ToString();
  int64 when = 0;
  // The cut, copy and paste messages have no fields, so a missing time is accepted here; the shape
  // check has already demanded it of the others.
  if (message.FindInt64("when", &when) == B_OK) {
    Require(when == system_time(), "an event's 'when' is not the clock's time: " + text);
  }
  switch (message.what) {
    case B_MOUSE_MOVED:
      // Masking out the three known buttons must leave nothing. The index is that of "buttons" in
      // the _MMV shape; in the click messages it is 3, after x and y.
      Require((Integer(message, 1) & ~kMouseButtons) == 0, "stray buttons: " + text);
      break;
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
      Require(Integer(message, 1) == 0 && Integer(message, 2) == 0, "a click off 0,0: " + text);
      Require((Integer(message, 3) & ~kMouseButtons) == 0, "stray buttons: " + text);
      // Only the press carries a click count at index 4; a release ends with its buttons.
      if (message.what == B_MOUSE_DOWN) Require(Integer(message, 4) >= 1, "no click: " + text);
      break;
    case B_MOUSE_WHEEL_CHANGED: {
      // Both wheel shapes keep the delta at index 1, so its name alone tells the axis. A wheel
      // byte of 3 gives 6, and the lowest, -128, gives -256, which sets the bound below.
      const FieldView delta = message.FieldAt(1);
      const bool sideways = (modifiers() & B_COMMAND_KEY) != 0;
      Require((delta.name == "be:wheel_delta_x") == sideways, "wheel on the wrong axis: " + text);
      // Twice the wheel's signed byte, never zero.
      Require(delta.real != 0 && std::fabs(delta.real) <= 256 && std::fmod(delta.real, 2.0f) == 0,
              "a wheel delta no report gives: " + text);
      break;
    }
    case B_KEY_DOWN: {
      // The typed form has five fields and the key form seven. The key form starts with "key",
      // which moves the time, repeat, modifiers and byte up by one, hence `first`. It also has
      // "bytes" before raw_char, so raw_char is at 4 in one form and at 6 in the other.
      const bool typed = message.CountFields() == 5;
      const int first = typed ? 0 : 1;
      Require(Integer(message, first + 1) == 1, "a key that does not repeat once: " + text);
      Require(Integer(message, first + 2) == static_cast<int32>(modifiers()),
              "a key with other modifiers than held: " + text);
      const int64 byte = Integer(message, first + 3);
      Require(Integer(message, typed ? 4 : 6) == byte, "raw_char is not the byte: " + text);
      if (typed) {
        Require(byte != 0, "a typed NUL: " + text);
      } else {
        const int64 key = Integer(message, 0);
        // Enter must come with a newline and Space with a blank; a mixed pair would mean that key
        // code and character were chosen separately.
        Require((key == 0x47 && byte == '\n') || (key == 0x5e && byte == ' '),
                "a key and byte that do not belong together: " + text);
        Require(message.FieldAt(5).text == std::string(1, static_cast<char>(byte)),
                "bytes is not the byte: " + text);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Both the program, which plugs mice under these names, and the observer, which recognises them,
// depend on this one format.
std::string MouseName(int index) {
  return fmt::format("m{}", index);
}

status_t AddonObserver::DevicesRegistered(const std::vector<platform::RegisteredDevice>& devices) {
  Require(
      devices.size() == 1 && devices[0].name == kDeviceName && devices[0].type == B_POINTING_DEVICE,
      "the add-on registered other devices than its one pointing device");
  return B_OK;
}

// The order matters: the null test guards the dereference, and the shape test guards the
// positional reads in CheckValues.
status_t AddonObserver::MessageEnqueued(std::unique_ptr<BMessage> message) {
  Require(message != nullptr, "a null message was enqueued");
  const std::string error = ShapeError(FieldsOf(*message));
  Require(error.empty(), error);
  CheckValues(*message);
  return B_OK;
}

// The path is tested as the add-on wrote it and again as it resolves locally. The slash added to
// the directory keeps a sibling out: with a boot directory of /tmp/boot, /tmp/boot2/file does not
// pass.
void AddonObserver::FileWritten(std::string_view path, std::string_view) {
  const std::optional<std::string> local = platform::ResolvePath(path);
  Require(path.starts_with("/boot/") && local && local->starts_with(boot_directory_ + "/"),
          fmt::format("a write to {}, outside the boot directory", path));
}

// The result is ignored here and for control transfers, since some plugged variants refuse these
// requests on purpose.
void AddonObserver::UsbConfigurationSet(std::string_view device, uint32 index, status_t) {
  Require(IsMouseName(device) && index == 0,
          fmt::format("configuration {} set on {}", index, device));
}

void AddonObserver::UsbControlTransfer(std::string_view device,
                                       const platform::ControlRequest& request, status_t) {
  Require(IsMouseName(device), fmt::format("a control transfer to {}", device));
  Require(request.request_type == kSetProtocolRequestType &&
              request.request == kSetProtocolRequest && request.value == kReportProtocol &&
              request.index == 0 && request.length == 0,
          fmt::format("a control transfer other than SET_PROTOCOL to {}", device));
}

void AddonObserver::ThreadStarted(thread_id id, std::string_view name, int32 priority) {
  Require(name.starts_with("USB intelliMouse #") && priority == intelliDevice::kReaderPriority,
          fmt::format("an unexpected thread {} at priority {}", name, priority));
  // Starts, ends and counts may come from different threads, so the map is touched under the lock.
  // A failed emplace means that the id is still running.
  std::lock_guard lock(mutex_);
  Require(running_.emplace(id, std::string(name)).second,
          fmt::format("thread id {} started twice", id));
}

void AddonObserver::ThreadEnded(thread_id id, std::string_view name) {
  std::lock_guard lock(mutex_);
  const auto found = running_.find(id);
  Require(found != running_.end() && found->second == name,
          fmt::format("thread {} ({}) ended without having started", id, name));
  // Removing the entry lets the platform use the id again for a later thread.
  running_.erase(found);
}

// Minimising always asks for a rectangle of four zeros and no zoom, and spares the Deskbar.
void AddonObserver::TeamMinimized(const BRect& frame, team_id team, bool zoom) {
  Require(frame == BRect(0, 0, 0, 0) && !zoom,
          fmt::format("team {} minimised with another frame or with zoom", team));
  app_info info;
  // A team the roster cannot describe passes, as it may have quit in the meantime; the signature
  // is read only after the lookup succeeded.
  Require(be_roster->GetRunningAppInfo(team, &info) != B_OK ||
              std::string_view(info.signature) != kDeskbarSignature,
          "the Deskbar was minimised");
}

// Only the browser gets messages: its window queries and the command to the window found.
void AddonObserver::MessageSent(std::string_view signature, const BMessage& message) {
  Require(signature == kBrowserSignature,
          fmt::format("a message to {}: {}", signature, message.ToString()));
  // The count is tested first so that the index of the last specifier cannot become -1.
  Require(message.CountSpecifiers() >= 1 &&
              message.SpecifierAt(message.CountSpecifiers() - 1).property == "Window",
          "a browser message that names no window: " + message.ToString());
}

// An effect holds one alternative, so at most one of these branches runs. A kind without a branch
// is accepted with B_OK; a new check needs its own branch here.
status_t AddonObserver::Observe(const platform::Effect& effect) {
  namespace effect_kind = platform::effect;
  if (const auto* e = std::get_if<effect_kind::Registration>(&effect)) {
    return DevicesRegistered(e->devices);
  }
  if (const auto* e = std::get_if<effect_kind::FileWrite>(&effect)) FileWritten(e->path, e->bytes);
  if (const auto* e = std::get_if<effect_kind::UsbConfiguration>(&effect)) {
    UsbConfigurationSet(e->device, e->index, e->result);
  }
  if (const auto* e = std::get_if<effect_kind::UsbControl>(&effect)) {
    UsbControlTransfer(e->device, e->request, e->result);
  }
  if (const auto* e = std::get_if<effect_kind::ThreadStart>(&effect)) {
    ThreadStarted(e->id, e->name, e->priority);
  }
  if (const auto* e = std::get_if<effect_kind::ThreadEnd>(&effect)) ThreadEnded(e->id, e->name);
  if (const auto* e = std::get_if<effect_kind::Minimize>(&effect)) {
    TeamMinimized(e->frame, e->team, e->zoom);
  }
  if (const auto* e = std::get_if<effect_kind::MessageSend>(&effect)) {
    MessageSent(e->signature, e->message);
  }
  return B_OK;
}

size_t AddonObserver::RunningThreads() const {
  std::lock_guard lock(mutex_);
  return running_.size();
}

}  // namespace fuzzing
