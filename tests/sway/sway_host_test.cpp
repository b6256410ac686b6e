// The host's sway desktop: `auto` takes it before the X session, asked for by name it is there or
// the run does not start, and its loss is heard with its row's words.
#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SwayTest.h"
#include "backend_table.h"
#include "session_choice.h"

namespace sway_testing {
namespace {

using testing::HasSubstr;

// Sets the variables for the test and puts back what they were.
class Environment {
 public:
  Environment(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(SwayTest, AutoTakesSwayBeforeTheXSessionWhereBothAreSet) {
  ASSERT_TRUE(Open("foot -a notes", "notes"));
  // As on a Wayland session with XWayland: $DISPLAY is set too.
  const Environment environment{
      {"SWAYSOCK", sway->ipc_socket()}, {"I3SOCK", std::nullopt}, {"DISPLAY", ":65000"}};
  DesktopChoice chosen;
  std::string error;
  ASSERT_TRUE(ChooseDesktop("auto", {}, chosen, error)) << error;
  EXPECT_STREQ(chosen.row->name, "sway");
  ASSERT_NE(chosen.backend, nullptr);
  EXPECT_EQ(chosen.backend->ListApps().size(), 1u);
}

// The loss is heard once, and the row says what live mode goes on without: sway's words, not the
// X session's.
TEST_F(SwayTest, ALostWindowManagerIsHeardOnceAndTheRowSaysWhatIsLeft) {
  ASSERT_TRUE(Open("foot -a notes", "notes"));
  const Environment environment{{"SWAYSOCK", sway->ipc_socket()}, {"I3SOCK", std::nullopt}};
  std::vector<std::string> heard;
  OpenContext context;
  context.lost = [&](const std::string& why) { heard.push_back(why); };
  DesktopChoice chosen;
  std::string error;
  ASSERT_TRUE(ChooseDesktop("i3", context, chosen, error)) << error;
  ASSERT_NE(chosen.backend, nullptr);
  EXPECT_TRUE(chosen.row->takes_browsers);
  sway->Kill();
  EXPECT_TRUE(chosen.backend->ListApps().empty());
  EXPECT_TRUE(chosen.backend->ListApps().empty());
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_THAT(heard[0], HasSubstr("went away"));
  ASSERT_NE(chosen.row->goes_on_without, nullptr);
  EXPECT_THAT(chosen.row->goes_on_without, testing::Not(HasSubstr("X session")));
}

TEST(SwayHostTest, ByNameWithoutASocketTheRunDoesNotStart) {
  const Environment environment{{"SWAYSOCK", std::nullopt}, {"I3SOCK", std::nullopt}};
  for (const char* word : {"sway", "i3"}) {
    DesktopChoice chosen;
    std::string error;
    EXPECT_FALSE(ChooseDesktop(word, {}, chosen, error)) << word;
    EXPECT_THAT(error, HasSubstr("neither $SWAYSOCK nor $I3SOCK is set")) << word;
  }
  // `auto` passes it over untried, saying why.
  DesktopChoice chosen;
  std::string error;
  ASSERT_TRUE(ChooseDesktop("auto", {}, chosen, error));
  EXPECT_STRNE(chosen.row->name, "sway");
  EXPECT_THAT(chosen.passed_over, testing::Contains("sway: neither $SWAYSOCK nor $I3SOCK is set"));
}

}  // namespace
}  // namespace sway_testing
