// A trace that cannot be written ends the run: a full device, or a reader that closed the pipe,
// gets a message and status 1 after a clean teardown, never a silent success or a death by SIGPIPE.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_support.h"

namespace host_testing {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kLimit{30};

class FullTraceTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FullTraceTest, EndsTheRunWithAMessageAndStatusOne) {
  const ChildResult result =
      RunChild({kHostPath, "--format", GetParam(), "--trace", "/dev/full", "-"},
               "load\nstart\nplug m1\nreport m1 00 01 01 00\nsleep 600s\n");
  EXPECT_FALSE(result.killed_at_deadline) << "the run went on after the trace failed";
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "input_server: cannot write the trace to /dev/full: " +
                            std::string(std::strerror(ENOSPC)) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, FullTraceTest, ::testing::Values("text", "json"));

TEST(ClosedOutputTest, AReaderThatLeavesAfterOneLineEndsTheRunCleanly) {
  TempDir dir;
  const fs::path temporary = dir / "tmp";
  fs::create_directories(temporary);
  // Far more than a pipe holds, then a sleep the run must not reach.
  std::string script = "load\nstart\nplug m1\n";
  for (int i = 0; i < 4000; ++i) script += "report m1 00 01 01 00\n";
  script += "sleep 600s\n";
  ChildProcess host({kHostPath, "-"}, script, {"TMPDIR=" + temporary.string()});
  ASSERT_TRUE(host.ReadUntil(
      [](const std::string& out, const std::string&) { return out.find('\n') != out.npos; },
      kLimit));
  host.CloseOutput();
  const ChildResult result = host.Finish(kLimit);

  EXPECT_FALSE(result.killed_at_deadline);
  EXPECT_EQ(result.signal, 0) << "killed by a signal";
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "input_server: cannot write the trace to standard output: " +
                            std::string(std::strerror(EPIPE)) + "\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(temporary), fs::directory_iterator()), 0)
      << "the temporary boot directory was left behind";
}

// The trace is written on a thread of its own; what the add-on prints (the browser command's
// index) and what a button's command prints still come after the lines of the effects before them
// and before those after them.
TEST(OutputOrderTest, WhatTheAddOnAndItsCommandsPrintKeepsItsPlaceAmongTheLines) {
  const ChildResult result = RunChild(
      {kHostPath, "-"},
      "file /boot/home/config/settings/intelliMouse \"21\\n8 echo printed-by-the-command\\n"
      "2\\n43\\n43\\n\"\n"
      "app 7 \"application/x-vnd.Be-NPOS\"\n"
      "window 7 \"Page\" 95 76 805 605\n"
      "script-window 7 \"Page\" 100 100 800 600\n"
      "load\nstart\nplug m1\n"
      "report m1 01 00 00 00\nreport m1 00 00 00 00\n"
      "report m1 02 00 00 00\nreport m1 00 00 00 00\n"
      "report m1 00 05 00 00\n");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  std::vector<std::string> lines;
  for (const std::string& line : Lines(result.out)) {
    if (!line.starts_with("usb ") && !line.starts_with("thread ")) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 8u) << result.out;
  EXPECT_TRUE(lines[2].find("specifiers=Frame,Window[0]") != std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], "index: 0");
  EXPECT_TRUE(lines[4].find("NPFW") != std::string::npos) << lines[4];
  EXPECT_EQ(lines[5], "system    \"echo printed-by-the-command\"");
  EXPECT_EQ(lines[6], "printed-by-the-command");
  EXPECT_TRUE(lines[7].starts_with("event     _MMV")) << lines[7];
}

}  // namespace
}  // namespace host_testing
