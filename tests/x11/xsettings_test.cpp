// The X server's mouse settings: the XSETTINGS property's bytes as every settings manager writes
// them, and the pointer control and a settings manager of the test's own followed on a private
// Xvfb: a manager that starts later, a changed setting and a manager that goes are each heard of.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "XSession.h"
#include "XSettingsManager.h"
#include "platform/x11/XMouseSettings.h"
#include "platform/x11/XSettings.h"

namespace x11_testing {
namespace {

using platform::x11::XSetting;
using platform::x11::XSettingsProperty;

// An upper bound: a wait ends as soon as its report arrives, so the length is felt only when one
// fails.
constexpr std::chrono::seconds kLimit{30};

// One setting of each type and a negative integer besides. The names differ in length so that
// padding to four bytes is tried too: "A" is padded to 4, "Gtk/ColorA" from 10 to 12 and
// "Net/DoubleClickTime" from 19 to 20.
std::vector<std::pair<std::string, XSetting>> EverySort() {
  XSetting text;
  text.type = XSetting::Type::kString;
  text.text = "Adwaita";  // seven bytes: padded to eight
  text.last_change_serial = 3;
  XSetting color;
  color.type = XSetting::Type::kColor;
  color.color = {0x1234, 0x5678, 0x9abc, 0xffff};
  XSetting negative = IntegerSetting(-7);
  return {{"Net/DoubleClickTime", IntegerSetting(250)},
          {"Net/ThemeName", text},
          {"Gtk/ColorA", color},
          {"A", negative}};
}

// The parameter is true for the most significant byte first.
class XSettingsParseTest : public ::testing::TestWithParam<bool> {};

TEST_P(XSettingsParseTest, ReadsEverySortOfSettingInEitherByteOrder) {
  const std::optional<XSettingsProperty> property =
      platform::x11::ParseXSettings(EncodeXSettings(42, EverySort(), GetParam()));
  ASSERT_TRUE(property);
  EXPECT_EQ(property->serial, 42u);
  ASSERT_EQ(property->settings.size(), 4u);
  EXPECT_EQ(property->settings.at("Net/DoubleClickTime").integer, 250);
  EXPECT_EQ(property->settings.at("A").integer, -7);
  EXPECT_EQ(property->settings.at("Net/ThemeName").type, XSetting::Type::kString);
  EXPECT_EQ(property->settings.at("Net/ThemeName").text, "Adwaita");
  EXPECT_EQ(property->settings.at("Net/ThemeName").last_change_serial, 3u);
  EXPECT_THAT(property->settings.at("Gtk/ColorA").color,
              ::testing::ElementsAre(0x1234, 0x5678, 0x9abc, 0xffff));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, XSettingsParseTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MsbFirst" : "LsbFirst"; });

TEST(XSettingsParse, APropertyCutShortAnywhereIsNoProperty) {
  const std::string whole = EncodeXSettings(1, EverySort(), false);
  // Begins with the empty property and stops one byte short of the whole, so each proper prefix
  // has to be refused.
  for (size_t length = 0; length < whole.size(); ++length) {
    EXPECT_FALSE(platform::x11::ParseXSettings(whole.substr(0, length))) << length;
  }
}

TEST(XSettingsParse, AnUnknownByteOrderOrTypeIsNoPropertyAndTheLastOfTwoNamesCounts) {
  std::string order = EncodeXSettings(1, EverySort(), false);
  // The first byte names the byte order, 0 or 1; 2 is neither.
  order[0] = 2;
  EXPECT_FALSE(platform::x11::ParseXSettings(order));
  std::string type = EncodeXSettings(1, {{"Net/DoubleClickTime", IntegerSetting(1)}}, false);
  // The header takes 12 bytes: the byte order, three unused, a four-byte serial and a four-byte
  // count. The types go from 0 to 2, so 3 is unknown.
  type[12] = 3;  // the first setting's type
  EXPECT_FALSE(platform::x11::ParseXSettings(type));
  const std::optional<XSettingsProperty> twice = platform::x11::ParseXSettings(EncodeXSettings(
      1, {{"Net/DoubleClickTime", IntegerSetting(1)}, {"Net/DoubleClickTime", IntegerSetting(2)}},
      true));
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->settings.at("Net/DoubleClickTime").integer, 2);
}

// What the settings' thread reported, for the test to wait on.
class Reports {
 public:
  void Add(const platform::x11::XMouseState& state) {
    {
      std::lock_guard lock(mutex_);
      states_.push_back(state);
    }
    // Notified after the lock is released, so the woken test does not have to wait for it.
    changed_.notify_all();
  }
  // The first report after `seen` that satisfies `holds`.
  template <typename Predicate>
  std::optional<platform::x11::XMouseState> WaitFor(Predicate holds) {
    std::unique_lock lock(mutex_);
    std::optional<platform::x11::XMouseState> found;
    // The condition is checked before any waiting, so a report that came before the call counts as
    // well. On a timeout `found` stays empty.
    changed_.wait_for(lock, kLimit, [&] {
      // Reports that do not hold are passed for good, and the matching one is stepped over too, so
      // the next call starts behind it. Waiting for 250 and then for 600 therefore also checks
      // their order.
      for (; seen_ < states_.size(); ++seen_) {
        if (holds(states_[seen_])) {
          found = states_[seen_++];
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<platform::x11::XMouseState> states_;
  // Index of the first report not yet looked at; guarded by mutex_, like states_.
  size_t seen_ = 0;
};

TEST(XMouseSettingsTest, FollowsTheSettingsManagerAndReadsThePointerControlWhenAsked) {
  XSession session(XSession::Manager::kNone);
  ASSERT_FALSE(session.display().empty()) << session.error();
  Display* display = XOpenDisplay(session.display().c_str());
  ASSERT_NE(display, nullptr);
  XChangePointerControl(display, True, True, 3, 1, 4);
  // The settings are read over another connection, so the server must have carried out the change
  // before they are opened.
  XSync(display, False);

  Reports reports;
  std::string error;
  std::unique_ptr<platform::x11::XMouseSettings> settings = platform::x11::XMouseSettings::Open(
      session.display(), [&](const platform::x11::XMouseState& state) { reports.Add(state); },
      error);
  ASSERT_NE(settings, nullptr) << error;
  const platform::x11::XMouseState before = settings->Read();
  EXPECT_EQ(before.acceleration_numerator, 3);
  EXPECT_EQ(before.acceleration_denominator, 1);
  EXPECT_EQ(before.threshold, 4);
  EXPECT_FALSE(before.manager);
  EXPECT_FALSE(before.double_click_ms);

  {
    XSettingsManager manager(session.display());
    ASSERT_TRUE(manager.ok());
    // The manager has published no settings yet; its presence alone must be reported.
    EXPECT_TRUE(reports.WaitFor([](const auto& state) { return state.manager; }));
    manager.Publish({{"Net/ThemeName", XSetting{XSetting::Type::kString, 0, "Adwaita"}},
                     {"Net/DoubleClickTime", IntegerSetting(250)}});
    // An empty optional does not equal 250, so reports without the setting are passed over.
    EXPECT_TRUE(reports.WaitFor([](const auto& state) { return state.double_click_ms == 250; }));
    manager.Publish({{"Net/DoubleClickTime", IntegerSetting(600)}});
    EXPECT_TRUE(reports.WaitFor([](const auto& state) { return state.double_click_ms == 600; }));
  }
  // Its window went with it.
  const std::optional<platform::x11::XMouseState> gone =
      reports.WaitFor([](const auto& state) { return !state.manager; });
  ASSERT_TRUE(gone);
  // The last published 600 must not outlive the manager.
  EXPECT_FALSE(gone->double_click_ms);

  // The server announces no change of the pointer control: it is read when asked.
  XChangePointerControl(display, True, True, 1, 1, 0);
  XSync(display, False);
  // Read asks the server anew: it gives 1 now, not the 3 of the first reading.
  EXPECT_EQ(settings->Read().acceleration_numerator, 1);
  settings.reset();
  XCloseDisplay(display);
}

}  // namespace
}  // namespace x11_testing
