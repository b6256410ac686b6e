// GNOME's input source in use, through GSettings on dconf, on a session bus of the test's own:
// the settings are changed by `gsettings` in another process, as GNOME Shell changes them, and
// each question sees the change.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_support.h"
#include "media/PrivateBus.h"
#include "platform/uinput/GnomeLayout.h"

namespace {

using platform::uinput::LayoutChoice;
using platform::uinput::LayoutNames;
using platform::uinput::LayoutSource;
using testing::HasSubstr;

constexpr const char* kSchema = "org.gnome.desktop.input-sources";

// dconf keeps its database under XDG_CONFIG_HOME and its change flag under XDG_RUNTIME_DIR, both
// the test's own. dconf's service, which writes them, is started by the bus and takes the bus'
// environment, so the bus starts once they are set; GLib in this process reads them at its first
// use, after SetUp, in the process of its own ctest gives each test.
class GnomeLayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string config = (dir_ / "config").string();
    const std::string runtime = (dir_ / "runtime").string();
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    Export("XDG_CONFIG_HOME=" + config);
    Export("XDG_RUNTIME_DIR=" + runtime);
    Export("GSETTINGS_BACKEND=dconf");
    bus_ = std::make_unique<media_testing::PrivateBus>();
    Export(bus_->Variable());
  }

  // As GNOME Shell or the Settings panel would: another process, through dconf's service.
  void Set(const std::string& key, const std::string& value) {
    const host_testing::ChildResult result = host_testing::RunChild(
        {"/usr/bin/gsettings", "set", kSchema, key, value}, "", environment_);
    ASSERT_EQ(result.exit_status, 0) << result.err;
  }

  std::unique_ptr<LayoutSource> Source() {
    std::string why;
    std::unique_ptr<LayoutSource> source = platform::uinput::GnomeLayout(why);
    EXPECT_NE(source, nullptr) << why;
    return source;
  }

  void Export(const std::string& entry) {
    const size_t equals = entry.find('=');
    setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    environment_.push_back(entry);
  }

  static LayoutNames Names(std::string layout, std::string variant, std::string options = "") {
    return {"", "", std::move(layout), std::move(variant), std::move(options)};
  }

 private:
  host_testing::TempDir dir_;
  std::unique_ptr<media_testing::PrivateBus> bus_;
  std::vector<std::string> environment_;
};

TEST_F(GnomeLayoutTest, FollowsTheSourceInUseAsGnomeSwitchesIt) {
  Set("sources", "[('xkb', 'us'), ('xkb', 'fr+azerty'), ('ibus', 'anthy'), ('xkb', 'de')]");
  Set("xkb-options", "['compose:ralt']");
  const std::unique_ptr<LayoutSource> source = Source();
  ASSERT_NE(source, nullptr);
  std::string why;
  // Nothing used yet: the first source.
  std::optional<LayoutChoice> choice = source->Current(why);
  ASSERT_TRUE(choice.has_value()) << why;
  EXPECT_EQ(choice->names, Names("us", "", "compose:ralt"));
  EXPECT_THAT(choice->origin, HasSubstr("GNOME"));

  // GNOME keeps the source in use first among the recent ones.
  Set("mru-sources", "[('xkb', 'fr+azerty'), ('xkb', 'us')]");
  choice = source->Current(why);
  ASSERT_TRUE(choice.has_value()) << why;
  EXPECT_EQ(choice->names, Names("fr", "azerty", "compose:ralt"));

  // An input method has no XKB layout: the next recent XKB source is what it types with.
  Set("mru-sources", "[('ibus', 'anthy'), ('xkb', 'de'), ('xkb', 'us')]");
  choice = source->Current(why);
  ASSERT_TRUE(choice.has_value()) << why;
  EXPECT_EQ(choice->names, Names("de", "", "compose:ralt"));

  // A recent source no longer configured is passed over.
  Set("sources", "[('xkb', 'us'), ('xkb', 'fr+azerty')]");
  choice = source->Current(why);
  ASSERT_TRUE(choice.has_value()) << why;
  EXPECT_EQ(choice->names, Names("us", "", "compose:ralt"));
}

TEST_F(GnomeLayoutTest, WithoutAnXkbSourceItGivesNone) {
  Set("sources", "[('ibus', 'anthy')]");
  const std::unique_ptr<LayoutSource> source = Source();
  ASSERT_NE(source, nullptr);
  std::string why;
  EXPECT_FALSE(source->Current(why).has_value());
}

}  // namespace
