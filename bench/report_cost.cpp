// What one report costs on the reader thread, from the decoded report to the message handed to
// EnqueueMessage, beside a straight-line build of the same message measured in the same run.
//
// Each event is timed over many repetitions, interleaved at random with the others so that a noisy
// neighbour hits every benchmark alike; the table gives the median repetition of each. Every heap
// allocation on the benchmark's thread is counted.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "platform/Clock.h"
#include "platform/InputPreferences.h"
#include "platform/control/Observer.h"
#include "platform/control/Preferences.h"
#include "support/AllocationCounter.h"
#include "support/BenchPlatform.h"
#include "support/CommandLine.h"
#include "support/Percentiles.h"
#include "support/PlainStructEvents.h"

namespace {

// The input server's queue, reduced to taking the message and freeing it.
class DroppingObserver final : public platform::Observer {
 public:
  status_t MessageEnqueued(std::unique_ptr<BMessage>) override { return B_OK; }
};

// Two devices: one as a host has it, and one whose log file could not be opened, so that do_wheel
// can be timed without its log write. Buttons 0 to 2 are the three mouse buttons.
struct Devices {
  Devices()
      : with_log_platform(platform::kDefaultMouseSpeed, true),
        with_log(MakeDevice(&with_log_platform)),
        without_log_platform(platform::kDefaultMouseSpeed, false),
        without_log(MakeDevice(nullptr)) {}

  // Writing the settings would make the home directory, so the device without a log has none.
  static std::unique_ptr<IntelliMouseUSBInputDevice> MakeDevice(const bench::BenchPlatform* setup) {
    if (setup != nullptr) setup->WriteSettings("0\n1\n2\n43\n43\n");
    return std::make_unique<IntelliMouseUSBInputDevice>();
  }

  bench::BenchPlatform with_log_platform;
  std::unique_ptr<IntelliMouseUSBInputDevice> with_log;
  bench::BenchPlatform without_log_platform;
  std::unique_ptr<IntelliMouseUSBInputDevice> without_log;
};

Devices* devices = nullptr;

// The plain-struct build of the same paths, with a queue that frees what it is given.
class FreeingQueue final : public bench::PlainEventQueue {
 public:
  void Enqueue(bench::PlainEvent* event) override { delete event; }
};
FreeingQueue plain_queue;
bench::PlainStructDevice plain_device(&plain_queue);

// The baselines: the message each event yields, built in a straight line and freed, as the
// observer frees it. No lock, no dispatch, no scaling.
[[gnu::noinline]] void BaselineMotion(int dx, int dy) {
  BMessage* message = new BMessage(B_MOUSE_MOVED);
  message->AddInt64("when", system_time());
  message->AddInt32("buttons", 0);
  message->AddInt32("y", -4 * dy);
  message->AddInt32("x", 4 * dx);
  benchmark::DoNotOptimize(message);
  delete message;
}

[[gnu::noinline]] void BaselineWheel(int wheel) {
  BMessage* message = new BMessage(B_MOUSE_WHEEL_CHANGED);
  message->AddInt64("when", system_time());
  message->AddFloat("be:wheel_delta_y", static_cast<float>(-2 * wheel));
  benchmark::DoNotOptimize(message);
  delete message;
}

[[gnu::noinline]] void BaselineButton(bool pressed) {
  BMessage* message = new BMessage(pressed ? B_MOUSE_DOWN : B_MOUSE_UP);
  message->AddInt64("when", system_time());
  message->AddInt32("x", 0);
  message->AddInt32("y", 0);
  message->AddInt32("buttons", pressed ? 1 : 0);
  if (pressed) message->AddInt32("clicks", 1);
  benchmark::DoNotOptimize(message);
  delete message;
}

template <typename Body>
void CountingAllocations(benchmark::State& state, Body body) {
  uint64 allocations = 0;
  for (auto _ : state) {
    const uint64 before = bench::AllocationsOnThisThread();
    body();
    allocations += bench::AllocationsOnThisThread() - before;
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

// dx 3 and dy -2 take the scaled path of do_move.
void Motion(benchmark::State& state) {
  CountingAllocations(state, [] { devices->with_log->do_move(3, -2); });
}
void MotionBaseline(benchmark::State& state) {
  CountingAllocations(state, [] { BaselineMotion(3, -2); });
}
void Wheel(benchmark::State& state) {
  CountingAllocations(state, [] { devices->with_log->do_wheel(1); });
}
void WheelWithoutLog(benchmark::State& state) {
  CountingAllocations(state, [] { devices->without_log->do_wheel(1); });
}
void LogRecordAlone(benchmark::State& state) {
  CountingAllocations(state, [] { devices->with_log->Log("Wheel: 1"); });
}
void WheelBaseline(benchmark::State& state) {
  CountingAllocations(state, [] { BaselineWheel(1); });
}
// A press is a press whatever came before it: each one counts a click, marks the button held and
// builds its message, so repeated presses time the press path alone. Likewise for releases.
void Press(benchmark::State& state) {
  CountingAllocations(state, [] { devices->with_log->do_button(0, kButtonPressed); });
}
void PressBaseline(benchmark::State& state) {
  CountingAllocations(state, [] { BaselineButton(true); });
}
void Release(benchmark::State& state) {
  CountingAllocations(state, [] { devices->with_log->do_button(0, kButtonReleased); });
}
void ReleaseBaseline(benchmark::State& state) {
  CountingAllocations(state, [] { BaselineButton(false); });
}

void MotionPlain(benchmark::State& state) {
  CountingAllocations(state, [] { plain_device.Move(3, -2); });
}
void WheelPlain(benchmark::State& state) {
  CountingAllocations(state, [] { plain_device.Wheel(1); });
}
void PressPlain(benchmark::State& state) {
  CountingAllocations(state, [] { plain_device.Button(0, true); });
}
void ReleasePlain(benchmark::State& state) {
  CountingAllocations(state, [] { plain_device.Button(0, false); });
}

BENCHMARK(Motion);
BENCHMARK(MotionPlain);
BENCHMARK(WheelPlain);
BENCHMARK(PressPlain);
BENCHMARK(ReleasePlain);
BENCHMARK(MotionBaseline);
BENCHMARK(Wheel);
BENCHMARK(WheelWithoutLog);
BENCHMARK(LogRecordAlone);
BENCHMARK(WheelBaseline);
BENCHMARK(Press);
BENCHMARK(PressBaseline);
BENCHMARK(Release);
BENCHMARK(ReleaseBaseline);

struct Figures {
  std::vector<double> nanos;
  std::vector<double> allocations;
};

// Shows every repetition on the error stream and keeps them for the table.
class RepetitionCollector final : public benchmark::ConsoleReporter {
 public:
  RepetitionCollector() : benchmark::ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      Figures& figures = figures_[run.run_name.function_name];
      figures.nanos.push_back(run.GetAdjustedRealTime());
      auto allocations = run.counters.find("allocs");
      if (allocations != run.counters.end()) figures.allocations.push_back(allocations->second);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double MedianNanos(const std::string& name) const { return Find(name).Median(&Figures::nanos); }
  double MedianAllocations(const std::string& name) const {
    return Find(name).Median(&Figures::allocations);
  }
  size_t Repetitions(const std::string& name) const { return figures_.at(name).nanos.size(); }

 private:
  struct View {
    const Figures* figures;
    double Median(std::vector<double> Figures::*field) const {
      return figures ? bench::Median(figures->*field) : 0;
    }
  };
  View Find(const std::string& name) const {
    auto found = figures_.find(name);
    return {found != figures_.end() ? &found->second : nullptr};
  }

  std::map<std::string, Figures> figures_;
};

void PrintTable(const RepetitionCollector& runs) {
  struct Row {
    const char* event;
    const char* measured;
    const char* baseline;
    const char* plain;
  };
  const Row rows[] = {
      {"motion, `do_move(3, -2)`", "Motion", "MotionBaseline", "MotionPlain"},
      {"wheel, `do_wheel(1)`, log write included", "Wheel", "WheelBaseline", "WheelPlain"},
      {"wheel, `do_wheel(1)`, log write excluded", "WheelWithoutLog", "WheelBaseline",
       "WheelPlain"},
      {"the log write alone, `Log(\"Wheel: 1\")`", "LogRecordAlone", nullptr, nullptr},
      {"press, `do_button(0, 2)`, code 0", "Press", "PressBaseline", "PressPlain"},
      {"release, `do_button(0, 1)`, code 0", "Release", "ReleaseBaseline", "ReleasePlain"},
  };
  std::printf("### Cost of one report on the reader thread\n\n");
  std::printf("Median of %zu interleaved repetitions each.\n\n", runs.Repetitions("Motion"));
  std::printf(
      "Two baselines: the same message built as a `BMessage` in a straight line (no lock, no "
      "dispatch, no scaling), and the add-on's own steps around a plain struct instead of a "
      "`BMessage` (`bench/support/PlainStructEvents.h`).\n\n");
  std::printf(
      "| event | scrollwick ns | straight-line `BMessage` ns | ratio (goal < 1.5) | plain "
      "struct ns | ratio (goal <= 2) | allocations per event (goal <= 1) | baseline "
      "allocations |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  auto ratio = [](double value, double base) { return base > 0 ? value / base : 0; };
  for (const Row& row : rows) {
    const double measured = runs.MedianNanos(row.measured);
    if (row.baseline == nullptr) {
      std::printf("| %s | %.1f | | | | | %.2f | |\n", row.event, measured,
                  runs.MedianAllocations(row.measured));
      continue;
    }
    const double baseline = runs.MedianNanos(row.baseline);
    const double plain = runs.MedianNanos(row.plain);
    std::printf("| %s | %.1f | %.1f | %.2f | %.1f | %.2f | %.2f | %.2f |\n", row.event, measured,
                baseline, ratio(measured, baseline), plain, ratio(measured, plain),
                runs.MedianAllocations(row.measured), runs.MedianAllocations(row.baseline));
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app(
      "Times one report on the reader thread against a straight-line baseline. Flags "
      "of Google Benchmark (--benchmark_*) pass through.");
  bool quick = false;
  app.add_flag("--quick", quick, "fewer and shorter repetitions");
  app.allow_extras();
  if (const auto exit_code = bench::ParseCommandLine(app, argc, argv)) return *exit_code;

  std::vector<std::string> arguments = {argv[0]};
  arguments.push_back(quick ? "--benchmark_repetitions=5" : "--benchmark_repetitions=20");
  arguments.push_back(quick ? "--benchmark_min_time=0.02" : "--benchmark_min_time=0.1");
  arguments.push_back("--benchmark_enable_random_interleaving=true");
  for (const std::string& extra : app.remaining()) arguments.push_back(extra);  // later flags win
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  int count = static_cast<int>(pointers.size());
  benchmark::Initialize(&count, pointers.data());
  if (benchmark::ReportUnrecognizedArguments(count, pointers.data())) return 2;

  DroppingObserver observer;
  platform::SetObserver(&observer);
  {
    Devices built;
    devices = &built;
    RepetitionCollector collector;
    collector.SetOutputStream(&std::cerr);
    collector.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    PrintTable(collector);
    devices = nullptr;
  }
  platform::SetObserver(nullptr);
  return 0;
}
