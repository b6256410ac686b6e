#include "options.h"

#include <sstream>

#include <gtest/gtest.h>

namespace {

struct Parsed {
  CommandLine command_line;
  std::string out;
  std::string err;
};

Parsed Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "input_server");
  std::ostringstream out, err;
  CommandLine command_line =
      ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), out, err);
  return {command_line, out.str(), err.str()};
}

TEST(OptionsTest, DefaultsRunTheDemoAsText) {
  const Parsed parsed = Parse({});
  ASSERT_TRUE(parsed.command_line.options);
  const Options& options = *parsed.command_line.options;
  EXPECT_FALSE(options.script || options.addon || options.boot || options.trace);
  EXPECT_EQ(options.format, TraceFormatKind::kText);
  EXPECT_FALSE(options.dry_run);
}

TEST(OptionsTest, TakesEveryOption) {
  const Parsed parsed = Parse({"--addon", "/x/scrollwick", "--boot", "b", "--format", "json",
                               "--trace", "t.jsonl", "--dry-run", "-"});
  ASSERT_TRUE(parsed.command_line.options) << parsed.err;
  const Options& options = *parsed.command_line.options;
  EXPECT_EQ(options.script, "-");
  EXPECT_EQ(options.addon, "/x/scrollwick");
  EXPECT_EQ(options.boot, "b");
  EXPECT_EQ(options.trace, "t.jsonl");
  EXPECT_EQ(options.format, TraceFormatKind::kJson);
  EXPECT_TRUE(options.dry_run);
}

class BadOptionTest : public ::testing::TestWithParam<std::vector<const char*>> {};

TEST_P(BadOptionTest, ExitsWithStatusTwoAndSaysWhy) {
  const Parsed parsed = Parse(GetParam());
  EXPECT_FALSE(parsed.command_line.options);
  EXPECT_EQ(parsed.command_line.exit_code, kExitUsage);
  EXPECT_FALSE(parsed.err.empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadOptionTest,
                         ::testing::Values(std::vector<const char*>{"--format", "xml"},
                                           std::vector<const char*>{"--frobnicate"},
                                           std::vector<const char*>{"--boot"},
                                           std::vector<const char*>{"a.scenario", "b.scenario"}));

TEST(OptionsTest, HelpDocumentsOptionsCommandsKindsAndExitStatus) {
  const Parsed parsed = Parse({"--help"});
  EXPECT_FALSE(parsed.command_line.options);
  EXPECT_EQ(parsed.command_line.exit_code, kExitSuccess);
  for (const char* word : {"--addon", "--boot", "--format", "--trace", "--dry-run", "--version",
                           "script-window", "noreply", "nowait", "sync", "advance", "modifiers",
                           "register", "minimize", "message", "Exit status", "SIGHUP", "SIGTERM"}) {
    EXPECT_NE(parsed.out.find(word), std::string::npos) << word;
  }
}

TEST(OptionsTest, VersionExitsWithSuccess) {
  const Parsed parsed = Parse({"--version"});
  EXPECT_FALSE(parsed.command_line.options);
  EXPECT_EQ(parsed.command_line.exit_code, kExitSuccess);
  EXPECT_NE(parsed.out.find("input_server"), std::string::npos);
}

}  // namespace
