#include "scenario_session.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "boot_root.h"
#include "device_host.h"
#include "fuzz_check.h"
#include "platform/Message.h"
#include "platform/desktop/DryRunPrograms.h"
#include "platform/desktop/SimulatedDesktop.h"
#include "platform/usb/SimulatedBus.h"
#include "platform_setup.h"
#include "trace/trace_format.h"
#include "trace/trace_observer.h"
#include "trace/trace_writer.h"

namespace fuzzing {
namespace {

// A C stream into memory, for a trace writer.
class MemoryStream {
 public:
  MemoryStream() : stream_(open_memstream(&buffer_, &size_)) {
    Require(stream_ != nullptr, "cannot open a memory stream");
  }
  ~MemoryStream() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  std::FILE* get() { return stream_; }
  // Everything written; the stream is closed.
  std::string Take() {
    std::fclose(stream_);
    stream_ = nullptr;
    return std::string(buffer_, size_);
  }

  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};

// Hands every effect to two observers, one effect at a time, so both see them in one order.
class TeeObserver final : public platform::Observer {
 public:
  TeeObserver(platform::Observer& first, platform::Observer& second)
      : first_(first), second_(second) {}

  status_t MessageEnqueued(std::unique_ptr<BMessage> message) override {
    std::lock_guard lock(mutex_);
    second_.MessageEnqueued(std::make_unique<BMessage>(*message));
    return first_.MessageEnqueued(std::move(message));
  }
  status_t Observe(const platform::Effect& effect) override {
    std::lock_guard lock(mutex_);
    second_.Observe(effect);
    return first_.Observe(effect);
  }

 private:
  std::mutex mutex_;
  platform::Observer& first_;
  platform::Observer& second_;
};

// The observer that knows which device the add-on registered, for the lifecycle calls.
using Registered = std::function<std::optional<platform::RegisteredDevice>()>;

Runner::Result Run(const AddonModule& module, const std::vector<script::Step>& steps,
                   platform::Observer& observer, const Registered& registered) {
  std::string error;
  const std::unique_ptr<BootRoot> boot = BootRoot::Prepare(std::nullopt, error);
  Require(boot != nullptr, error);
  Runner::Result result;
  {
    // Torn down in the reverse order, as the host does: the device before the platform it used.
    platform::usb::SimulatedBus bus;
    platform::desktop::SimulatedDesktop desktop;
    platform::desktop::DryRunPrograms programs;
    const PlatformSetup platform(boot->Path(), bus, desktop, programs, observer,
                                 ClockKind::kVirtual);
    DeviceHost device(module.Entry(), registered);
    Runner runner(bus, desktop, device);
    result = runner.Run(steps);
    // A wait that ran out leaves a thread stuck; the host gives up on the teardown then.
    Require(result.outcome != Runner::Outcome::kTimedOut,
            "line " + std::to_string(result.line) + ": " + result.message);
  }
  return result;
}

}  // namespace

Runner::Result RunScenario(const AddonModule& module, const std::vector<script::Step>& steps,
                           platform::Observer& observer) {
  return Run(module, steps, observer, [] { return std::nullopt; });
}

ScenarioTraces RunTracedScenario(const AddonModule& module,
                                 const std::vector<script::Step>& steps) {
  MemoryStream text_stream, json_stream;
  const std::unique_ptr<trace::TraceFormat> text_format = trace::MakeTextFormat();
  const std::unique_ptr<trace::TraceFormat> json_format = trace::MakeJsonFormat();
  trace::TraceWriter text_writer(text_stream.get(), *text_format);
  trace::TraceWriter json_writer(json_stream.get(), *json_format);
  trace::TraceObserver text_observer(text_writer);
  trace::TraceObserver json_observer(json_writer);
  TeeObserver both(text_observer, json_observer);
  ScenarioTraces traces;
  traces.result =
      Run(module, steps, both, [&text_observer] { return text_observer.RegisteredDevice(); });
  // Everything written, and the writers done with their streams.
  text_writer.Close();
  json_writer.Close();
  traces.text = text_stream.Take();
  traces.json = json_stream.Take();
  return traces;
}

}  // namespace fuzzing
