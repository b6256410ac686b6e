// The host binary's contract with its user: exit statuses, diagnostics, and where things go.
#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_support.h"
#include "script/lexer.h"

namespace host_testing {
namespace {

namespace fs = std::filesystem;

// Runs the host binary as a child process and checks its exit status, what it prints and the files
// it leaves. Scripts come from a file or, with "-", from standard input. Status 2 goes with a
// script, option or path refused before the run; status 1 goes with a failure during it, such as
// an add-on that does not load or a step that cannot be done. Where a test needs files, a
// temporary directory keeps them apart.
TEST(ScriptErrorTest, EveryErrorIsReportedWithItsLineAndNothingRuns) {
  TempDir dir;
  const fs::path script = dir / "bad.scenario";
  WriteFile(script, "load\nplug m1 vendor=0x1ffff\n\n# comment\nreport m1 00\nstart\nbogus\n");
  const fs::path boot = dir / "boot";
  const ChildResult result = RunChild({kHostPath, "--boot", boot.string(), script.string()});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            script.string() +
                ":2: bad option vendor=0x1ffff: 0x1ffff is out of range (0 to 65535)\n" +
                script.string() + ":7: unknown command bogus\n");
  EXPECT_FALSE(fs::exists(boot)) << "the boot directory was made before the script was checked";
}

struct StdinError {
  std::string script;
  std::string error;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// StdinError. A failing case is then shown by its script.
void PrintTo(const StdinError& error, std::ostream* os) {
  *os << script::Quote(error.script);
}

class StdinScriptErrorTest : public ::testing::TestWithParam<StdinError> {};

TEST_P(StdinScriptErrorTest, NamesStandardInput) {
  const ChildResult result = RunChild({kHostPath, "-"}, GetParam().script);
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  // Standard error is compared whole, so a second message after the expected one would fail the
  // case.
  EXPECT_EQ(result.err, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, StdinScriptErrorTest,
    ::testing::Values(
        StdinError{"start\n", "<stdin>:1: 'start' needs the device: 'load' it first\n"},
        StdinError{"load\nunplug m1\n", "<stdin>:2: no device m1 is plugged\n"},
        StdinError{"load\nfile /boot/x \"open\n", "<stdin>:2: unterminated quoted word\n"}));

class UnreadableScriptTest : public ::testing::TestWithParam<std::string> {};

TEST_P(UnreadableScriptTest, IsAUsageErrorNamingTheScript) {
  const ChildResult result = RunChild({kHostPath, GetParam()});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("cannot read the script " + GetParam()), std::string::npos)
      << result.err;
}

// The first path does not exist; the second is a directory, which exists but cannot be read as a
// script.
INSTANTIATE_TEST_SUITE_P(Paths, UnreadableScriptTest,
                         ::testing::Values("/nonexistent/x.scenario", kExamplesDir.string()));

TEST(OptionErrorTest, ABadOptionIsAUsageError) {
  const ChildResult result = RunChild({kHostPath, "--format", "yaml", "-"}, "load\n");
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("--format"), std::string::npos) << result.err;
}

struct AddonFailure {
  const char* name;
  // Either a path or the marker "TEXT", which the test replaces with a file it writes, as the
  // temporary directory does not exist yet when the cases are listed.
  std::string addon;
  std::string reason;  // part of the message
};

void PrintTo(const AddonFailure& failure, std::ostream* os) {
  *os << failure.name;
}

class AddonFailureTest : public ::testing::TestWithParam<AddonFailure> {};

TEST_P(AddonFailureTest, ExitsWithStatusOneNamingThePathAndTheReason) {
  TempDir dir;
  std::string addon = GetParam().addon;
  if (addon == "TEXT") {
    addon = (dir / "scrollwick").string();
    WriteFile(addon, "not a shared object\n");
  }
  // The script itself is valid, so the run gets as far as loading the add-on and fails with 1
  // rather than 2.
  const ChildResult result = RunChild({kHostPath, "--addon", addon, "-"}, "load\nstart\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find(addon), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(GetParam().reason), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Addons, AddonFailureTest,
    ::testing::Values(AddonFailure{"missing", "/nonexistent/scrollwick",
                                   "No such file or directory"},
                      AddonFailure{"not_a_shared_object", "TEXT", "cannot load the add-on"},
                      AddonFailure{"no_entry_point", kNoEntryAddonPath,
                                   "has no entry point instantiate_input_device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TraceOptionTest, TraceFileTakesTheTraceAndStandardOutputStaysEmpty) {
  TempDir dir;
  const fs::path trace = dir / "trace.jsonl";
  const ChildResult result =
      RunChild({kHostPath, "--format", "json", "--trace", trace.string(), "-"}, "load\n");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  // Loading only registers the device, so the file must hold exactly one JSON object and its
  // newline. Any further effect would break this comparison.
  EXPECT_EQ(ReadFile(trace),
            R"({"kind":"register","name":"USB IntelliMouse","type":"pointing","has_cookie":false})"
            "\n");
}

TEST(TraceOptionTest, AnUnwritableTraceFileIsAUsageError) {
  const ChildResult result =
      RunChild({kHostPath, "--trace", "/nonexistent/dir/trace", "-"}, "load\n");
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_NE(result.err.find("/nonexistent/dir/trace"), std::string::npos) << result.err;
}

TEST(BootOptionTest, TheChosenBootDirectoryIsMadeAndKept) {
  TempDir dir;
  // Neither "new" nor "boot" exists yet, so the host has to make the parent directory as well.
  const fs::path boot = dir / "new" / "boot";
  const ChildResult result =
      RunChild({kHostPath, "--boot", boot.string(), "-"},
               "file /boot/home/note \"kept\"\nload\nstart\nplug m1\nreport m1 00 00 00 02\n");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(ReadFile(boot / "home" / "note"), "kept");
  // The report's fourth byte, 02, is the wheel movement, which the add-on logs as "Wheel: 2" in a
  // real file under the boot directory.
  EXPECT_EQ(ReadFile(boot / "home" / "intelli.log"), "Wheel: 2");
  // No command in the script names this directory, so it has to appear without the script's help.
  EXPECT_TRUE(fs::is_directory(boot / "home" / "config" / "settings"));
}

// TMPDIR points the host at an empty directory of the test's own, so whatever is left behind shows
// up there. The settings give button 0 the entry "13 x", which types the text x; the report with
// 01 in its first byte presses that button and so yields one key-down event.
TEST(BootOptionTest, WithoutOneATemporaryDirectoryIsUsedAndRemoved) {
  TempDir tmp;
  const ChildResult result = RunChild({kHostPath, "-"},
                                      "file /boot/home/config/settings/intelliMouse \"13 x\"\n"
                                      "load\nstart\nplug m1\nreport m1 01 00 00 00\n",
                                      {"TMPDIR=" + tmp.path().string()});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // The settings file was there to be read...
  EXPECT_EQ(LinesStartingWith(result.out, "event     _KYD").size(), 1u) << result.out;
  // ...and nothing is left of the directory that held it.
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(RuntimeErrorTest, AStepThatCannotBeDoneEndsTheRunWithStatusOne) {
  const ChildResult result =
      RunChild({kHostPath, "-"}, "load\nfile /boot/home \"a directory\"\nstart\n");
  EXPECT_EQ(result.exit_status, 1);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // system's reason may follow.
  EXPECT_EQ(result.err.rfind("<stdin>:2: cannot write /boot/home", 0), 0u) << result.err;
  EXPECT_EQ(Lines(result.out).size(), 1u) << "only the registration ran: " << result.out;
}

TEST(StandardInputTest, RunsAScriptFromStandardInput) {
  const ChildResult result =
      RunChild({kHostPath, "-"}, "load\nstart\nplug m1\nreport m1 00 00 00 01\n");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(LinesStartingWith(result.out, "log       /boot/home/intelli.log \"Wheel: 1\"").size(),
            1u)
      << result.out;
}

TEST(ListDevicesOptionTest, TheSimulatedBusHasNothingPluggedInAndSaysSo) {
  const ChildResult result = RunChild({kHostPath, "--list-devices"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  // The notice goes to standard error, leaving standard output to the list itself, which is empty
  // here.
  EXPECT_EQ(result.err, "input_server: no USB device on the simulated bus\n");
}

TEST(ListDevicesOptionTest, QuietSaysNothing) {
  // The subcommand form of the same listing, with the simulated bus named outright; -q drops the
  // notice but leaves the status at 0.
  const ChildResult result = RunChild({kHostPath, "devices", "-q", "--usb", "sim"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

TEST(LiveModeTest, AScriptIsAUsageErrorAndNothingRuns) {
  TempDir dir;
  const fs::path boot = dir / "boot";
  const fs::path record = dir / "session.scenario";
  const ChildResult result = RunChild(
      {kHostPath, "--usb", "libusb", "--boot", boot.string(), "--record", record.string(), "-"},
      "load\nstart\n");
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("takes none"), std::string::npos) << result.err;
  // The refusal has to come before the boot directory and the recording are created, so that a
  // rejected command line leaves no files.
  EXPECT_FALSE(fs::exists(boot));
  EXPECT_FALSE(fs::exists(record));
}

}  // namespace
}  // namespace host_testing

namespace host_testing {
namespace {

TEST(DeterministicTraceTest, MicePluggedBeforeStartAreSetUpOneAfterTheOther) {
  const ChildResult result = RunChild({kHostPath, "--dry-run", "-"},
                                      "plug a\nplug b vendor=0x046D\nplug c\nload\nstart\n");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // One registration line, then four lines for each mouse, 13 in all. The reader threads are
  // numbered from 1 in plug order, and the whole block of one mouse must precede the next one's.
  // The vendor given for b changes none of these lines.
  std::vector<std::string> expected = {"register  \"USB IntelliMouse\" pointing"};
  int thread = 0;
  for (const std::string id : {"a", "b", "c"}) {
    ++thread;
    expected.push_back("usb       " + id + " configuration index=0 ok");
    expected.push_back("usb       " + id + " configuration index=0 ok");
    expected.push_back("thread    start \"USB intelliMouse #" + std::to_string(thread) +
                       "\" id=" + std::to_string(thread) + " priority=104");
    expected.push_back("usb       " + id +
                       " control type=0x21 request=0x0b value=1 index=0 length=0 ok");
  }
  std::vector<std::string> lines = Lines(result.out);
  // This check has to precede the resize, which would pad a short trace with empty lines. Cutting
  // the trace to 13 lines leaves what follows the set-up, such as the teardown, out of the
  // comparison.
  ASSERT_GE(lines.size(), expected.size()) << result.out;
  lines.resize(expected.size());
  EXPECT_EQ(lines, expected) << result.out;
}

}  // namespace
}  // namespace host_testing
