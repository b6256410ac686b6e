/*
 * Puts the device under load from several threads: one feeder for each steady mouse, one thread
 * that plugs and pulls, and one that rewrites settings. Each has its own random generator derived
 * from the seed and writes its own fields of counts_ without a lock, so the counts may be read
 * only after Stop has joined them all. The loops look at stopping_ once a round, and what goes
 * wrong is reported to the observer.
 */
#include "endurance/Workload.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "endurance/EnduranceObserver.h"
#include "platform/InputPreferences.h"
#include "platform/InputServerDevice.h"
#include "platform/control/Preferences.h"
#include "support/MotionTag.h"
#include "support/Pacer.h"

namespace endurance {
namespace {

using platform::usb::SimulatedBus;

constexpr std::chrono::milliseconds kSettingsPeriod{2};
constexpr std::chrono::seconds kStallLimit{10};
constexpr uint16 kForeignVendor = 0x1234;
constexpr int kBackPressureBeats = 32;

bool OneIn(std::mt19937_64& random, uint64 odds) {
  return random() % odds == 0;
}

std::string ChurnName(int index) {
  return "churn-" + std::to_string(index);
}

// Toggles now and then one of the five buttons, so presses and releases run through every code
// the settings assign.
uint8 NextButtons(std::mt19937_64& random, uint8 buttons) {
  // The exclusive or flips one bit, so the same draw presses a button that is up and releases one
  // that is down: mask 00001 with a draw of 2 becomes 00101, and a second 2 brings back 00001.
  if (OneIn(random, 12)) buttons ^= static_cast<uint8>(1u << (random() % 5));
  return buttons;
}

int8 NextWheel(std::mt19937_64& random) {
  if (!OneIn(random, 24)) return 0;
  return OneIn(random, 2) ? 1 : -1;
}

// Buttons 0 to 2 are the three mouse buttons in some order, button 3 types a text and button 4
// does one of the keystroke or clipboard actions.
std::string RandomSettings(std::mt19937_64& random) {
  int mouse_codes[] = {ACTION_PRIMARY_BUTTON, ACTION_SECONDARY_BUTTON, ACTION_TERTIARY_BUTTON};
  // A shuffle rather than three separate draws, so that each mouse button is assigned exactly
  // once.
  std::shuffle(std::begin(mouse_codes), std::end(mouse_codes), random);
  std::string text;
  // Gives 1 to 12 letters, so the text line is never empty.
  const size_t length = 1 + random() % 12;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + random() % 26);
  constexpr int kLastButtonCodes[] = {ACTION_KEY_ENTER, ACTION_KEY_SPACE, ACTION_CUT,
                                      ACTION_COPY,      ACTION_PASTE,     ACTION_NONE};
  const int last = kLastButtonCodes[random() % std::size(kLastButtonCodes)];
  // Six lines: the codes of buttons 0 to 2, the code for typing a text, the text itself, and the
  // code of button 4. Run writes its first settings in the same layout.
  return fmt::format("{}\n{}\n{}\n{}\n{}\n{}\n", mouse_codes[0], mouse_codes[1], mouse_codes[2],
                     static_cast<int>(ACTION_TYPE_TEXT), text, last);
}

}  // namespace

Workload::Workload(const WorkloadOptions& options, bench::BenchPlatform& platform,
                   IntelliMouseUSBInputDevice& device, EnduranceObserver& observer)
    : options_(options),
      platform_(platform),
      device_(device),
      observer_(observer),
      churn_plugged_(options.churn_mice, false),
      churn_sequence_(options.churn_mice, 0) {
  // Sized before a thread exists, because each feeder keeps a reference to its element and a later
  // resize would leave it dangling.
  counts_.steady_reports.assign(options.steady_mice, 0);
}

Workload::~Workload() {
  // A std::thread destroyed while joinable ends the process, so the threads are joined here if the
  // caller has not done it. After an earlier Stop the list is empty and this does nothing.
  Stop();
}

void Workload::Start() {
  // All steady mice are plugged before the first feeder starts, so that no feeder queues reports
  // for a mouse still to come.
  for (int index = 0; index < options_.steady_mice; ++index) {
    if (!platform_.Bus().Plug(platform::usb::WheelMouse(SteadyName(index)))) {
      observer_.Report("plugging " + SteadyName(index) + " timed out");
    }
  }
  for (int index = 0; index < options_.steady_mice; ++index) {
    // The index is captured by value, since the loop variable may have moved on before the thread
    // runs.
    threads_.emplace_back([this, index] { Guarded([this, index] { FeedSteady(index); }); });
  }
  threads_.emplace_back([this] { Guarded([this] { Churn(); }); });
  threads_.emplace_back([this] { Guarded([this] { RewriteSettings(); }); });
}

void Workload::Stop() {
  // Must come before the joins, which would otherwise wait for loops that do not end. It is never
  // set back, so a Workload serves for one Start and Stop.
  stopping_.store(true);
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

std::vector<std::string> Workload::PluggedChurnMice() const {
  std::vector<std::string> names;
  for (int index = 0; index < options_.churn_mice; ++index) {
    if (churn_plugged_[index]) names.push_back(ChurnName(index));
  }
  return names;
}

void Workload::Guarded(const std::function<void()>& body) {
  // An exception that leaves a thread's function would terminate the process and lose the summary.
  try {
    body();
  } catch (const std::exception& error) {
    observer_.Report(std::string("a load thread failed: ") + error.what());
  }
}

void Workload::FeedSteady(int index) {
  // Churn seeds with the seed itself and RewriteSettings with seed + 1000, so up to 999 feeders
  // share no seed with them: seed 7 and three steady mice give 7 for churn, 8 to 10 for the
  // feeders and 1007 for the settings.
  std::mt19937_64 random(options_.seed + 1 + static_cast<uint64>(index));
  const std::string name = SteadyName(index);
  SimulatedBus& bus = platform_.Bus();
  // Serves both as the number of the next report and as the count of reports accepted: the first
  // report carries 0, as the observer demands, and a refused one is not counted.
  uint64& sent = counts_.steady_reports[index];
  uint8 buttons = 0;
  bench::Pacer pacer(std::chrono::milliseconds(1));
  for (uint64 beat = 0; !stopping_.load(); ++beat) {
    pacer.WaitForNextBeat();
    for (int i = 0; i < options_.reports_per_millisecond; ++i) {
      buttons = NextButtons(random, buttons);
      if (!bus.QueueReport(name, bench::TaggedReport(index, sent, buttons, NextWheel(random)),
                           false)) {
        observer_.Report(name + " refused a report");
        return;
      }
      ++sent;
    }
    // A glitch between two good reports now and then: nothing may be lost around it.
    if (OneIn(random, 1000)) bus.QueueFailures(name, 1, false);
    // Readers that fall behind (as under a sanitizer) hold the feeder up rather than pile up work.
    if (beat % kBackPressureBeats == 0 && !bus.WaitHandled(name, kStallLimit)) {
      observer_.Report("the reader of " + name + " stalled");
      return;
    }
  }
}

void Workload::KeepChurnReadersBusy(std::mt19937_64& random) {
  SimulatedBus& bus = platform_.Bus();
  for (int index = 0; index < options_.churn_mice; ++index) {
    if (!churn_plugged_[index]) continue;
    // Churn tags follow the steady ones: with 3 steady mice, churn mouse 0 is tagged 3.
    const int mouse = options_.steady_mice + index;
    const int reports = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < reports; ++i) {
      const uint8 buttons = static_cast<uint8>(random() % 32);
      bus.QueueReport(ChurnName(index),
                      bench::TaggedReport(mouse, churn_sequence_[index]++, buttons), false);
      ++counts_.churn_reports;
    }
    if (OneIn(random, 50)) bus.QueueFailures(ChurnName(index), 1, false);
  }
}

void Workload::Churn() {
  std::mt19937_64 random(options_.seed);
  SimulatedBus& bus = platform_.Bus();
  while (!stopping_.load()) {
    KeepChurnReadersBusy(random);
    if (OneIn(random, 20)) {
      // A device of another vendor: its removal makes the roster reset every mouse.
      bus.Plug(platform::usb::WheelMouse("keyboard", kForeignVendor));
      KeepChurnReadersBusy(random);
      bus.Unplug("keyboard");
      ++counts_.other_devices;
      continue;
    }
    const int index = static_cast<int>(random() % options_.churn_mice);
    const std::string name = ChurnName(index);
    if (churn_plugged_[index]) {
      if (!bus.Unplug(name)) observer_.Report("unplugging " + name + " failed");
      churn_plugged_[index] = false;
      // Counted at the unplug, so a mouse still plugged at the end adds no cycle for its last
      // plug.
      ++counts_.cycles;
    } else {
      if (!bus.Plug(platform::usb::WheelMouse(name))) {
        observer_.Report("plugging " + name + " timed out");
      }
      churn_plugged_[index] = true;
    }
  }
}

void Workload::RewriteSettings() {
  std::mt19937_64 random(options_.seed + 1000);
  bench::Pacer pacer(kSettingsPeriod);
  while (!stopping_.load()) {
    pacer.WaitForNextBeat();
    // The new settings must be in place before Control announces the change, or the re-read would
    // find those of the round before. The click speed below follows the same order, with values
    // from 100000 to 499999.
    platform_.WriteSettings(RandomSettings(random));
    device_.Control(nullptr, nullptr, B_MOUSE_ACCELERATION_CHANGED, nullptr);
    if (OneIn(random, 10)) {
      platform::SetPreference(platform::Preference::kClickSpeed, 100000 + random() % 400000);
      device_.Control(nullptr, nullptr, B_CLICK_SPEED_CHANGED, nullptr);
    }
    ++counts_.settings_rereads;
  }
}

}  // namespace endurance
