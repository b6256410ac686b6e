// --trace none: a run that keeps no trace formats and writes nothing and starts no writer thread,
// and is otherwise the same run: the device is registered and started, what the add-on and its
// commands print reaches standard output as it is, and the exit status and the complaints are
// those of the run with a trace.
#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "host_session.h"
#include "host_test_support.h"
#include "script/parser.h"

namespace host_testing {
namespace {

namespace fs = std::filesystem;

// Button 0 runs a command that prints a line, button 1 goes forward in the browser, whose window
// search prints "index: 0" on the add-on's own standard output.
const std::string kPrintingScript = R"(
file /boot/home/config/settings/intelliMouse "8 echo printed-by-the-command\n21\n2\n0\n0\n"
app 7 "application/x-vnd.Be-NPOS"
active 7
window 7 "Home" 0 0 100 100
script-window 7 "Home" 5 24 95 95
load
start
plug m1
report m1 01 00 00 00
report m1 00 00 00 00
report m1 02 00 00 00
report m1 00 00 00 00
)";

class NoTraceOutputTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NoTraceOutputTest, OnlyWhatTheCommandsAndTheAddOnPrintReachesStandardOutput) {
  TempDir dir;
  const ChildResult result = RunChild({kHostPath, "run", "--trace", "none", "--format", GetParam(),
                                       "--boot", (dir / "boot").string(), "-"},
                                      kPrintingScript);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "printed-by-the-command\nindex: 0\n");
  EXPECT_FALSE(fs::exists("none")) << "a file was written for the reserved word";
}

INSTANTIATE_TEST_SUITE_P(Formats, NoTraceOutputTest, ::testing::Values("text", "json"));

struct RunCase {
  const char* name;
  std::vector<std::string> arguments;  // after the host, before --trace
  std::string script;                  // on standard input
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<RunCase> RunCases() {
  std::vector<RunCase> cases = {
      {"AStepThatFails", {"-"}, "load\nstart\nfile /boot/home \"x\"\n"},
      {"AScriptError", {"-"}, "load\nbogus\n"},
      {"NoAddOn", {"--addon", kNoEntryAddonPath, "-"}, "load\n"},
  };
  for (const auto& entry : fs::directory_iterator(kExamplesDir)) {
    if (entry.path().extension() != ".scenario") continue;
    cases.push_back({"", {"--dry-run", entry.path().string()}, ""});
  }
  return cases;
}

class NoTraceRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(NoTraceRunTest, EndsAsTheTracedRunDoesWithNothingOnStandardOutput) {
  std::vector<std::string> traced = {kHostPath};
  traced.insert(traced.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  std::vector<std::string> untraced = traced;
  untraced.insert(untraced.begin() + 1, {"--trace", "none"});
  const ChildResult with_trace = RunChild(traced, GetParam().script);
  const ChildResult without = RunChild(untraced, GetParam().script);

  ASSERT_FALSE(with_trace.out.empty() && with_trace.err.empty()) << "nothing to compare with";
  EXPECT_EQ(without.out, "");
  EXPECT_EQ(without.exit_status, with_trace.exit_status) << without.err;
  EXPECT_EQ(without.err, with_trace.err);
}

INSTANTIATE_TEST_SUITE_P(Runs, NoTraceRunTest, ::testing::ValuesIn(RunCases()),
                         [](const auto& info) {
                           if (*info.param.name != '\0') return std::string(info.param.name);
                           std::string name = fs::path(info.param.arguments.back()).stem();
                           std::replace(name.begin(), name.end(), '-', '_');
                           return "Example_" + name;
                         });

// In process, where the session's threads can be counted: the traced run has its writer, the
// untraced one none, and neither writes anything to the file given for the trace.
class NoTraceSessionTest : public ::testing::TestWithParam<bool> {};

TEST_P(NoTraceSessionTest, StartsAWriterThreadOnlyForATrace) {
  const bool no_trace = GetParam();
  TempDir dir;
  SessionSettings settings;
  settings.addon_path = kAddonPath;
  settings.boot = (dir / "boot").string();
  settings.trace_path = (dir / "trace").string();
  settings.no_trace = no_trace;
  std::string error;
  int exit_code = 0;
  std::unique_ptr<HostSession> session = HostSession::Open(settings, error, exit_code);
  ASSERT_TRUE(session) << error;
  const script::ParsedScript parsed = script::ParseScript("load\nstart\nplug m1\n");
  ASSERT_TRUE(parsed.errors.empty());
  ASSERT_EQ(session->Run(parsed.steps).outcome, Runner::Outcome::kCompleted);

  const std::vector<std::string> threads = ThreadNames();
  EXPECT_EQ(std::count(threads.begin(), threads.end(), "trace writer"), no_trace ? 0 : 1);
  // The device was started without a trace too, at the name it registered: its reader runs.
  EXPECT_TRUE(std::any_of(threads.begin(), threads.end(), [](const std::string& name) {
    return name.starts_with("USB intelli");
  })) << testing::PrintToString(threads);
  EXPECT_EQ(session->Finish(), std::nullopt);
  session.reset();
  EXPECT_EQ(fs::exists(dir / "trace"), !no_trace);
}

INSTANTIATE_TEST_SUITE_P(Traces, NoTraceSessionTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "None" : "File"; });

}  // namespace
}  // namespace host_testing
