// The commands end to end: run, replay and the short form give the same trace; check's exit
// status says whether the file is clean, has warnings, or cannot be read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_support.h"

namespace host_testing {
namespace {

using ::testing::HasSubstr;

// All four forms are compared with one stored trace rather than with each other, so a change that
// alters them all alike still fails.
TEST(HostCommandsTest, RunReplayAndTheShortFormRunTheSameScript) {
  const std::string script = (kExamplesDir / "buttons.scenario").string();
  const std::string expected = ReadFile(kExamplesDir / "expected/buttons.trace");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{kHostPath, "--dry-run", script},
        std::vector<std::string>{kHostPath, "run", "--dry-run", script},
        std::vector<std::string>{kHostPath, "replay", "--dry-run", script},
        std::vector<std::string>{kHostPath, "-q", "--dry-run", script}}) {
    const ChildResult result = RunChild(arguments);
    // arguments[1] tells the forms apart in a failure: "--dry-run" for the bare short form, then
    // "run", "replay" and "-q".
    EXPECT_EQ(result.exit_status, 0) << arguments[1] << ": " << result.err;
    EXPECT_EQ(result.out, expected) << arguments[1];
  }
}

TEST(HostCommandsTest, VerboseNamesTheAddonAndTheBootDirectory) {
  TempDir dir;
  const ChildResult result =
      RunChild({kHostPath, "run", "-v", "--boot", (dir / "boot").string(), "-"}, "load\n");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_THAT(result.err, HasSubstr("input_server: add-on " + kAddonPath + "\n"));
  EXPECT_THAT(result.err, HasSubstr("input_server: boot directory " + (dir / "boot").string()));
  // The same script without -v, as the counterpart: the two notes above must come from the option
  // and not from loading the add-on.
  EXPECT_EQ(RunChild({kHostPath, "run", "-"}, "load\n").err, "");
}

TEST(HostCommandsTest, RunReadsStandardInput) {
  const ChildResult result = RunChild({kHostPath, "run", "-"}, "load\nstart\nplug m1\n");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // The reader thread starts at the plug, the script's last line, so its trace line shows that the
  // input was run to its end.
  EXPECT_THAT(result.out, HasSubstr("thread    start \"USB intelliMouse #1\""));
}

// One settings file and what check makes of it. Both texts are matched as substrings, so a case
// gives only the telling part and leaves out the temporary directory's path.
struct CheckCase {
  const char* name;
  std::optional<std::string> content;  // none: no file
  int exit_status;
  std::string out;  // words on standard output
  std::string err;  // words on standard error
};

class CheckCommandTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckCommandTest, ExitsWithTheStatusOfWhatItFound) {
  TempDir dir;
  const auto file = dir / "intelliMouse";
  // An unset content leaves the path without a file, which differs from a file that exists but is
  // empty.
  if (GetParam().content) WriteFile(file, *GetParam().content);
  const ChildResult result = RunChild({kHostPath, "check", file.string()});
  EXPECT_EQ(result.exit_status, GetParam().exit_status) << result.out << result.err;
  EXPECT_THAT(result.out, HasSubstr(GetParam().out));
  EXPECT_THAT(result.err, HasSubstr(GetParam().err));
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckCommandTest,
    ::testing::Values(
        CheckCase{"Clean", "0\n1\n2\n13 Kind regards\n15\n", 0,
                  "button 3  code 13  type the text \"Kind regards\"  (line 4)\n"
                  "button 4  code 15  show the next workspace  (line 5)\nno warnings\n",
                  ""},
        CheckCase{"Warnings", "0\n# middle\n2\n", 1,
                  ":2: warning: \"#\" is not a number: button 1 and every later one", ""},
        CheckCase{"Unreadable", std::nullopt, 2, "",
                  "input_server: cannot read the settings file "}),
    [](const auto& info) { return info.param.name; });

TEST(CheckCommandTest, ReadsStandardInput) {
  const ChildResult result = RunChild({kHostPath, "check", "-q", "-"}, "0\n1\n");
  EXPECT_EQ(result.exit_status, 1) << result.err;
  // Two entries cover only buttons 0 and 1. The shortfall is a warning with status 1, not a read
  // failure with 2, and it carries no line number; <stdin> stands where a path would.
  EXPECT_THAT(result.out, HasSubstr("<stdin>: warning: the file ends after 2 entries"));
}

TEST(CheckCommandTest, QuietPrintsOnlyTheWarnings) {
  TempDir dir;
  WriteFile(dir / "s", "0\n1\n2\n3\n4\n");
  const ChildResult result = RunChild({kHostPath, "check", "-q", (dir / "s").string()});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, (dir / "s").string() +
                            ":4: warning: button 3: code 3 is no action, so "
                            "the button does nothing\n");
}

// On a fresh account the boot directory's file is not there yet: the checker says who makes it.
TEST(CheckCommandTest, AMissingOwnFileSaysThatLiveModeMakesIt) {
  TempDir dir;
  // With --boot and no file named, check picks the settings file inside that directory; here even
  // the directory has not been made.
  const ChildResult own = RunChild({kHostPath, "check", "--boot", (dir / "boot").string()});
  EXPECT_EQ(own.exit_status, 2);
  EXPECT_THAT(own.err, HasSubstr("input_server: live mode makes it on its first run (input_server "
                                 "live --boot " +
                                 (dir / "boot").string() + ")"));
  // A file the user named is the user's to mend.
  const ChildResult named = RunChild({kHostPath, "check", (dir / "missing").string()});
  EXPECT_EQ(named.exit_status, 2);
  // The status is 2 as above, so only the absence of the hint separates a named file from the boot
  // directory's own.
  EXPECT_THAT(named.err, ::testing::Not(HasSubstr("live mode makes it")));
}

TEST(CheckCommandTest, ReadsTheSettingsFileOfTheBootDirectory) {
  TempDir dir;
  std::filesystem::create_directories(dir / "boot/home/config/settings");
  WriteFile(dir / "boot/home/config/settings/intelliMouse", "0\n1\n2\n0\n0\n");
  const ChildResult result = RunChild({kHostPath, "check", "--boot", (dir / "boot").string()});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // The report opens with the path on a line of its own. The match starts at "boot/" because what
  // precedes it is the temporary directory, and the newline pins the path's end.
  EXPECT_THAT(result.out, HasSubstr("boot/home/config/settings/intelliMouse\n"));
}

}  // namespace
}  // namespace host_testing
