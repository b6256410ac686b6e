// What delivering one message costs on the enqueueing thread, against the bare write(2) of the
// same frame to the same kind of descriptor (a pipe standing for /dev/uinput, whose mocked round
// trip would swamp everything).
//
// Both run in alternating batches on one thread, so that the machine's swings hit them alike; the
// pipe is emptied between batches, outside the timed part, so no write ever waits for a reader.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/InputServerDevice.h"
#include "platform/uinput/FrameDelivery.h"
#include "support/Percentiles.h"
#include "support/ProcessStats.h"

namespace {

using namespace platform::uinput;

constexpr int kPipeBytes = 1 << 20;

// Frames as written, to replay them with bare writes.
class CapturingWriter final : public FrameWriter {
 public:
  bool Write(const Frame& frame) override {
    const auto events = frame.Events();
    frames.emplace_back(events.begin(), events.end());
    return true;
  }
  std::vector<std::vector<input_event>> frames;
};

class Pipe {
 public:
  Pipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    fcntl(fds_[1], F_SETPIPE_SZ, kPipeBytes);
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int WriteEnd() const { return fds_[1]; }
  void Drain() const {
    char buffer[65536];
    while (read(fds_[0], buffer, sizeof buffer) > 0) {
    }
  }

 private:
  int fds_[2];
};

struct Kind {
  const char* name;
  std::vector<BMessage> messages;  // delivered in turn, round and round
};

BMessage Motion() {
  BMessage message(B_MOUSE_MOVED);
  message.AddInt64("when", 0);
  message.AddInt32("buttons", 0);
  message.AddInt32("y", -3);
  message.AddInt32("x", 5);
  return message;
}

BMessage WheelNotch() {
  BMessage message(B_MOUSE_WHEEL_CHANGED);
  message.AddInt64("when", 0);
  message.AddFloat("be:wheel_delta_y", 2);
  return message;
}

BMessage Button(uint32 what, int32 buttons) {
  BMessage message(what);
  message.AddInt64("when", 0);
  message.AddInt32("x", 0);
  message.AddInt32("y", 0);
  message.AddInt32("buttons", buttons);
  if (what == B_MOUSE_DOWN) message.AddInt32("clicks", 1);
  return message;
}

BMessage TypedByte(char byte) {
  BMessage message(B_KEY_DOWN);
  message.AddInt64("when", 0);
  message.AddInt32("be:key_repeat", 1);
  message.AddInt32("modifiers", 0);
  message.AddInt8("byte", static_cast<int8>(byte));
  message.AddInt32("raw_char", byte);
  return message;
}

std::unique_ptr<KeyboardLayout> UsLayout() {
  std::string error;
  LayoutNames names;
  names.layout = "us";
  auto layout = KeyboardLayout::Compile(names, error);
  if (!layout) throw std::runtime_error(error);
  return layout;
}

// Nanoseconds per message for one batch of `count`.
double TimeBatch(int count, const std::function<void(int)>& step) {
  const int64 start = bench::MonotonicNanos();
  for (int i = 0; i < count; ++i) step(i);
  return static_cast<double>(bench::MonotonicNanos() - start) / count;
}

void Measure(const Kind& kind, int rounds, int batch) {
  // The frames the messages make, written by the same code as the measured run.
  CapturingWriter capture;
  {
    FrameDelivery delivery(UsLayout(), capture, {});
    for (const BMessage& message : kind.messages) delivery.Deliver(message);
  }
  capture.frames.resize(kind.messages.size());  // leave out the release at the end

  Pipe pipe;
  DescriptorWriter writer(pipe.WriteEnd());
  FrameDelivery delivery(UsLayout(), writer, {});
  std::vector<double> bare, delivered;
  const size_t turns = kind.messages.size();
  for (int round = 0; round < rounds; ++round) {
    bare.push_back(TimeBatch(batch, [&](int i) {
      const auto& frame = capture.frames[i % turns];
      if (write(pipe.WriteEnd(), frame.data(), frame.size() * sizeof(input_event)) < 0) {
        throw std::runtime_error("write failed");
      }
    }));
    pipe.Drain();
    delivered.push_back(
        TimeBatch(batch, [&](int i) { delivery.Deliver(kind.messages[i % turns]); }));
    pipe.Drain();
  }
  const double b = bench::Median(bare), d = bench::Median(delivered);
  std::printf("| %s | %zu | %.0f | %.0f | **%.2f** |\n", kind.name,
              capture.frames[0].size() * sizeof(input_event), d, b, b > 0 ? d / b : 0);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Cost of delivering one message to the virtual pointer against a bare write(2)");
  int rounds = 201;
  int batch = 2000;
  app.add_option("--rounds", rounds, "Alternating rounds");
  app.add_option("--batch", batch, "Messages per batch");
  bool quick = false;
  app.add_flag("--quick", quick, "A short run, to see that it works");
  CLI11_PARSE(app, argc, argv);
  if (quick) rounds = 21;

  std::printf("### Delivering one message\n\n");
  std::printf(
      "Median over %d alternating batches of %d messages, one thread, a pipe for the node. "
      "Frame: the bytes of the first frame of the kind.\n\n",
      rounds, batch);
  std::printf(
      "| message | frame bytes | deliver ns | bare write(2) ns | ratio (goal <= 1.5) |\n"
      "|---|---:|---:|---:|---:|\n");
  const std::vector<Kind> kinds = {
      {"motion", {Motion()}},
      {"wheel notch", {WheelNotch()}},
      {"button press, release", {Button(B_MOUSE_DOWN, 1), Button(B_MOUSE_UP, 0)}},
      {"copy (Ctrl+C)", {BMessage(B_COPY)}},
      {"typed 'a'", {TypedByte('a')}},
      {"typed 'A' (Shift)", {TypedByte('A')}},
  };
  for (const Kind& kind : kinds) Measure(kind, rounds, batch);
  std::printf("\n");
  return 0;
}
