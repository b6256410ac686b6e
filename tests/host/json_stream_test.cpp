// In JSON mode standard output stays JSON Lines: what a shell command prints and what the add-on
// prints itself become "output" records, each in its place among the trace's records.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "host_test_support.h"

namespace host_testing {
namespace {

using ::testing::ElementsAre;

// Button 0 runs a command that prints two lines and an unfinished one; button 1 goes forward in
// the browser, whose window search prints "index: 0" on the add-on's own standard output.
const std::string kNoisyScript = R"(
file /boot/home/config/settings/intelliMouse "8 printf 'one\\ntwo\\n'; printf 'no newline'\n21\n2\n0\n0\n"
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

// Each record as "kind" or "kind:text" for output records, in stream order.
std::vector<std::string> Records(const std::string& out) {
  std::vector<std::string> records;
  for (const std::string& line : Lines(out)) {
    const nlohmann::json record = nlohmann::json::parse(line);  // throws on a line that is not
    const std::string kind = record.at("kind");
    if (kind == "output") {
      records.push_back("output:" + record.at("text").get<std::string>());
    } else if (kind == "system" || kind == "message") {
      records.push_back(kind);
    }
  }
  return records;
}

TEST(JsonStreamTest, ANoisyChildAndTheAddonsOwnLineBecomeRecordsInTheirPlace) {
  TempDir dir;
  const ChildResult result = RunChild(
      {kHostPath, "--format", "json", "--boot", (dir / "boot").string(), "-"}, kNoisyScript);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  std::vector<std::string> records;
  ASSERT_NO_THROW(records = Records(result.out)) << result.out;
  EXPECT_THAT(records, ElementsAre("system", "output:one", "output:two", "output:no newline",
                                   "message", "message", "output:index: 0", "message"))
      << result.out;
}

TEST(JsonStreamTest, TheTextTraceLeavesTheOutputAsItIs) {
  TempDir dir;
  const ChildResult result =
      RunChild({kHostPath, "--boot", (dir / "boot").string(), "-"}, kNoisyScript);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(result.out.find("\none\ntwo\nno newline"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\nindex: 0\n"), std::string::npos) << result.out;
}

TEST(JsonStreamTest, ATraceFileTakesTheRecordsAndTheOutputStaysOnStandardOutput) {
  TempDir dir;
  const ChildResult result =
      RunChild({kHostPath, "--format", "json", "--boot", (dir / "boot").string(), "--trace",
                (dir / "trace.jsonl").string(), "-"},
               kNoisyScript);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "one\ntwo\nno newlineindex: 0\n");
  EXPECT_THAT(Records(ReadFile(dir / "trace.jsonl")),
              ElementsAre("system", "message", "message", "message"));
}

// A reader that leaves early: the run ends with the trace's error, and a command that goes on
// printing more than a pipe holds is not left waiting on the captured output.
TEST(JsonStreamTest, AClosedOutputEndsTheRunEvenWithANoisyCommand) {
  TempDir dir;
  const std::string script = R"(
file /boot/home/config/settings/intelliMouse "8 head -c 1000000 /dev/zero | tr '\\0' 'x'; echo\n1\n2\n0\n0\n"
load
start
plug m1
report m1 00 01 01 00
report m1 01 00 00 00
report m1 00 00 00 00
sleep 600s
)";
  ChildProcess host({kHostPath, "--format", "json", "--boot", (dir / "boot").string(), "-"},
                    script);
  ASSERT_TRUE(
      host.ReadUntil([](const std::string& out,
                        const std::string&) { return out.find(R"("kind":"system")") != out.npos; },
                     std::chrono::seconds(30)));
  host.CloseOutput();  // while the command prints
  const ChildResult result = host.Finish(std::chrono::seconds(30));
  EXPECT_FALSE(result.killed_at_deadline);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_THAT(result.err, ::testing::HasSubstr("cannot write the trace to standard output"));
}

}  // namespace
}  // namespace host_testing
