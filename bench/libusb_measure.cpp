// Measures the libusb backend with mocked wheel mice, through the whole add-on:
//   - while the mice are plugged in and idle: CPU time and wake-ups of every thread of the process;
//   - the time from a report completing at the device to its event reaching the input server, and
//     the wake-ups of our threads per report, the reports going to each mouse in turn.
//
// Usage: scrollwick_libusb_measure [--mice N] [--idle SECONDS] [--reports N] [--rate PER_SECOND]
// Reports go out on a steady beat (250 a second by default: a report costs umockdev a few hundred
// microseconds of round trips, so a faster beat would find the last one still under way),
// each one only after the previous one's event has arrived and its reader waits again, and the
// latency counts from each beat's due time.
// The mocked device answers over umockdev's socket instead of the kernel, so the latency includes
// that round trip, and every usbfs request blocks its thread once or more; those switches are
// counted apart (IoctlSwitches) and taken out of the wake-ups. The idle figures are those of the
// real code paths.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "libusb/IoctlSwitches.h"
#include "libusb/mock/MockUsbBus.h"
#include "platform/Clock.h"
#include "platform/Message.h"
#include "platform/control/Backends.h"
#include "platform/control/Observer.h"
#include "platform/usb/libusb/LibusbBackend.h"
#include "support/Pacer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when each event arrives.
class TimingObserver final : public platform::Observer {
 public:
  status_t MessageEnqueued(std::unique_ptr<BMessage>) override {
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    last_ = now;
    ++count_;
    changed_.notify_all();
    return B_OK;
  }

  // The arrival time of event number `count` (from 1); false after a second without it.
  bool WaitFor(size_t count, Clock::time_point& arrived) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(1), [&] { return count_ >= count; })) {
      return false;
    }
    arrived = last_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t count_ = 0;
  Clock::time_point last_;
};

struct ThreadSample {
  std::string name;
  long switches = 0;  // voluntary and involuntary context switches: one per wake-up at least
  double cpu_seconds = 0;
};

std::map<int, ThreadSample> SampleThreads() {
  std::map<int, ThreadSample> threads;
  const long ticks = sysconf(_SC_CLK_TCK);
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const int tid = std::stoi(task.path().filename());
    ThreadSample sample;
    std::ifstream comm(task.path() / "comm");
    std::getline(comm, sample.name);
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        sample.switches += std::stol(line.substr(line.find(':') + 1));
      }
    }
    std::ifstream stat(task.path() / "stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(content.substr(content.rfind(')') + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;) values.push_back(value);
    if (values.size() > 12) {
      sample.cpu_seconds = (std::stod(values[11]) + std::stod(values[12])) / ticks;
    }
    threads[tid] = sample;
  }
  return threads;
}

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int Argument(int argc, char** argv, const std::string& name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == name) return std::atoi(argv[i + 1]);
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word != "--mice" && word != "--idle" && word != "--reports" && word != "--rate") {
      std::fprintf(stderr,
                   "usage: %s [--mice N] [--idle SECONDS] [--reports N] [--rate PER_SECOND]\n",
                   argv[0]);
      return 2;
    }
    ++i;
  }
  const int mice = std::max(1, Argument(argc, argv, "--mice", 2));
  const int idle_seconds = std::max(1, Argument(argc, argv, "--idle", 5));
  const int reports = std::max(10, Argument(argc, argv, "--reports", 5000));
  const int rate = std::clamp(Argument(argc, argv, "--rate", 250), 1, 100000);

  usb_mock::MockUsbBus bus;
  // The threads there are before libusb and the add-on start (this one, umockdev's, GLib's) are
  // not ours.
  const auto not_ours = SampleThreads();
  const auto fixture = usb_mock::ReadRecords(usb_mock::WheelMouseFixturePath());
  bus.Plug(fixture[0]);
  std::vector<usb_mock::MockUsbDevice*> devices = {&bus.Plug(fixture[1])};
  for (int extra = 1; extra < mice; ++extra) {
    devices.push_back(&bus.Plug(usb_mock::MakeRecord(usb_mock::DeviceSpec{.address = 2 + extra})));
  }

  TimingObserver observer;
  platform::SetObserver(&observer);
  platform::usb::LibusbBackend backend;
  if (backend.InitCheck() != B_OK) {
    std::fprintf(stderr, "%s\n", backend.InitError().c_str());
    return 1;
  }
  platform::usb::SetBackend(&backend);
  auto addon = std::make_unique<IntelliMouseUSBInputDevice>();
  addon->Start(kDeviceName, nullptr);
  for (auto* device : devices) {
    if (!device->WaitForReader()) {
      std::fprintf(stderr, "a mouse got no reader\n");
      return 1;
    }
  }

  // Idle: every reader waits in its transfer; nothing should run. The pause lets the threads that
  // just handed over their requests reach their waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto before = SampleThreads();
  const double cpu_before = ProcessCpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
  const double cpu_idle = ProcessCpuSeconds() - cpu_before;
  const auto after = SampleThreads();
  std::printf("idle with %d mice for %d s: process CPU %.3f ms (%.4f %% of one core)\n", mice,
              idle_seconds, cpu_idle * 1e3, 100.0 * cpu_idle / idle_seconds);
  std::printf("  %-18s %8s %10s\n", "thread", "wake-ups", "CPU ms");
  long idle_wakeups = 0;
  for (const auto& [tid, sample] : after) {
    auto earlier = before.find(tid);
    if (earlier == before.end()) continue;
    const long switches = sample.switches - earlier->second.switches;
    if (not_ours.count(tid) == 0) idle_wakeups += switches;
    std::printf("  %-18s %8ld %10.1f\n", sample.name.c_str(), switches,
                (sample.cpu_seconds - earlier->second.cpu_seconds) * 1e3);
  }
  std::printf("  all our threads: %ld wake-ups while idle\n", idle_wakeups);

  // Latency and wake-ups: each report goes to a reader that waits for it, one at a time, to each
  // mouse in turn.
  std::vector<double> micros;
  micros.reserve(reports);
  const auto threads_before = SampleThreads();
  const auto inside_before = libusb_measure::SwitchesInsideIoctl();
  bench::Pacer pacer(std::chrono::nanoseconds(1'000'000'000 / rate));
  const auto load_begins = Clock::now();
  for (int i = 0; i < reports; ++i) {
    pacer.WaitForNextBeat();
    const Clock::time_point due{std::chrono::nanoseconds(pacer.DueNanos())};
    usb_mock::MockUsbDevice& mouse = *devices[static_cast<size_t>(i) % devices.size()];
    const uint8_t dx = ((i / mice) % 2 == 0) ? 0x01 : 0xff;
    mouse.QueueReport({0x00, dx, 0x00, 0x00});
    Clock::time_point arrived;
    if (!observer.WaitFor(static_cast<size_t>(i) + 1, arrived)) {
      std::fprintf(stderr, "report %d made no event\n", i);
      return 1;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(arrived - due).count());
    if (!mouse.WaitForReader()) {
      std::fprintf(stderr, "the reader did not come back after report %d\n", i);
      return 1;
    }
  }
  const double load_seconds = std::chrono::duration<double>(Clock::now() - load_begins).count();
  const auto threads_after = SampleThreads();
  const auto inside_after = libusb_measure::SwitchesInsideIoctl();
  const auto inside = [](const std::map<int, long>& counts, int tid) {
    auto found = counts.find(tid);
    return found != counts.end() ? found->second : 0L;
  };
  std::printf(
      "%d reports, %d to each of %d mice in turn, offered %d/s, achieved %.0f/s, %llu beats "
      "reached more than a period late: wake-ups of our threads\n",
      reports, reports / mice, mice, rate, reports / load_seconds,
      static_cast<unsigned long long>(pacer.BeatsBehind()));
  std::printf("  %-18s %8s %14s %10s %10s\n", "thread", "switches", "inside ioctl", "wake-ups",
              "per report");
  long our_wakeups = 0;
  for (const auto& [tid, sample] : threads_after) {
    auto earlier = threads_before.find(tid);
    if (earlier == threads_before.end() || not_ours.count(tid) != 0) continue;
    const long switches = sample.switches - earlier->second.switches;
    const long in_ioctl = inside(inside_after, tid) - inside(inside_before, tid);
    our_wakeups += switches - in_ioctl;
    std::printf("  %-18s %8ld %14ld %10ld %10.2f\n", sample.name.c_str(), switches, in_ioctl,
                switches - in_ioctl, static_cast<double>(switches - in_ioctl) / reports);
  }
  std::printf(
      "  all our threads: %.2f wake-ups per report (outside the mock's ioctl round trips)\n",
      static_cast<double>(our_wakeups) / reports);
  std::sort(micros.begin(), micros.end());
  const auto at = [&](double quantile) {
    return micros[static_cast<size_t>(quantile * static_cast<double>(micros.size() - 1))];
  };
  std::printf(
      "report to event, from each beat's due time, over %d reports: median %.1f us, p90 %.1f us, "
      "p99 %.1f us, max %.1f us\n",
      reports, at(0.5), at(0.9), at(0.99), micros.back());

  // Stopping with every reader waiting: each transfer is cancelled, each mouse handed back.
  for (auto* device : devices) device->WaitForReader();
  const auto stop_begins = Clock::now();
  addon->Stop(kDeviceName, nullptr);
  std::printf("stop with %d idle mice: %.2f ms\n", mice,
              std::chrono::duration<double, std::milli>(Clock::now() - stop_begins).count());
  addon.reset();
  platform::SetObserver(nullptr);
  platform::usb::SetBackend(nullptr);
  return 0;
}
