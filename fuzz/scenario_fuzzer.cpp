// Scenario scripts under fuzzing, run in process by the host's own runner against the add-on
// module on the simulated bus and desktop (in dry-run mode), with the trace written as text and
// as JSON at once. Besides crashes, sanitizer reports and waits that run out, it checks that both
// traces describe the same effects and that every reader thread started has ended.
//
// The mutator works on the grammar: it inserts, replaces, moves and copies whole commands drawn
// from every production (scenario_lines.h), or lets libFuzzer change the bytes of one line, and
// then drops the lines the script check refuses, so every input is a script the host would run.
//
// Each input is run so that it is repeatable and quick: its first 128 steps run, a `nowait` waits,
// sleeps last at most a millisecond, and only the first failed or short transfer is kept (each
// makes a reader pause in real time). The add-on's click counter outlives its device inside the
// module, so after any input that pressed a mouse button it is brought back to rest by a press at
// the lowest click speed, which starts a new count whatever came before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <variant>

#include "addon_module.h"
#include "fuzz_check.h"
#include "platform/control/Observer.h"
#include "platform/control/Threads.h"
#include "scenario_lines.h"
#include "scenario_session.h"
#include "script/parser.h"
#include "trace_compare.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

using fuzzing::Require;

namespace {

constexpr size_t kMaxSteps = 128;
// Past this many lines the mutator deletes more often than it adds.
constexpr size_t kLongScript = 64;
constexpr bigtime_t kLongestSleep = 1000;

constexpr const char* kSettleClicks =
    "pref click_speed -9223372036854775808\n"
    "file /boot/home/config/settings/intelliMouse \"0\\n\"\n"
    "load\n"
    "start\n"
    "plug settle\n"
    "report settle 01 00 00 00\n"
    "report settle 00 00 00 00\n"
    "unload\n";

// Opened once: a module loaded and unloaded per input would take its coverage counters with it.
std::unique_ptr<AddonModule> module;
std::vector<script::Step> settle_steps;
bool clicks_unsettled = true;

// The steps as they are run: see the comment at the top.
std::vector<script::Step> Repeatable(std::vector<script::Step> steps) {
  if (steps.size() > kMaxSteps) steps.resize(kMaxSteps);
  bool pause_left = true;
  std::vector<script::Step> kept;
  for (script::Step& step : steps) {
    bool keep = true;
    std::visit(
        [&](auto& command) {
          using Command = std::decay_t<decltype(command)>;
          if constexpr (std::is_same_v<Command, script::QueueReport> ||
                        std::is_same_v<Command, script::QueueFailures>) {
            command.wait = true;
            bool pauses = true;
            if constexpr (std::is_same_v<Command, script::QueueReport>) {
              pauses = command.bytes.size() < 4;
            } else {
              command.count = 1;
            }
            if (pauses) {
              keep = pause_left;
              pause_left = false;
            }
          } else if constexpr (std::is_same_v<Command, script::Sleep>) {
            command.microseconds = std::min(command.microseconds, kLongestSleep);
          }
        },
        step.command);
    if (keep) kept.push_back(std::move(step));
  }
  return kept;
}

void Mutate(std::vector<std::string>& lines, std::mt19937& random) {
  auto position = [&](size_t end) { return std::uniform_int_distribution<size_t>(0, end)(random); };
  int choice = std::uniform_int_distribution<int>(0, 8)(random);
  if (lines.size() > kLongScript && choice <= 2) choice = 3;
  if (lines.empty() || choice <= 2) {
    const std::vector<std::string> made = fuzzing::GenerateLines(random);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(position(lines.size())), made.begin(),
                 made.end());
    return;
  }
  const size_t at = position(lines.size() - 1);
  switch (choice) {
    case 3:
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
      break;
    case 4:
      lines[at] = fuzzing::GenerateLines(random).front();
      break;
    case 5:
      std::swap(lines[at], lines[position(lines.size() - 1)]);
      break;
    case 6: {
      const std::string copy = lines[at];
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(position(lines.size())), copy);
      break;
    }
    default: {
      // libFuzzer's own byte mutations, with the dictionary of scenario words, on one line.
      std::string& line = lines[at];
      const size_t size = line.size();
      line.resize(size * 2 + 16);
      line.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(line.data()), size, line.size()));
      line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
      break;
    }
  }
}

// The repaired script, shortened from its end until it fits.
size_t Emit(std::vector<std::string> lines, uint8_t* out, size_t max_size) {
  std::string text = fuzzing::RepairScript(fuzzing::JoinLines(lines));
  while (text.size() > max_size) {
    lines = fuzzing::SplitLines(text);
    lines.pop_back();
    text = fuzzing::RepairScript(fuzzing::JoinLines(lines));
  }
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string error;
  module = AddonModule::Open(SCROLLWICK_ADDON_PATH, error);
  Require(module != nullptr, error);
  script::ParsedScript settle = script::CompileScript(kSettleClicks);
  Require(settle.errors.empty(), "the click counter's script does not compile");
  settle_steps = std::move(settle.steps);
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
  std::mt19937 random(seed);
  std::vector<std::string> lines =
      fuzzing::SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));
  const int mutations = std::uniform_int_distribution<int>(1, 3)(random);
  for (int i = 0; i < mutations; ++i) Mutate(lines, random);
  return Emit(std::move(lines), data, max_size);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1,
                                            const uint8_t* data2, size_t size2, uint8_t* out,
                                            size_t max_out_size, unsigned int seed) {
  std::mt19937 random(seed);
  std::vector<std::string> first =
      fuzzing::SplitLines(std::string_view(reinterpret_cast<const char*>(data1), size1));
  const std::vector<std::string> second =
      fuzzing::SplitLines(std::string_view(reinterpret_cast<const char*>(data2), size2));
  // The head of one script and the tail of the other.
  first.resize(std::uniform_int_distribution<size_t>(0, first.size())(random));
  const size_t from = std::uniform_int_distribution<size_t>(0, second.size())(random);
  first.insert(first.end(), second.begin() + static_cast<std::ptrdiff_t>(from), second.end());
  return Emit(std::move(first), out, max_out_size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  script::ParsedScript parsed =
      script::CompileScript(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.errors.empty()) return -1;  // not a script the host would run: not worth keeping
  const std::vector<script::Step> steps = Repeatable(std::move(parsed.steps));

  if (clicks_unsettled) {
    platform::Observer quiet;
    fuzzing::RunScenario(*module, settle_steps, quiet);
    clicks_unsettled = false;
  }
  const fuzzing::ScenarioTraces traces = fuzzing::RunTracedScenario(*module, steps);
  fuzzing::CompareTraces(traces.text, traces.json);
  Require(platform::CountLiveThreads() == 0, "a reader thread outlived the run");
  clicks_unsettled = traces.text.find("event     _MDN") != std::string::npos;
  return 0;
}
