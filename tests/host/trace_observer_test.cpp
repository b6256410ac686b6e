// The host's observer: the trace writer keeps a copy of each effect, which owns its texts and
// message, so a line formatted after the caller's data is gone reads as the effect did; a
// registration is a line per device; and the effects whose aftermath the caller prints are
// written before the observer returns.
#include "trace/trace_observer.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/InputServerDevice.h"
#include "trace/trace_format.h"
#include "trace/trace_writer.h"
#include "trace_writer_support.h"

namespace {

namespace effect = platform::effect;
using trace_writer_test::Contents;
using trace_writer_test::Text;

// The caller's data an effect views: filled before the effect is reported, and scribbled over
// and freed once the observer has returned, as the platform's buffers are.
struct CallersData {
  std::unique_ptr<std::string> first = std::make_unique<std::string>();
  std::unique_ptr<std::string> second = std::make_unique<std::string>();
  std::unique_ptr<BMessage> message = std::make_unique<BMessage>();

  void Forget() {
    first->assign(first->size(), 'X');
    second->assign(second->size(), 'X');
    message->MakeEmpty();
    first.reset();
    second.reset();
    message.reset();
  }
};

struct KeptCase {
  const char* name;
  platform::Effect (*report)(CallersData& data);  // the effect as the platform builds it
  const char* line;
};

void PrintTo(const KeptCase& kept, std::ostream* os) {
  *os << kept.name;
}

const KeptCase kKeptCases[] = {
    {"log",
     [](CallersData& d) -> platform::Effect {
       *d.first = "/boot/home/a log file";
       *d.second = "Wheel: -1, a line longer than a short string";
       return effect::FileWrite{*d.first, std::string_view(*d.second)};
     },
     R"(log       "/boot/home/a log file" "Wheel: -1, a line longer than a short string")"},
    {"control",
     [](CallersData& d) -> platform::Effect {
       *d.first = "a mouse of a long name";
       return effect::UsbControl{*d.first, {0x21, 0x0b, 1, 0, 0}, B_OK};
     },
     R"(usb       "a mouse of a long name" control type=0x21 request=0x0b value=1 index=0 length=0 ok)"},
    {"thread_start",
     [](CallersData& d) -> platform::Effect {
       *d.first = "USB intelliMouse #1";
       return effect::ThreadStart{3, d.first->c_str(), 104};
     },
     R"(thread    start "USB intelliMouse #1" id=3 priority=104)"},
    {"message",
     [](CallersData& d) -> platform::Effect {
       *d.first = "application/x-vnd.Be-NPOS";
       d.message->what = 'PGET';
       d.message->AddSpecifier("Title");
       d.message->AddSpecifier("Window", 2);
       return effect::MessageSend{*d.first, *d.message};
     },
     "message   application/x-vnd.Be-NPOS PGET specifiers=Title,Window[2]"},
};

class KeptEffectTest : public testing::TestWithParam<KeptCase> {};

// Built as the platform builds an effect, the effect only views the caller's data; the trace
// writer's record is a copy, formatted after that data is gone.
TEST_P(KeptEffectTest, ACopyReadsAsTheEffectAfterTheCallersDataIsGone) {
  CallersData data;
  std::vector<platform::Effect> kept;
  {
    // As the observer is given it: a view of the caller's data.
    const platform::Effect reported = GetParam().report(data);
    kept.push_back(reported);
  }
  // A copy of the copy, and one assigned over another effect, own their data as well.
  kept.push_back(kept.front());
  platform::Effect assigned = effect::WorkspaceActivation{1};
  assigned = kept.front();
  kept.push_back(std::move(assigned));
  data.Forget();

  for (platform::Effect& effect : kept) {
    const trace::Record record(std::in_place_type<platform::Effect>, std::move(effect));
    EXPECT_EQ(trace::FormatRecord(Text(), record), GetParam().line);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeptEffectTest, testing::ValuesIn(kKeptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TraceObserverTest, ARegistrationIsALinePerDeviceAndOneOfNoDevicesNone) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    trace::TraceWriter writer(stream, Text());
    trace::TraceObserver observer(writer);
    int cookie = 0;
    observer.Observe(effect::Registration{
        {{"a", B_KEYBOARD_DEVICE, nullptr}, {"b", B_POINTING_DEVICE, &cookie}}});
    observer.Observe(effect::Registration{});
    observer.Observe(effect::WorkspaceActivation{1});
  }
  EXPECT_EQ(Contents(stream), "register  \"a\" keyboard\nregister  \"b\" pointing\nworkspace 1\n");
  std::fclose(stream);
}

struct WaitCase {
  const char* name;
  platform::Effect effect;
  const char* line;
};

void PrintTo(const WaitCase& wait, std::ostream* os) {
  *os << wait.name;
}

BMessage WindowCommand() {
  BMessage command('CMND');
  command.AddSpecifier("Window", 0);
  return command;
}

const BMessage kWindowCommand = WindowCommand();

const WaitCase kWaitCases[] = {
    {"system", effect::ShellCommand{"echo printed after the line"},
     R"(system    "echo printed after the line")"},
    {"launch", effect::Launch{"/boot/home/a program", B_OK},
     R"(launch    "/boot/home/a program" ok)"},
    {"message", effect::MessageSend{"application/x-vnd.Be-NPOS", kWindowCommand},
     "message   application/x-vnd.Be-NPOS CMND specifiers=Window[0]"},
};

class WaitedEffectTest : public testing::TestWithParam<WaitCase> {};

// What the caller prints after such an effect (a command's output, the browser's own line) comes
// after its line, so the line is in the stream once the observer returns, before any Flush.
TEST_P(WaitedEffectTest, ItsLineIsWrittenBeforeTheObserverReturns) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    trace::TraceWriter writer(stream, Text());
    trace::TraceObserver observer(writer);
    observer.Observe(GetParam().effect);
    EXPECT_EQ(Contents(stream), std::string(GetParam().line) + "\n");
  }
  std::fclose(stream);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WaitedEffectTest, testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
