// What the live service's button watch costs a mouse's reader thread: one interrupt transfer
// straight from a device that has its report ready, against the same transfer through the watch,
// with nobody listening (reports that only move, and reports whose buttons change every time) and
// with the service listening (each change queued; the queue is emptied outside the timing).
// Every heap allocation on the benchmark's thread is counted.
#include <benchmark/benchmark.h>

#include "button_watch.h"
#include "support/AllocationCounter.h"

namespace {

// A device whose next report is always there, alternating between two.
class ReadyDevice final : public platform::usb::BackendDevice {
 public:
  ReadyDevice(uint8 first_buttons, uint8 second_buttons)
      : buttons_{first_buttons, second_buttons} {}
  const std::string& Name() const override { return name_; }
  const platform::usb::DeviceDescriptor& Descriptor() const override { return descriptor_; }
  status_t Open() override { return B_OK; }
  status_t SetConfiguration(uint32) override { return B_OK; }
  status_t ControlTransfer(uint8, uint8, uint16, uint16, uint16, void*) override { return B_OK; }
  status_t InterruptTransfer(uint8, void* data, uint32, uint32* actual_length) override {
    uint8* report = static_cast<uint8*>(data);
    report[0] = buttons_[next_ ^= 1];
    report[1] = 1;
    report[2] = 0xff;
    report[3] = 0;
    *actual_length = 4;
    return B_OK;
  }
  void CancelTransfers(uint8) override {}

 private:
  const std::string name_ = "input/event5";
  const platform::usb::DeviceDescriptor descriptor_{};
  const uint8 buttons_[2];
  int next_ = 0;
};

// A bus with one such device present.
class ReadyBus final : public platform::usb::Backend {
 public:
  ReadyBus(uint8 first, uint8 second) : first_(first), second_(second) {}
  std::vector<std::unique_ptr<platform::usb::BackendDevice>> Watch(
      platform::usb::BusListener*) override {
    std::vector<std::unique_ptr<platform::usb::BackendDevice>> present;
    present.push_back(std::make_unique<ReadyDevice>(first_, second_));
    return present;
  }
  void Unwatch(platform::usb::BusListener*) override {}

 private:
  const uint8 first_, second_;
};

class NoListener final : public platform::usb::BusListener {
 public:
  void DeviceArrived(std::unique_ptr<platform::usb::BackendDevice>) override {}
  void DeviceLeft(const std::string&) override {}
  bool WaitUntilDelivered(std::chrono::milliseconds) override { return true; }
};

void Transfers(benchmark::State& state, platform::usb::BackendDevice& device) {
  uint8 report[4];
  uint32 length = 0;
  const uint64 before = bench::AllocationsOnThisThread();
  for (auto _ : state) {
    device.InterruptTransfer(0x81, report, sizeof report, &length);
    benchmark::DoNotOptimize(report);
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(bench::AllocationsOnThisThread() - before),
                         benchmark::Counter::kAvgIterations);
}

void Direct(benchmark::State& state) {
  ReadyDevice device(0x00, 0x01);
  Transfers(state, device);
}

void Watched(benchmark::State& state, uint8 first, uint8 second, bool listening) {
  ReadyBus bus(first, second);
  ButtonWatch watch(bus, "/dev/");
  NoListener listener;
  std::vector<std::unique_ptr<platform::usb::BackendDevice>> devices = watch.Watch(&listener);
  watch.SetListening(listening);
  if (!listening) {
    Transfers(state, *devices[0]);
    return;
  }
  std::vector<ButtonTransition> presses;
  presses.reserve(PressQueue::kCapacity);
  uint8 report[4];
  uint32 length = 0;
  uint64 dropped = 0;
  int queued = 0;
  const uint64 before = bench::AllocationsOnThisThread();
  for (auto _ : state) {
    devices[0]->InterruptTransfer(0x81, report, sizeof report, &length);
    if (++queued == static_cast<int>(PressQueue::kCapacity)) {
      state.PauseTiming();
      presses.clear();
      watch.Presses().Take(presses, dropped);
      queued = 0;
      state.ResumeTiming();
    }
  }
  // Taking the queue into the reserved vector allocates nothing either.
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(bench::AllocationsOnThisThread() - before),
                         benchmark::Counter::kAvgIterations);
}

void WatchedMotionNobodyListens(benchmark::State& state) {
  Watched(state, 0x00, 0x00, false);
}
void WatchedButtonsNobodyListens(benchmark::State& state) {
  Watched(state, 0x00, 0x01, false);
}
void WatchedButtonsListened(benchmark::State& state) {
  Watched(state, 0x00, 0x01, true);
}

BENCHMARK(Direct);
BENCHMARK(WatchedMotionNobodyListens);
BENCHMARK(WatchedButtonsNobodyListens);
BENCHMARK(WatchedButtonsListened);

}  // namespace

BENCHMARK_MAIN();
