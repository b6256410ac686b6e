// Motion scaling from the mouse speed, the wheel event and its log record.
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "intelliDriver/button_action.h"
#include "platform/Clock.h"
#include "platform/InputPreferences.h"
#include "platform/control/Preferences.h"
#include "support/PlatformTest.h"

namespace {

class MotionTest : public testing_support::PlatformTest {
 protected:
  void CreateWithSpeed(int32 speed) {
    platform::SetPreference(platform::Preference::kMouseSpeed, speed);
    device = std::make_unique<IntelliMouseUSBInputDevice>();
    recorder.Clear();
  }
  void TearDown() override {
    device.reset();
    PlatformTest::TearDown();
  }

  std::unique_ptr<IntelliMouseUSBInputDevice> device;
};

struct MoveCase {
  int32 speed;
  int dx, dy;
  int32 x, y;
};

class MoveScalingTest : public MotionTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveScalingTest, ScalesLargeMovesAndKeepsSingleCounts) {
  const MoveCase& c = GetParam();
  CreateWithSpeed(c.speed);
  device->do_move(c.dx, c.dy);
  ASSERT_EQ(recorder.Messages().size(), 1u);
  const auto messages = recorder.Messages();
  const BMessage& moved = messages[0];
  int32 x = -12345, y = -12345;
  EXPECT_EQ(moved.FindInt32("x", &x), B_OK);
  EXPECT_EQ(moved.FindInt32("y", &y), B_OK);
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, c.y);
}

INSTANTIATE_TEST_SUITE_P(Speeds, MoveScalingTest,
                         ::testing::Values(
                             // Single counts keep size and direction at every speed; Y is inverted.
                             MoveCase{4096, 1, 1, 1, -1}, MoveCase{65536, 1, 1, 1, -1},
                             MoveCase{1000, -1, -1, -1, 1}, MoveCase{0, 1, -1, 1, 1},
                             MoveCase{65536, 0, 1, 0, -1},
                             // Speed 65536 doubles twice over: factor 4.
                             MoveCase{65536, 3, -2, 12, 8}, MoveCase{65536, 127, 0, 508, 0},
                             MoveCase{65536, -128, 0, -512, 0}, MoveCase{8192, 5, 5, 5, -5},
                             // Speed 4096 is a factor of 0 for large moves only.
                             MoveCase{4096, 5, 0, 0, 0}, MoveCase{4096, 1, 0, 1, 0},
                             // Below 4096 the factor is negative: large moves go the other way.
                             MoveCase{1000, 5, 5, -10, 10},
                             // Truncation toward zero: 4.61 * 5 = 23.05.
                             MoveCase{100000, 5, 0, 23, 0}, MoveCase{100000, -5, 0, -23, 0},
                             // No finite logarithm: large moves pass through unscaled.
                             MoveCase{0, 5, -7, 5, 7}, MoveCase{-3, -128, 127, -128, -127}),
                         [](const auto& info) {
                           const MoveCase& c = info.param;
                           auto n = [](long v) {
                             return (v < 0 ? "m" : "") + std::to_string(std::labs(v));
                           };
                           return "speed" + n(c.speed) + "_dx" + n(c.dx) + "_dy" + n(c.dy);
                         });

TEST_F(MotionTest, MovedEventCarriesItsFieldsInOrder) {
  CreateWithSpeed(65536);
  const bigtime_t now = system_time();
  device->do_move(3, -2);
  EXPECT_EQ(recorder.Messages().at(0).ToString(),
            "'_MMV' when:int64=" + std::to_string(now) + " buttons:int32=0 y:int32=8 x:int32=12");
}

TEST_F(MotionTest, ExtremeCountsStayDefined) {
  CreateWithSpeed(INT32_MAX);  // factor about 19
  device->do_move(INT32_MAX, INT32_MIN);
  int32 x = 0, y = 0;
  recorder.Messages().at(0).FindInt32("x", &x);
  recorder.Messages().at(0).FindInt32("y", &y);
  EXPECT_EQ(x, INT32_MAX);
  EXPECT_EQ(y, INT32_MAX);
}

TEST_F(MotionTest, TheSpeedIsReadAfreshOnEveryMove) {
  CreateWithSpeed(65536);
  device->do_move(2, 0);
  platform::SetPreference(platform::Preference::kMouseSpeed, 8192);
  device->Control(nullptr, nullptr, B_MOUSE_SPEED_CHANGED, nullptr);
  device->do_move(2, 0);
  int32 first = 0, second = 0;
  recorder.Messages().at(0).FindInt32("x", &first);
  recorder.Messages().at(1).FindInt32("x", &second);
  EXPECT_EQ(first, 8);
  EXPECT_EQ(second, 2);
}

TEST_F(MotionTest, MotionDuringAPressDoesNotYetShowIt) {
  CreateWithSpeed(65536);
  {
    std::lock_guard lock(device->SettingsLock());
    device->ActionAt(0).SetType(ACTION_PRIMARY_BUTTON);
  }
  device->do_move(1, 0);  // the reader moves before it reports the button
  device->do_button(0, kButtonPressed);
  device->do_move(1, 0);
  int32 before = -1, after = -1;
  recorder.Messages().at(0).FindInt32("buttons", &before);
  recorder.Messages().at(2).FindInt32("buttons", &after);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, 1);
}

struct WheelCase {
  int wheel;
  uint32 modifiers;
  const char* field;
  float delta;
};

class WheelTest : public MotionTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelTest, CommandKeyMakesTheWheelHorizontal) {
  const WheelCase& c = GetParam();
  CreateWithSpeed(65536);
  platform::SetModifiers(c.modifiers);
  const bigtime_t now = system_time();
  device->do_wheel(c.wheel);
  ASSERT_EQ(recorder.Messages().size(), 1u);
  const auto messages = recorder.Messages();
  const BMessage& wheel = messages[0];
  ASSERT_EQ(wheel.CountFields(), 2);
  EXPECT_EQ(wheel.what, static_cast<uint32>(B_MOUSE_WHEEL_CHANGED));
  EXPECT_EQ(wheel.FieldAt(0).name, "when");
  EXPECT_EQ(wheel.FieldAt(0).integer, now);
  EXPECT_EQ(wheel.FieldAt(1).name, c.field);
  EXPECT_EQ(wheel.FieldAt(1).type, FieldType::kFloat);
  EXPECT_EQ(wheel.FieldAt(1).real, c.delta);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WheelTest,
    ::testing::Values(WheelCase{1, 0, "be:wheel_delta_y", -2.0f},
                      WheelCase{1, B_COMMAND_KEY, "be:wheel_delta_x", -2.0f},
                      WheelCase{-1, B_SHIFT_KEY | B_CONTROL_KEY, "be:wheel_delta_y", 2.0f},
                      WheelCase{-128, B_COMMAND_KEY | B_SHIFT_KEY, "be:wheel_delta_x", 256.0f},
                      WheelCase{127, 0, "be:wheel_delta_y", -254.0f}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// What a desktop's keyboard says, asked at every wheel turn.
class CountingModifiers final : public platform::ModifierSource {
 public:
  uint32 HeldModifiers() override {
    ++asked;
    return held;
  }
  std::atomic<uint32> held{0};
  std::atomic<int> asked{0};
};

TEST_F(MotionTest, AnInstalledModifierSourceIsAskedAtEveryWheelTurnInsteadOfTheMask) {
  CreateWithSpeed(65536);
  CountingModifiers source;
  platform::SetModifiers(B_COMMAND_KEY);
  platform::SetModifierSource(&source);
  device->do_wheel(1);
  source.held = B_COMMAND_KEY | B_SHIFT_KEY;
  device->do_wheel(1);
  platform::SetModifierSource(nullptr);
  device->do_wheel(1);  // the mask set before is back
  EXPECT_EQ(source.asked, 2);
  EXPECT_EQ(recorder.Lines("event"),
            (std::vector<std::string>{
                "event     _MWC when=" + std::to_string(testing_support::kTestStart) +
                    " be:wheel_delta_y=-2.0",
                "event     _MWC when=" + std::to_string(testing_support::kTestStart) +
                    " be:wheel_delta_x=-2.0",
                "event     _MWC when=" + std::to_string(testing_support::kTestStart) +
                    " be:wheel_delta_x=-2.0"}));
}

TEST_F(MotionTest, WheelRecordsRunTogetherInTheLog) {
  CreateWithSpeed(65536);
  device->do_wheel(1);
  device->do_wheel(-1);
  device->do_wheel(-128);
  EXPECT_EQ(ReadBootFile(kLogPath), "Wheel: 1Wheel: -1Wheel: -128");
  EXPECT_EQ(recorder.Lines("log").size(), 3u);  // one write per record
}

TEST_F(MotionTest, RecordsFromSeveralReadersNeverSplit) {
  CreateWithSpeed(65536);
  constexpr int kPerThread = 200;
  std::vector<std::thread> writers;
  for (int wheel : {1, -22, 100}) {
    writers.emplace_back([&, wheel] {
      for (int i = 0; i < kPerThread; ++i) device->do_wheel(wheel);
    });
  }
  for (auto& writer : writers) writer.join();
  std::string log = ReadBootFile(kLogPath);
  size_t records = 0;
  for (size_t at = 0; at < log.size(); ++records) {
    ASSERT_EQ(log.compare(at, 7, "Wheel: "), 0) << "at " << at;
    at += 7;
    const size_t end = log.find('W', at);
    const std::string value = log.substr(at, end == std::string::npos ? end : end - at);
    EXPECT_TRUE(value == "1" || value == "-22" || value == "100") << value;
    at = end == std::string::npos ? log.size() : end;
  }
  EXPECT_EQ(records, 3u * kPerThread);
}

}  // namespace
