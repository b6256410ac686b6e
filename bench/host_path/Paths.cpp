/*
 * Builds the two in-process ways of moving mouse frames from the node pipes to the sink: the
 * host's own device, reader, delivery and trace objects, and a bare thread per node that copies
 * frames as they are. Each path is running when its constructor returns and is taken down by its
 * destructor. The host path works through process-wide settings (USB backend, observer, event
 * sink), so two of them alive at once would overwrite each other's. The sink and trace descriptors
 * stay the caller's, while each path opens node readers of its own.
 */
#include "host_path/Paths.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "evdev/PipeSource.h"
#include "intelliDevice/intelliDevice.h"
#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "platform/EventSink.h"
#include "platform/Thread.h"
#include "platform/control/Backends.h"
#include "platform/uinput/FrameDelivery.h"
#include "platform/usb/evdev/EvdevDevice.h"
#include "support/BenchPlatform.h"
#include "support/MotionTag.h"
#include "trace/registration_observer.h"
#include "trace/trace_format.h"
#include "trace/trace_observer.h"
#include "trace/trace_writer.h"

namespace bench {
namespace {

using platform::uinput::DescriptorWriter;
using platform::uinput::FrameDelivery;

// Fourteen characters, within the fifteen Linux keeps of a thread's name, so the start-up wait can
// match it whole. It must not begin with the harness prefix, or Path::Threads would leave the
// forwarders out of the figures.
constexpr const char* kForwarderName = "bare forwarder";

std::unique_ptr<platform::uinput::KeyboardLayout> UsLayout() {
  std::string error;
  platform::uinput::LayoutNames names;
  names.layout = "us";
  auto layout = platform::uinput::KeyboardLayout::Compile(names, error);
  if (!layout) throw std::runtime_error(error);
  return layout;
}

// Offers the node mice once, as a bus with nothing coming or going.
class NodeBackend final : public platform::usb::Backend {
 public:
  explicit NodeBackend(std::vector<std::unique_ptr<platform::usb::BackendDevice>> devices)
      : devices_(std::move(devices)) {}
  std::vector<std::unique_ptr<platform::usb::BackendDevice>> Watch(
      platform::usb::BusListener*) override {
    // Moving hands the devices over and leaves the vector empty, so a second Watch would offer no
    // mice.
    return std::move(devices_);
  }
  void Unwatch(platform::usb::BusListener*) override {}

 private:
  std::vector<std::unique_ptr<platform::usb::BackendDevice>> devices_;
};

// The uinput sink past the creation of its device: every call goes to the delivery, as
// UinputSink's do.
class DeliverySink final : public platform::EventSink {
 public:
  explicit DeliverySink(FrameDelivery& delivery) : delivery_(delivery) {}
  void Deliver(const BMessage& message) override { delivery_.Deliver(message); }
  void PassThrough(std::span<const platform::InputEvent> frame) override {
    delivery_.PassThrough(frame);
  }
  void SourceEnded() override { delivery_.EndSource(); }
  bool PressShortcut(std::span<const uint16> keys) override {
    return delivery_.PressShortcut(keys);
  }

 private:
  FrameDelivery& delivery_;
};

class HostPath final : public Path {
 public:
  HostPath(const MouseNodes& nodes, int sink_fd, int trace_fd)
      : platform_(kIdentitySpeed),
        writer_(sink_fd),
        delivery_(UsLayout(), writer_, {}),
        sink_(delivery_) {
    if (trace_fd >= 0) {
      // The stream gets a duplicate because fclose closes the descriptor beneath it; the caller's
      // trace_fd stays open for the next path.
      const int own = fcntl(trace_fd, F_DUPFD_CLOEXEC, 0);
      stream_ = own < 0 ? nullptr : fdopen(own, "w");
      if (stream_ == nullptr) throw std::runtime_error("cannot open a stream on the trace pipe");
      format_ = trace::MakeTextFormat();
      trace_writer_ = std::make_unique<trace::TraceWriter>(stream_, *format_);
      observer_ = std::make_unique<trace::TraceObserver>(*trace_writer_);
    } else {
      observer_ = std::make_unique<trace::RegistrationObserver>();
    }
    // As the host opens the evdev backend when it delivers: the mice grabbed, and what a report
    // cannot carry passed to the sink in use.
    platform::usb::EvdevOptions options;
    options.grab = true;
    options.pass_through = [](std::span<const platform::InputEvent> frame) {
      // The sink is looked up for each frame, not captured, so once the destructor has cleared it
      // a late frame is dropped here.
      if (platform::EventSink* sink = platform::CurrentEventSink()) sink->PassThrough(frame);
    };
    std::vector<std::unique_ptr<platform::usb::BackendDevice>> devices;
    for (int mouse = 0; mouse < nodes.Count(); ++mouse) {
      platform::usb::EvdevNode node;
      node.name = "input/event" + std::to_string(mouse);
      node.path = "/dev/" + node.name;
      node.label = "benchmark mouse";
      node.vendor_id = 0x045E;
      node.product_id = 0x0040;
      devices.push_back(std::make_unique<platform::usb::EvdevDevice>(
          node, std::make_unique<PipeSource>(nodes.OpenReader(mouse)), options));
    }
    backend_ = std::make_unique<NodeBackend>(std::move(devices));
    // Backend, observer and sink are all in place before the device is created and started, so its
    // readers find them from the first report.
    platform::usb::SetBackend(backend_.get());
    platform::SetObserver(observer_.get());
    platform::SetEventSink(&sink_);
    device_ = std::make_unique<IntelliMouseUSBInputDevice>();
    device_->Start(nullptr, nullptr);
    // One reader per node must be up before the constructor returns, so no round begins with a
    // mouse unattended.
    if (!WaitForTasksNamed(kReaderThreadName, static_cast<size_t>(nodes.Count()),
                           std::chrono::seconds(10))) {
      throw std::runtime_error("the readers did not start");
    }
  }

  ~HostPath() override {
    // The source stops first and the outputs follow: the device goes before the sink is cleared
    // and the delivery finished, the trace writer closes while its stream is still open, and
    // fclose comes last. The global observer and backend are replaced before the members they
    // point to are destroyed.
    device_->Stop(nullptr, nullptr);
    device_.reset();
    platform::SetEventSink(nullptr);
    delivery_.Finish();
    if (trace_writer_) trace_writer_->Close();
    platform::SetObserver(nullptr);
    platform::usb::SetBackend(&platform_.Bus());
    if (stream_ != nullptr) std::fclose(stream_);
  }

 private:
  // Order matters: the delivery is built on writer_ and sink_ refers to delivery_, so each is
  // declared after what it uses. device_ comes last and is therefore destroyed first, also when
  // the constructor throws.
  BenchPlatform platform_;
  DescriptorWriter writer_;
  FrameDelivery delivery_;
  DeliverySink sink_;
  std::FILE* stream_ = nullptr;
  std::unique_ptr<trace::TraceFormat> format_;
  std::unique_ptr<trace::TraceWriter> trace_writer_;
  std::unique_ptr<trace::RegistrationObserver> observer_;
  std::unique_ptr<NodeBackend> backend_;
  std::unique_ptr<IntelliMouseUSBInputDevice> device_;
};

class ForwarderPath final : public Path {
 public:
  ForwarderPath(const MouseNodes& nodes, int sink_fd, int trace_fd)
      : sink_fd_(sink_fd), trace_fd_(trace_fd), stop_fd_(eventfd(0, EFD_CLOEXEC)) {
    if (stop_fd_ < 0) throw std::runtime_error("cannot make an eventfd");
    for (int mouse = 0; mouse < nodes.Count(); ++mouse) {
      // Each Line is allocated on its own, so the pointer its thread receives stays valid while
      // the vector grows.
      lines_.push_back(std::make_unique<Line>(Line{this, nodes.OpenReader(mouse), -1}));
    }
    for (auto& line : lines_) {
      line->thread =
          spawn_thread(Entry, kForwarderName, intelliDevice::kReaderPriority, line.get());
      if (line->thread < 0) throw std::runtime_error("cannot start a forwarder");
      // A spawned thread stays suspended until resumed, by which time its id is stored for the
      // destructor to wait on.
      resume_thread(line->thread);
    }
    if (!WaitForTasksNamed(kForwarderName, lines_.size(), std::chrono::seconds(5))) {
      throw std::runtime_error("the forwarders did not start");
    }
  }

  ~ForwarderPath() override {
    const uint64_t one = 1;
    // One write stops every forwarder: none reads the eventfd, so it stays readable for all of
    // them. Each node is closed only after its thread has ended.
    [[maybe_unused]] const ssize_t written = write(stop_fd_, &one, sizeof one);
    for (auto& line : lines_) {
      wait_for_thread(line->thread, nullptr);
      close(line->node);
    }
    close(stop_fd_);
  }

 private:
  struct Line {
    ForwarderPath* path;
    int node;
    thread_id thread;
  };

  static int32 Entry(void* data) {
    static_cast<Line*>(data)->path->Forward(static_cast<Line*>(data)->node);
    return B_OK;
  }

  // What the host's path does with a report, short of everything between: the frame read, the
  // same frame written, and the trace's line for it.
  void Forward(int node) const {
    pollfd fds[] = {{node, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    input_event frame[3];
    char line[128];
    for (;;) {
      if (poll(fds, 2, -1) < 0) continue;
      // Stopping is checked before reading, so frames still queued at the end stay in the pipe.
      if ((fds[1].revents & POLLIN) != 0) return;
      // The node is non-blocking; an empty or partial read goes back to poll, and only a whole
      // frame of three events is passed on.
      if (read(node, frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) continue;
      [[maybe_unused]] const ssize_t written = write(sink_fd_, frame, sizeof frame);
      if (trace_fd_ < 0) continue;
      // The vertical value changes sign: events of 2 and -3 give "y=3 x=2". The line is at most 79
      // characters, so it fits the buffer, and length leaves out the terminating null.
      const int length = std::snprintf(
          line, sizeof line, "event     _MMV when=%lld buttons=0 y=%d x=%d\n",
          static_cast<long long>(MonotonicNanos() / 1000), -frame[1].value, frame[0].value);
      [[maybe_unused]] const ssize_t traced = write(trace_fd_, line, static_cast<size_t>(length));
    }
  }

  const int sink_fd_, trace_fd_, stop_fd_;
  std::vector<std::unique_ptr<Line>> lines_;
};

}  // namespace

std::vector<TaskStats> Path::Threads() const {
  // The caller is taken to be the feeder, so calling this from another thread would count the
  // feeder as the path's. The rfind at position 0 tests for a name that starts with the prefix.
  const pid_t feeder = gettid();
  std::vector<TaskStats> tasks = ReadTasks();
  std::erase_if(tasks, [feeder](const TaskStats& task) {
    return task.tid == feeder || task.name.rfind(kHarnessThreadPrefix, 0) == 0;
  });
  return tasks;
}

std::unique_ptr<Path> MakeHostPath(const MouseNodes& nodes, int sink_fd, int trace_fd) {
  return std::make_unique<HostPath>(nodes, sink_fd, trace_fd);
}

std::unique_ptr<Path> MakeForwarderPath(const MouseNodes& nodes, int sink_fd, int trace_fd) {
  return std::make_unique<ForwarderPath>(nodes, sink_fd, trace_fd);
}

}  // namespace bench
