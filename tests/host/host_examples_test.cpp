// The examples end to end: each runs through the host binary and its trace is compared with the
// one checked in under examples/expected (regenerate with scripts/update-expected-traces.sh).
#include <algorithm>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_support.h"

namespace host_testing {
namespace {

namespace fs = std::filesystem;

// Compares the trace of each example scenario with its stored copy. The cases are found by listing
// the expected directory: a .trace file stands for a text run and a .jsonl file for a JSON run of
// the scenario with the same stem. Each case runs the host, requires status 0 and an empty
// standard error, and compares line by line. Further tests look for scenarios that have no stored
// trace and check the built-in demo.
struct Example {
  std::string name;  // NAME of examples/NAME.scenario
  bool json;         // expected/NAME.jsonl rather than expected/NAME.trace
};

void PrintTo(const Example& example, std::ostream* os) {
  *os << example.name << (example.json ? " (json)" : "");
}

std::vector<Example> ExpectedTraces() {
  std::vector<Example> examples;
  for (const auto& entry : fs::directory_iterator(kExamplesDir / "expected")) {
    const fs::path& path = entry.path();
    if (path.extension() == ".trace") examples.push_back({path.stem().string(), false});
    if (path.extension() == ".jsonl") examples.push_back({path.stem().string(), true});
  }
  // Directory iteration has no fixed order, so sorting keeps the order of the cases stable. The
  // added letter settles equal names: "demoj" sorts before "demot", which puts the JSON case
  // first.
  std::sort(examples.begin(), examples.end(), [](const Example& a, const Example& b) {
    return a.name + (a.json ? "j" : "t") < b.name + (b.json ? "j" : "t");
  });
  return examples;
}

const std::set<std::string> kTraceKinds = {"register", "event",  "usb",    "thread",
                                           "log",      "system", "launch", "workspace",
                                           "minimize", "message"};

// A text line's kind: its first word; "output" for a line the add-on printed itself.
std::string KindOf(const std::string& line) {
  // In a line without a space, find returns npos and substr then takes the whole line as the word.
  const std::string word = line.substr(0, line.find(' '));
  return kTraceKinds.count(word) != 0 ? word : "output";
}

// An ASSERT here leaves only this function, so a caller carries on after a mismatch. Stopping at
// the first one avoids a flood of follow-on differences.
void ExpectSameTrace(const std::string& actual, const fs::path& expected_file) {
  const std::vector<std::string> got = Lines(actual);
  const std::vector<std::string> want = Lines(ReadFile(expected_file));
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    const std::string got_line = i < got.size() ? got[i] : "(end of trace)";
    const std::string want_line = i < want.size() ? want[i] : "(end of trace)";
    ASSERT_EQ(got_line, want_line)
        << "first difference at line " << i + 1 << " of " << expected_file.string();
  }
}

class ExampleTraceTest : public ::testing::TestWithParam<Example> {};

TEST_P(ExampleTraceTest, MatchesTheExpectedTrace) {
  const Example& example = GetParam();
  std::vector<std::string> arguments = {kHostPath, "--dry-run"};
  if (example.json) {
    arguments.push_back("--format");
    arguments.push_back("json");
  }
  arguments.push_back((kExamplesDir / (example.name + ".scenario")).string());
  const ChildResult result = RunChild(arguments);
  ASSERT_FALSE(result.killed_at_deadline);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ExpectSameTrace(result.out, kExamplesDir / "expected" /
                                  (example.name + (example.json ? ".jsonl" : ".trace")));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleTraceTest, ::testing::ValuesIn(ExpectedTraces()),
                         [](const auto& info) {
                           std::string name = info.param.name + (info.param.json ? "_json" : "");
                           // GoogleTest accepts only letters, digits and underscores in parameter
                           // names, so hyphens in file names have to go. The _json suffix keeps
                           // the two forms of one example distinct.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The suite above starts from the stored traces, so a scenario without one would go untested
// unnoticed. Only the text form is required.
TEST(ExamplesTest, EveryExampleHasAnExpectedTrace) {
  size_t examples = 0;
  for (const auto& entry : fs::directory_iterator(kExamplesDir)) {
    if (entry.path().extension() != ".scenario") continue;
    ++examples;
    const fs::path expected = kExamplesDir / "expected" / (entry.path().stem().string() + ".trace");
    EXPECT_TRUE(fs::exists(expected)) << expected;
  }
  // Guards against passing on a directory that holds no scenario at all.
  EXPECT_GT(examples, 0u);
}

TEST(DemoTest, RunsWhenNoScriptIsGiven) {
  const ChildResult result = RunChild({kHostPath, "--dry-run"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  ExpectSameTrace(result.out, kExamplesDir / "expected" / "demo.trace");
}

// Reads the stored trace without running the host; the test before it ties that file to what the
// demo really prints.
TEST(DemoTest, ShowsEachKindOfEffect) {
  const std::string trace = ReadFile(kExamplesDir / "expected" / "demo.trace");
  std::set<std::string> kinds;
  for (const std::string& line : Lines(trace)) kinds.insert(KindOf(line));
  for (const char* kind : {"register", "event", "usb", "thread", "log", "system", "workspace"}) {
    EXPECT_EQ(kinds.count(kind), 1u) << kind;
  }
  for (const char* what : {"_MMV", "_MWC", "_MDN", "_MUP", "_KYD", "clicks=2"}) {
    EXPECT_NE(trace.find(what), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace host_testing
