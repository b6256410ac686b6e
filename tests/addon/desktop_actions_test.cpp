// The press of a button bound to a program, workspace, minimise or media code makes exactly one
// call to the desktop, and its release none.
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "intelliDriver/button_action.h"
#include "support/DesktopTest.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One button code, the text assigned with it, and the trace lines its press has to leave; an empty
// list means that the code does nothing.
struct PressCase {
  const char* name;
  int32 code;
  std::string text;
  std::vector<std::string> effects;
};

class DesktopActionTest : public testing_support::ButtonDeviceTest,
                          public ::testing::WithParamInterface<PressCase> {
 protected:
  void SetUp() override {
    ButtonDeviceTest::SetUp();
    // Workspace 1 of 4 is shown, so a step either way stays in range: code 15 asks for 2 and code
    // 16 for 0.
    desktop().SetWorkspaces(4, 1);
    desktop().AddApp(7, "application/x-vnd.Test-App");
    // Runs during every case but appears in no expected effect, so code 19 has to pass it over and
    // minimise team 7 alone.
    desktop().AddApp(8, "application/x-vnd.Be-TSKB");
    desktop().SetActiveApp(7);
  }
};

TEST_P(DesktopActionTest, PressMakesItsOneCall) {
  const PressCase& c = GetParam();
  Assign(2, c.code, c.text);
  Press(2);
  EXPECT_THAT(DesktopEffects(), ElementsAreArray(c.effects));
  EXPECT_THAT(recorder.Messages(), IsEmpty()) << "no input event";
  // These codes do not hold the button: after the press its action still counts as up.
  EXPECT_FALSE(device->ActionAt(2).IsDown());
}

TEST_P(DesktopActionTest, ReleaseDoesNothing) {
  const PressCase& c = GetParam();
  Assign(2, c.code, c.text);
  Release(2);
  // Compares the whole record, not just the desktop's part, so an input event on release would
  // fail here too.
  EXPECT_THAT(recorder.Lines(), IsEmpty());
}

// System and Launch go through TraceLine, so expected texts with quotes in them, such as
// kShellSyntax, need no escaping by hand.
std::string System(const char* line) {
  return testing_support::TraceLine(platform::effect::ShellCommand{line});
}

std::string Launch(const std::string& path, status_t result) {
  return testing_support::TraceLine(platform::effect::Launch{path, result});
}

// The launch case names a missing file, so its line carries the error as well as the path. Codes
// 18 and 19 give the same line here because team 7 is both the active program and the one that
// "all" comes down to. Codes 26 and 34 have no effect.
INSTANTIATE_TEST_SUITE_P(
    Codes, DesktopActionTest,
    ::testing::Values(
        PressCase{"run_command", 8, "echo hello", {R"(system    "echo hello")"}},
        PressCase{"launch",
                  9,
                  "/boot/home/missing",
                  {R"(launch    "/boot/home/missing" B_ENTRY_NOT_FOUND)"}},
        PressCase{"next_workspace", 15, "", {"workspace 2"}},
        PressCase{"previous_workspace", 16, "", {"workspace 0"}},
        PressCase{"minimize_app", 18, "", {"minimize  team=7 frame=(0.0,0.0,0.0,0.0) zoom=false"}},
        PressCase{"minimize_all", 19, "", {"minimize  team=7 frame=(0.0,0.0,0.0,0.0) zoom=false"}},
        PressCase{"nothing_26", 26, "", {}},
        PressCase{"clr_next", 27, "", {System("/boot/home/config/bin/clr next")}},
        PressCase{"clr_prev", 28, "", {System("/boot/home/config/bin/clr prev")}},
        PressCase{"clr_stop", 29, "", {System("/boot/home/config/bin/clr stop")}},
        PressCase{"clr_play", 30, "", {System("/boot/home/config/bin/clr play")}},
        PressCase{"clr_pause", 31, "", {System("/boot/home/config/bin/clr pause")}},
        PressCase{"clr_volume_up", 32, "", {System("/boot/home/config/bin/clr ivolume 5")}},
        PressCase{"clr_volume_down", 33, "", {System("/boot/home/config/bin/clr dvolume 5")}},
        PressCase{"nothing_34", 34, "", {}},
        PressCase{"spctrl_next", 35, "", {System("/boot/home/config/bin/spctrl next")}},
        PressCase{"spctrl_prev", 36, "", {System("/boot/home/config/bin/spctrl prev")}},
        PressCase{"spctrl_stop", 37, "", {System("/boot/home/config/bin/spctrl stop")}},
        PressCase{"spctrl_play", 38, "", {System("/boot/home/config/bin/spctrl play")}},
        PressCase{"spctrl_mute", 39, "", {System("/boot/home/config/bin/spctrl mute")}},
        PressCase{"spctrl_volume_up", 40, "", {System("/boot/home/config/bin/spctrl vol+")}},
        PressCase{"spctrl_volume_down", 41, "", {System("/boot/home/config/bin/spctrl vol-")}}),
    [](const auto& info) { return std::string(info.param.name); });

class ProgramActionTest : public testing_support::ButtonDeviceTest {};

// Holds a pipe, redirections, quotes, a variable, a wildcard and command separators, so expanding
// or quoting any of them on the way to the shell would change the text.
constexpr const char* kShellSyntax =
    "cat /etc/hostname | tr a-z A-Z > /tmp/x 2>&1; echo \"$HOME\" && ls *.txt || true &";

TEST_F(ProgramActionTest, ShellSyntaxReachesTheShellUnchanged) {
  Assign(0, 8, kShellSyntax);
  Press(0);
  EXPECT_THAT(DesktopEffects(), ElementsAre(System(kShellSyntax)));
}

// Shell syntax that stays within one directory, so that it names an entry there.
constexpr const char* kShellSyntaxInAName = "/boot/home/notes; touch x | cat > y && echo $(id) &";

TEST_F(ProgramActionTest, ForLaunchTheSameTextIsOnlyAPath) {
  // The last slash of this text follows "/boot/home", a directory that exists, so the whole text
  // is reported as a path whose entry is missing.
  Assign(0, 9, kShellSyntaxInAName);
  Assign(1, 9, kShellSyntax);
  Press(0);
  Press(1);
  // The second names a directory that does not exist, so there is no entry to launch at all.
  EXPECT_THAT(DesktopEffects(), ElementsAre(Launch(kShellSyntaxInAName, B_ENTRY_NOT_FOUND),
                                            R"(launch    "" B_ENTRY_NOT_FOUND)"));
}

TEST_F(ProgramActionTest, AFileNamedLikeShellSyntaxIsLaunchedAsIs) {
  WriteBootFile(kShellSyntaxInAName, "#!/bin/sh\n");
  // Adding 5 skips "/boot", and the rest of the path is put behind the directory that stands for
  // it. The file is made executable for its owner before the launch.
  std::filesystem::permissions(boot_directory + (kShellSyntaxInAName + 5),
                               std::filesystem::perms::owner_all);
  Assign(0, 9, kShellSyntaxInAName);
  Press(0);
  EXPECT_THAT(DesktopEffects(), ElementsAre(Launch(kShellSyntaxInAName, B_OK)));
}

TEST_F(ProgramActionTest, TheCommandRunsForRealAndIsDoneWhenThePressReturns) {
  desktop().SetDryRun(false);
  // A real shell knows nothing of the test's "/boot", so the command has to name the real path of
  // the file that is read back below as "/boot/home/out".
  const std::string out = boot_directory + "/home/out";
  // printf writes a, b and c on lines of their own and wc counts 3. The file is read straight
  // after the press with no wait, so the test fails if the press returns before the whole pipeline
  // is done.
  Assign(0, 8, "printf '%s\\n' a b c | wc -l > '" + out + "'");
  Press(0);
  EXPECT_EQ(ReadBootFile("/boot/home/out"), "3\n");
}

TEST_F(ProgramActionTest, LaunchNamesTheFileAndTheDesktopOpensIt) {
  WriteBootFile("/boot/home/tool", "#!/bin/sh\n");
  std::filesystem::permissions(boot_directory + "/home/tool", std::filesystem::perms::owner_all);
  Assign(0, 9, "/boot/home/tool");
  Press(0);
  EXPECT_THAT(DesktopEffects(), ElementsAre(R"(launch    "/boot/home/tool" ok)"));
}

// An empty text does not suppress the call: code 8 still passes an empty command line, and code 9
// still tries to launch and reports that there is no entry.
TEST_F(ProgramActionTest, AnEmptyTextIsAnEmptyCommandLineAndNoPath) {
  Assign(0, 8, "");
  Assign(1, 9, "");
  Press(0);
  Press(1);
  EXPECT_THAT(DesktopEffects(),
              ElementsAre(R"(system    "")", R"(launch    "" B_ENTRY_NOT_FOUND)"));
}

// The number of workspaces and the one shown before the press, the code pressed, and the workspace
// the press has to ask for.
struct StepCase {
  const char* name;
  int32 count, current, code, requested;
};

class WorkspaceStepTest : public testing_support::ButtonDeviceTest,
                          public ::testing::WithParamInterface<StepCase> {};

TEST_P(WorkspaceStepTest, StepsWithoutRangeCheckOrWrapAround) {
  const StepCase& c = GetParam();
  desktop().SetWorkspaces(c.count, c.current);
  Assign(0, c.code);
  Press(0);
  EXPECT_THAT(DesktopEffects(), ElementsAre("workspace " + std::to_string(c.requested)));
}

// Workspaces count from 0, so the last of 4 is 3: a step on asks for 4, not 0, and a step back
// from 0 asks for -1, not 3. The request goes out as computed, and refusing it is left to the
// desktop.
INSTANTIATE_TEST_SUITE_P(Ends, WorkspaceStepTest,
                         ::testing::Values(StepCase{"next_from_the_last", 4, 3, 15, 4},
                                           StepCase{"previous_from_the_first", 4, 0, 16, -1},
                                           StepCase{"next_with_one_workspace", 1, 0, 15, 1},
                                           StepCase{"previous_from_the_middle", 9, 5, 16, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramActionTest, RepeatedStepsFollowTheShownWorkspace) {
  desktop().SetWorkspaces(3, 1);
  Assign(0, 15);
  Press(0);
  Press(0);  // from the last workspace: asks for one past it, which is not shown
  Press(0);
  // The third press asks for 3 again and not 4, because a step counts from the workspace shown,
  // which is still 2, and not from the last request.
  EXPECT_THAT(DesktopEffects(), ElementsAre("workspace 2", "workspace 3", "workspace 3"));
}

}  // namespace
