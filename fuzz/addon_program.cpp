/*
 * Interprets fuzzer bytes as steps that plug mice, queue reports, and change settings,
 * preferences, clock and desktop around a real device object. Run takes an operation byte, Step
 * draws its operands through Next, and CheckReaders then compares the live threads with what
 * mice_, started_ and device_ predict. Each step must therefore keep that model in line with the
 * bus and the device, and let the readers settle before it returns. Load comes before Run; without
 * a device the steps that need one do nothing to it.
 */
#include "addon_program.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fuzz_check.h"
#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "platform/control/BootDirectory.h"
#include "platform/control/Clock.h"
#include "platform/control/Preferences.h"
#include "platform/control/Threads.h"

// The add-on's factory function. The caller owns the object it returns, which Load puts into
// device_.
extern "C" BInputServerDevice* instantiate_input_device();

namespace fuzzing {
namespace {

using platform::usb::SimulatedDevice;

// Each run of a program is short: a step costs a thread or a wait on one.
constexpr int kMaxSteps = 128;

// How a plugged device differs from a wheel mouse. The first three and the last three are mice
// the roster takes; the others it refuses, each for another reason.
enum Variant {
  // The order carries meaning: the first four values index kVendors in MakeDevice, and IsAccepted
  // tests for the two ends of the list. A new variant must go into the group it belongs to.
  kMicrosoft,
  kLogitech,
  kPrimax,
  kOtherVendor,
  kOpenFails,
  kNoConfiguration,
  kConfigurationRefused,
  kNoInterface,
  kNoEndpoint,
  kBulkEndpoint,
  kOutEndpoint,
  kLargePackets,
  kControlRefused,
  kFirstControlRefused,
  kOneReportHeld,  // an endpoint that holds one report: more queued for it are dropped
  kVariantCount,
};

bool IsAccepted(int variant) {
  return variant <= kPrimax || variant >= kControlRefused;
}

SimulatedDevice MakeDevice(int index, int variant) {
  static constexpr uint16 kVendors[] = {0x045E, 0x046D, 0x0461, 0x1234};
  // Variants past kOtherVendor take the first vendor, one the roster accepts, so that a refusal
  // comes from the variant's own defect.
  SimulatedDevice device =
      platform::usb::WheelMouse(MouseName(index), kVendors[variant <= kOtherVendor ? variant : 0]);
  // These references point into the descriptor and dangle once a case clears a list that holds
  // their target. Each case therefore makes one change and leaves the switch.
  auto& interfaces = device.descriptor.configurations.front().interfaces;
  auto& endpoint = interfaces.front().endpoints.front();
  switch (variant) {
    case kOpenFails:
      device.open_fails = true;
      break;
    case kNoConfiguration:
      device.descriptor.configurations.clear();
      break;
    case kConfigurationRefused:
      device.configuration_refused = true;
      break;
    case kNoInterface:
      interfaces.clear();
      break;
    case kNoEndpoint:
      interfaces.front().endpoints.clear();
      break;
    case kBulkEndpoint:
      endpoint.attributes = platform::usb::kTransferTypeBulk;
      break;
    case kOutEndpoint:
      // Bit 7 of a USB endpoint address gives the direction; clear, as here, it means output.
      endpoint.address = 0x01;
      break;
    case kLargePackets:
      endpoint.max_packet_size = 8;
      break;
    case kControlRefused:
      device.control_refused = true;
      break;
    case kFirstControlRefused:
      device.refused_control_transfers = {1};
      break;
    case kOneReportHeld:
      device.endpoint_capacity = 1;
      break;
    default:
      break;
  }
  return device;
}

// Values worth trying for each preference: the defaults, the edges of the motion scale and of
// the types, and nonsense such as zero and negatives.
constexpr int64 kPreferenceValues[] = {0, 1, -1, 4096, 65536, 500000};

// The observer treats the first two specially, as the browser and the Deskbar; the third stands
// for any other application.
const char* const kSignatures[] = {"application/x-vnd.Be-NPOS", "application/x-vnd.Be-TSKB",
                                   "application/x-vnd.fuzz-editor"};
const char* const kWindowNames[] = {"NetPositive", "Home page", ""};

}  // namespace

AddonProgram::~AddonProgram() {
  device_.reset();
}

void AddonProgram::Load() {
  device_.reset(instantiate_input_device());
  Require(device_ != nullptr, "instantiate_input_device made no device");
  Require(device_->InitCheck() == B_OK, "the device failed InitCheck");
}

// Resets the read position but not the mice, the device or the pause allowance, so another call
// would continue from the state the last one left.
void AddonProgram::Run(const uint8_t* program, size_t size) {
  program_ = program;
  size_ = size;
  at_ = 0;
  for (int steps = 0; at_ < size_ && steps < kMaxSteps; ++steps) {
    Step(Next());
    CheckReaders();
  }
}

void AddonProgram::Step(uint8_t op) {
  // Values 0 to 13 have their own case and 14 reloads, so an operation byte of 29 reloads as well.
  switch (op % 15) {
    case 0: {
      // One byte holds both operands: 50 gives mouse 50 % 4 = 2 and variant 50 / 4 = 12,
      // kControlRefused.
      const uint8_t choice = Next();
      Plug(choice % kMouseCount, (choice / kMouseCount) % kVariantCount);
      break;
    }
    case 1:
      Unplug(Next() % kMouseCount);
      break;
    case 2: {
      const uint8_t choice = Next();
      Report(choice % kMouseCount, (choice / kMouseCount) % 5);
      break;
    }
    case 3:
      Fail(Next() % kMouseCount);
      break;
    case 4:
      Start();
      break;
    case 5:
      Stop();
      break;
    case 6:
      if (device_) device_->SystemShuttingDown();
      // The model expects no readers after a shutdown, so CheckReaders fails if one is still
      // running.
      started_ = false;
      break;
    case 7: {
      BMessage message;
      const uint32 code = Next() % 12;
      // The model does not change here, so no control code may start or end a reader.
      if (device_) device_->Control(kDeviceName, nullptr, code, &message);
      break;
    }
    case 8:
      WriteSettings(Next());
      break;
    case 9:
      SetPreference(Next());
      break;
    case 10:
      platform::SetModifiers(Next());
      break;
    case 11:
      AdvanceClock(Next());
      break;
    case 12: {
      const int index = Next() % kMouseCount;
      // Unplug keeps the variant, so the same kind of mouse returns. For a mouse not plugged in,
      // this plugs the variant it last had, or kMicrosoft if it had none.
      const int variant = mice_[index].variant;
      Unplug(index);
      Plug(index, variant);
      break;
    }
    case 13:
      ChangeDesktop(Next());
      break;
    default:
      Reload();
      break;
  }
}

bool AddonProgram::Reads(const Mouse& mouse) const {
  return device_ && started_ && mouse.plugged && IsAccepted(mouse.variant);
}

// The platform's count and the observer's are tested separately, so a thread whose start or end
// went unreported shows up too.
void AddonProgram::CheckReaders() const {
  size_t expected = 0;
  for (const Mouse& mouse : mice_) expected += Reads(mouse) ? 1 : 0;
  Require(platform::CountLiveThreads() == expected && observer_.RunningThreads() == expected,
          fmt::format("{} readers run ({} by the trace) where {} mice are read",
                      platform::CountLiveThreads(), observer_.RunningThreads(), expected));
}

bool AddonProgram::TakePause() {
  if (pauses_left_ == 0) return false;
  --pauses_left_;
  return true;
}

void AddonProgram::Plug(int index, int variant) {
  Mouse& mouse = mice_[index];
  if (mouse.plugged) return;
  Require(bus_.Plug(MakeDevice(index, variant)), "the roster did not settle after a plug");
  // A refused device is also marked as plugged, since it occupies its name on the bus; Reads
  // leaves it out by its variant.
  mouse = {true, variant};
}

void AddonProgram::Unplug(int index) {
  Mouse& mouse = mice_[index];
  if (!mouse.plugged) return;
  Require(bus_.Unplug(MouseName(index)), "the roster did not settle after an unplug");
  mouse.plugged = false;
}

void AddonProgram::Report(int index, int length) {
  // Four bytes make a full report. With the pause spent, a shorter one is lengthened to four and
  // takes four operand bytes. These are read before the plugged test, so the following steps
  // decode alike whether or not the mouse is there.
  if (length < 4 && !TakePause()) length = 4;
  std::vector<uint8> bytes;
  for (int i = 0; i < length; ++i) bytes.push_back(Next());
  if (!mice_[index].plugged) return;
  Require(bus_.QueueReport(MouseName(index), std::move(bytes)),
          "a reader did not settle after a report");
}

void AddonProgram::Fail(int index) {
  // The plugged test comes first, so an absent mouse does not use up the pause.
  if (!mice_[index].plugged || !TakePause()) return;
  Require(bus_.QueueFailures(MouseName(index), 1), "a reader did not settle after a failure");
}

void AddonProgram::Start() {
  if (!device_) return;
  device_->Start(kDeviceName, nullptr);
  started_ = true;
  // Reports kept for a mouse without a reader may be handled now, and CheckReaders needs the
  // threads settled.
  Require(bus_.WaitAllHandled(), "the readers did not settle after a start");
}

void AddonProgram::Stop() {
  // Nothing waits afterwards, so the readers must have ended by the time the device's Stop
  // returns.
  if (device_) device_->Stop(kDeviceName, nullptr);
  started_ = false;
}

// 0xFF removes the file and 0 leaves an empty one. The loop stops at the end of the input, so the
// content is not padded with the zeros Next would return.
void AddonProgram::WriteSettings(int length) {
  const std::string local = platform::ResolvePath(kSettingsPath).value();
  if (length == 0xFF) {
    std::filesystem::remove(local);
    return;
  }
  std::string content;
  for (int i = 0; i < length && at_ < size_; ++i) content += static_cast<char>(Next());
  std::ofstream(local, std::ios::binary | std::ios::trunc) << content;
}

void AddonProgram::SetPreference(uint8_t choice) {
  // The byte holds preference and mode: 13 gives preference 1 and mode 4, which is the fourth
  // table value, 4096. Mode 0 makes the preference fail, and 7 lies past the six values and reads
  // raw bytes.
  const auto which = static_cast<platform::Preference>(choice % 3);
  const int mode = (choice / 3) % 8;
  if (mode == 0) {
    platform::FailPreference(which);
    return;
  }
  int64 value = 0;
  if (mode <= static_cast<int>(std::size(kPreferenceValues))) {
    value = kPreferenceValues[mode - 1];
  } else {
    // Any value of the preference's type.
    const bool wide = which == platform::Preference::kClickSpeed;
    // The first byte becomes the highest. A narrow value is cut to 32 bits and then read as
    // signed, so four bytes of 0xFF give -1.
    uint64_t raw = 0;
    for (int i = 0; i < (wide ? 8 : 4); ++i) raw = raw << 8 | Next();
    value = wide ? static_cast<int64>(raw) : static_cast<int32>(static_cast<uint32>(raw));
  }
  platform::SetPreference(which, value);
}

// The low four bits are a count and the high four a shift in steps of three bits: 0x25 gives 5 <<
// 6, or 320 microseconds. A low half of zero leaves the clock where it is.
void AddonProgram::AdvanceClock(uint8_t amount) {
  // From a microsecond to years; 128 steps of the longest stay far within the clock's range.
  platform::AdvanceVirtualClock(static_cast<bigtime_t>(amount & 0x0F) << ((amount >> 4) * 3));
}

void AddonProgram::ChangeDesktop(uint8_t choice) {
  platform::desktop::SimulatedDesktop& desktop = desktop_;
  // The low three bits choose the action and the next two the team: 13 is action 5 on team 2.
  const team_id team = 1 + (choice / 8) % 4;
  switch (choice % 8) {
    case 0: {
      // The count is 1 to 32, so the modulo is defined and the current workspace is below the
      // count.
      const int32 count = 1 + Next() % 32;
      desktop.SetWorkspaces(count, Next() % count);
      break;
    }
    case 1:
      desktop.AddApp(team, kSignatures[Next() % std::size(kSignatures)]);
      break;
    case 2:
      desktop.QuitApp(team);
      break;
    case 3:
      desktop.SetActiveApp(team);
      break;
    case 4:
      desktop.SetActiveApp(std::nullopt);
      break;
    case 5:
      desktop.QuitAfterListing(team);
      break;
    default: {
      // A window in the server's list and its scripting window, alike unless the bits say not:
      // the browser buttons look for the one that matches.
      const uint8_t shape = Next();
      const std::string name = kWindowNames[shape % std::size(kWindowNames)];
      // The position is signed, -128 to 127, while width and height are added as unsigned bytes,
      // so right and bottom are never less than left and top.
      const int32 left = static_cast<int8>(Next());
      const int32 top = static_cast<int8>(Next());
      const int32 right = left + Next();
      const int32 bottom = top + Next();
      desktop.AddServerWindow(team, name, left, top, right, bottom);
      // Shifts the left edge alone by one. Without it, a server window of (10, 20, 110, 100) gets
      // the script frame (15, 44, 105, 95).
      const float skew = (shape & 0x04) ? 1 : 0;
      const BRect frame(left + 5 + skew, top + 24, right - 5, bottom - 5);
      const std::string title = (shape & 0x08) ? name + "!" : name;
      const auto answer = static_cast<platform::desktop::ScriptAnswer>((shape >> 4) % 3);
      desktop.AddScriptWindow(team, title, frame, answer);
      break;
    }
  }
}

void AddonProgram::Reload() {
  // Destroyed before Load, which would otherwise create the new device while the old one still
  // existed. The mice stay plugged in, and the new device has to be started before it reads them.
  device_.reset();
  started_ = false;
  Load();
}

}  // namespace fuzzing
