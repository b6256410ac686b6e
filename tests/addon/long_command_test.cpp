// A command that runs for a long time holds up only the mouse whose button started it, and never
// the settings: the action works on its own copy of the text, without the settings lock.
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "intelliDriver/button_action.h"
#include "support/DesktopTest.h"
#include "support/Fifo.h"

namespace {

using ::testing::ElementsAre;
using testing_support::Fifo;

class LongCommandTest : public testing_support::ButtonDeviceTest {
 protected:
  void SetUp() override {
    ButtonDeviceTest::SetUp();
    desktop().SetDryRun(false);
    first_gate = std::make_unique<Fifo>(boot_directory + "/first-gate");
    second_gate = std::make_unique<Fifo>(boot_directory + "/second-gate");
    started = std::make_unique<Fifo>(boot_directory + "/started");
  }
  void TearDown() override {
    // Whatever happened, every command waiting at a gate can finish, so the readers can end.
    first_gate->Write("go\n");
    second_gate->Write("go\n");
    ButtonDeviceTest::TearDown();
    first_gate.reset();
    second_gate.reset();
    started.reset();
  }

  // Tells the test it started, then waits until the gate opens.
  std::string WaitAt(const Fifo& gate, const std::string& name) {
    return "echo " + name + " > '" + started->path() + "'; read line < '" + gate.path() + "'";
  }

  static std::string Shell(const std::string& line) {
    return testing_support::TraceLine(platform::effect::ShellCommand{line});
  }

  // The x of every pointer motion enqueued so far.
  std::vector<int32> MotionXs() {
    std::vector<int32> xs;
    for (const BMessage& message : recorder.Messages()) {
      int32 x;
      if (message.what == B_MOUSE_MOVED && message.FindInt32("x", &x) == B_OK) xs.push_back(x);
    }
    return xs;
  }

  std::unique_ptr<Fifo> first_gate;
  std::unique_ptr<Fifo> second_gate;
  std::unique_ptr<Fifo> started;
};

TEST_F(LongCommandTest, EachMouseWaitsOnlyForItsOwnCommand) {
  Assign(0, ACTION_RUN_COMMAND, WaitAt(*first_gate, "first"));
  Assign(2, ACTION_RUN_COMMAND, WaitAt(*second_gate, "second"));
  ASSERT_EQ(device->Start("mice", nullptr), B_OK);
  ASSERT_TRUE(bus.Plug(platform::usb::WheelMouse("m1")));
  ASSERT_TRUE(bus.Plug(platform::usb::WheelMouse("m2")));

  // Mouse 1 presses button 0 and then moves right; the move waits behind the command.
  ASSERT_TRUE(bus.QueueReport("m1", {0x01, 0, 0, 0}, false));
  ASSERT_TRUE(bus.QueueReport("m1", {0x01, 1, 0, 0}, false));
  EXPECT_EQ(started->ReadLine(), "first");
  // Mouse 2 still moves.
  ASSERT_TRUE(bus.QueueReport("m2", {0x00, 0xff, 0, 0}));
  EXPECT_THAT(MotionXs(), ElementsAre(-1));

  // Mouse 2 starts its own command; both now wait.
  ASSERT_TRUE(bus.QueueReport("m2", {0x04, 0, 0, 0}, false));
  ASSERT_TRUE(bus.QueueReport("m2", {0x04, 0xff, 0, 0}, false));
  EXPECT_EQ(started->ReadLine(), "second");

  // The first command ends: mouse 1's move comes through, mouse 2 still waits.
  first_gate->Write("go\n");
  ASSERT_TRUE(bus.WaitHandled("m1"));
  EXPECT_THAT(MotionXs(), ElementsAre(-1, 1));

  second_gate->Write("go\n");
  ASSERT_TRUE(bus.WaitHandled("m2"));
  EXPECT_THAT(MotionXs(), ElementsAre(-1, 1, -1));
  EXPECT_THAT(DesktopEffects(), ElementsAre(Shell(WaitAt(*first_gate, "first")),
                                            Shell(WaitAt(*second_gate, "second"))));
}

TEST_F(LongCommandTest, SettingsStayFreeWhileACommandRuns) {
  const std::string waiting = WaitAt(*first_gate, "first");
  Assign(0, ACTION_RUN_COMMAND, waiting);
  std::thread reader([&] { Press(0); });

  EXPECT_EQ(started->ReadLine(), "first");
  // A settings re-read can take the lock and change the text under the running command.
  {
    std::unique_lock lock(device->SettingsLock(), std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock());
    if (lock.owns_lock()) std::strcpy(device->ActionAt(0).Argument(), "echo changed > /dev/null");
  }
  first_gate->Write("go\n");
  reader.join();

  desktop().SetDryRun(true);
  Press(0);
  EXPECT_THAT(DesktopEffects(),
              ElementsAre(Shell(waiting), R"(system    "echo changed > /dev/null")"));
}

}  // namespace
