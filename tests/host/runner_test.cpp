// The runner on its own: what it does with steps that the script check would have refused, and
// how a cancel ends it.
#include "runner.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "addon_module.h"
#include "host_test_support.h"
#include "script/lexer.h"
#include "script/parser.h"

namespace {

using script::ParseScript;

// Run hands the runner what ParseScript returns and never calls CheckScript, so a step such as
// 'start' without a 'load' reaches the runner, which has to refuse it itself.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    module_ = AddonModule::Open(host_testing::kAddonPath, error);
    // A failed open leaves SetUp here, before module_ is dereferenced below, and GoogleTest then
    // skips the test body.
    ASSERT_TRUE(module_) << error;
    device_ = std::make_unique<DeviceHost>(module_->Entry(), [] { return std::nullopt; });
    runner_ = std::make_unique<Runner>(bus_, platform::desktop::Desktop(), *device_);
  }

  Runner::Result Run(const std::string& text) {
    const script::ParsedScript parsed = ParseScript(text);
    EXPECT_TRUE(parsed.errors.empty());
    return runner_->Run(parsed.steps);
  }

  // Members are destroyed in reverse order, so runner_ goes before the bus and the device it was
  // given, and device_ before the module whose Entry() it was built from. Keep this order.
  platform::usb::SimulatedBus bus_;
  std::unique_ptr<AddonModule> module_;
  std::unique_ptr<DeviceHost> device_;
  std::unique_ptr<Runner> runner_;
};

struct Refused {
  std::string script;
  int line;
  std::string message;
};

void PrintTo(const Refused& refused, std::ostream* os) {
  *os << script::Quote(refused.script);
}

class RunnerRefusalTest : public RunnerTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RunnerRefusalTest, FailsTheStepAndStopsThere) {
  const Runner::Result result = Run(GetParam().script);
  EXPECT_EQ(result.outcome, Runner::Outcome::kFailed);
  EXPECT_EQ(result.line, GetParam().line);
  EXPECT_EQ(result.message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RunnerRefusalTest,
    ::testing::Values(Refused{"advance 1s\ncontrol 9\nstart", 2, "'control' needs a loaded device"},
                      Refused{"start", 1, "'start' needs a loaded device"},
                      Refused{"unload", 1, "'unload' needs a loaded device"},
                      Refused{"report m9 00", 1, "no device m9 is plugged"},
                      Refused{"fail m9 2", 1, "no device m9 is plugged"},
                      Refused{"sync m9", 1, "no device m9 is plugged"},
                      Refused{"unplug m9", 1, "no device m9 is plugged"},
                      Refused{"plug m1\nplug m1", 2, "device m1 is plugged already"}));

TEST_F(RunnerTest, CancelEndsASleepAndTheStepsAfterIt) {
  const script::ParsedScript parsed = ParseScript("sleep 1000s\nplug m1\n");
  std::promise<Runner::Result> done;
  std::thread run([&] { done.set_value(runner_->Run(parsed.steps)); });
  // The cancel can arrive before the thread has entered Run or its sleep, and the result must
  // still be kCanceled, so an early cancel may not be lost. The sleep of 1000 s far outlasts the
  // 30 s wait below.
  runner_->Cancel();
  std::future<Runner::Result> result = done.get_future();
  const bool ended = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (!ended) std::abort();  // the thread would never be joinable; fail loudly instead of hanging
  run.join();
  EXPECT_EQ(result.get().outcome, Runner::Outcome::kCanceled);
  EXPECT_FALSE(bus_.IsPlugged("m1"));
}

}  // namespace
