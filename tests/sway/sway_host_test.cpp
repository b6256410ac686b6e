// The host's sway desktop: `auto` takes it before the X session, and asked for by name it is
// there or the run does not start.
#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>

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
  ASSERT_TRUE(ChooseDesktop(DesktopKind::kAuto, {}, chosen, error)) << error;
  EXPECT_EQ(chosen.kind, DesktopKind::kSway);
  ASSERT_NE(chosen.backend, nullptr);
  EXPECT_EQ(chosen.backend->ListApps().size(), 1u);
}

TEST(SwayHostTest, ByNameWithoutASocketTheRunDoesNotStart) {
  const Environment environment{{"SWAYSOCK", std::nullopt}, {"I3SOCK", std::nullopt}};
  for (const char* word : {"sway", "i3"}) {
    DesktopChoice chosen;
    std::string error;
    EXPECT_FALSE(ChooseDesktop(RowNamed(DesktopRows(), word)->kind, {}, chosen, error)) << word;
    EXPECT_THAT(error, HasSubstr("neither $SWAYSOCK nor $I3SOCK is set")) << word;
  }
  // `auto` passes it over untried, saying why.
  DesktopChoice chosen;
  std::string error;
  ASSERT_TRUE(ChooseDesktop(DesktopKind::kAuto, {}, chosen, error));
  EXPECT_NE(chosen.kind, DesktopKind::kSway);
  EXPECT_THAT(chosen.passed_over, testing::Contains("sway: neither $SWAYSOCK nor $I3SOCK is set"));
}

}  // namespace
}  // namespace sway_testing
