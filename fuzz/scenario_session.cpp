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

  status_t DevicesRegistered(const std::vector<platform::RegisteredDevice>& devices) override {
    std::lock_guard lock(mutex_);
    second_.DevicesRegistered(devices);
    return first_.DevicesRegistered(devices);
  }
  status_t MessageEnqueued(std::unique_ptr<BMessage> message) override {
    std::lock_guard lock(mutex_);
    second_.MessageEnqueued(std::make_unique<BMessage>(*message));
    return first_.MessageEnqueued(std::move(message));
  }
  void FileWritten(std::string_view path, std::string_view bytes) override {
    Both([&](platform::Observer& to) { to.FileWritten(path, bytes); });
  }
  void UsbConfigurationSet(std::string_view device, uint32 index, status_t result) override {
    Both([&](platform::Observer& to) { to.UsbConfigurationSet(device, index, result); });
  }
  void UsbControlTransfer(std::string_view device, const platform::ControlRequest& request,
                          status_t result) override {
    Both([&](platform::Observer& to) { to.UsbControlTransfer(device, request, result); });
  }
  void ThreadStarted(thread_id id, std::string_view name, int32 priority) override {
    Both([&](platform::Observer& to) { to.ThreadStarted(id, name, priority); });
  }
  void ThreadEnded(thread_id id, std::string_view name) override {
    Both([&](platform::Observer& to) { to.ThreadEnded(id, name); });
  }
  void ShellCommand(std::string_view command_line) override {
    Both([&](platform::Observer& to) { to.ShellCommand(command_line); });
  }
  void Launched(std::string_view path, status_t result) override {
    Both([&](platform::Observer& to) { to.Launched(path, result); });
  }
  void WorkspaceActivated(int32 index) override {
    Both([&](platform::Observer& to) { to.WorkspaceActivated(index); });
  }
  void TeamMinimized(const BRect& frame, team_id team, bool zoom) override {
    Both([&](platform::Observer& to) { to.TeamMinimized(frame, team, zoom); });
  }
  void MessageSent(std::string_view signature, const BMessage& message) override {
    Both([&](platform::Observer& to) { to.MessageSent(signature, message); });
  }

 private:
  template <typename Call>
  void Both(const Call& call) {
    std::lock_guard lock(mutex_);
    call(first_);
    call(second_);
  }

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
    desktop.SetDryRun(true);
    const PlatformSetup platform(boot->Path(), bus, desktop, observer, ClockKind::kVirtual);
    DeviceHost device(module, registered);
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
