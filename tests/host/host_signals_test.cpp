// Signals the host answers: SIGINT and SIGTERM end the run cleanly, SIGHUP re-reads the settings.
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <sys/syscall.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include "child_process.h"
#include "host_session.h"
#include "host_test_support.h"
#include "script/lexer.h"
#include "script/parser.h"

namespace host_testing {
namespace {

// Sends signals to a running host and checks how the run ends or goes on. Most of the work is
// timing: a test first waits for output or a process state proving that the host has reached the
// intended point, then signals, then waits for the effect. The stop signals and two of the hang-up
// cases use a child process; the re-reading of settings runs a session inside the test program,
// where the handling of the signal can be awaited directly. This limit bounds those waits.
constexpr std::chrono::seconds kLimit{30};

size_t Count(const std::string& text, const std::string& prefix) {
  return LinesStartingWith(text, prefix).size();
}

class StopSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalTest, StopsAndDestroysTheDeviceEndingEveryReaderAndExitsZero) {
  // The run waits in its sleep with two readers running; the report after it never comes.
  ChildProcess host({kHostPath, "-"},
                    "load\nstart\nplug a\nplug b\nsleep 600s\nreport a 00 00 00 01\n");
  // Both readers must have started before the signal goes out; otherwise the two end lines
  // expected below might never be due.
  ASSERT_TRUE(host.ReadUntil(
      [](const std::string& out, const std::string&) { return Count(out, "thread    start") == 2; },
      kLimit));
  host.Signal(GetParam());
  const ChildResult result = host.Finish(kLimit);

  EXPECT_FALSE(result.killed_at_deadline);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(Count(result.out, "thread    end"), 2u) << result.out;
  // The report after the sleep would log a wheel movement, so no log line means that the signal
  // ended the script there and did not merely cut the sleep short.
  EXPECT_EQ(Count(result.out, "log"), 0u) << result.out;
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_GE(lines.size(), 2u);
  // The two end lines must be the last of the trace, but which reader ends first is left open.
  EXPECT_TRUE(lines[lines.size() - 1].starts_with("thread    end"));
  EXPECT_TRUE(lines[lines.size() - 2].starts_with("thread    end"));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                           return info.param == SIGINT ? "SIGINT" : "SIGTERM";
                         });

struct CommandCase {
  const char* name;
  const char* command;  // prints "started PID" (a word the trace's line of it lacks), then runs on
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.name;
}

class StopWithACommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(StopWithACommandTest, EndsTheButtonsCommandAndExitsSoon) {
  // Button 0 runs the command; its press is queued without waiting, as the reader is held up in it.
  const std::string script = "file /boot/home/config/settings/intelliMouse " +
                             script::Quote(std::string("8 ") + GetParam().command + "\n") +
                             "\nload\nstart\nplug m1\nreport m1 01 00 00 00 nowait\nsleep 600s\n";
  ChildProcess host({kHostPath, "-"}, script);
  // The command's own output proves that it is running and gives its PID, so the signal cannot
  // arrive too early.
  ASSERT_TRUE(
      host.ReadUntil([](const std::string& out,
                        const std::string&) { return !LinesStartingWith(out, "started ").empty(); },
                     kLimit));
  host.Signal(SIGTERM);
  // Well within the command's 30 s: the grace of 500 ms, then SIGKILL for one that stays.
  const ChildResult result = host.Finish(std::chrono::seconds(10));

  EXPECT_FALSE(result.killed_at_deadline) << "the host waited for the command";
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(Count(result.out, "thread    end"), 1u) << result.out;
  const std::vector<std::string> started = LinesStartingWith(result.out, "started ");
  ASSERT_EQ(started.size(), 1u) << result.out;
  const pid_t command = std::stoi(started[0].substr(std::string("started ").size()));
  // Signal 0 delivers nothing and only asks whether the PID exists. An unreaped child would still
  // count as existing and fail this check.
  EXPECT_EQ(kill(command, 0), -1) << "the command still runs";
}

// The shell joins star''ted into "started", so the printed word differs from the command text in
// the trace. The exec keeps the shell's PID, which makes $$ the PID of the sleep. An ignored
// signal stays ignored across exec, so the second sleep outlives SIGTERM and has to be killed.
INSTANTIATE_TEST_SUITE_P(
    Commands, StopWithACommandTest,
    ::testing::Values(CommandCase{"EndsOnSigterm", "echo star''ted $$; exec sleep 30"},
                      CommandCase{"IgnoresSigterm",
                                  "trap '' TERM; echo star''ted $$; exec sleep 30"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HangUpSignalTest, WithoutADeviceItIsNotedAndTheRunGoesOn) {
  // The reader ends while the device is destroyed, under the lock a SIGHUP waits for; once its end
  // shows, the hang-up finds no device.
  ChildProcess host({kHostPath, "-"}, "load\nstart\nplug m1\nunload\nsleep 600s\n");
  ASSERT_TRUE(host.ReadUntil(
      [](const std::string& out, const std::string&) { return Count(out, "thread    end") == 1; },
      kLimit));
  host.Signal(SIGHUP);
  // The notice has to be seen before SIGTERM is sent, or the run could end with the hang-up still
  // unanswered.
  EXPECT_TRUE(host.ReadUntil(
      [](const std::string&, const std::string& err) {
        return err.find("SIGHUP ignored: no device is loaded") != std::string::npos;
      },
      kLimit));
  host.Signal(SIGTERM);
  const ChildResult result = host.Finish(kLimit);
  EXPECT_EQ(result.exit_status, 0) << result.err;
}

// Whether the process waits in a read of its standard input (the system call's number first).
bool ReadingStandardInput(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  std::string number, fd;
  // The file holds the blocked call's number and then its arguments in hexadecimal, so descriptor
  // 0 reads as 0x0. A process that is not blocked shows the word "running", and a file that cannot
  // be opened leaves both strings empty; either way the result is false.
  syscall >> number >> fd;
  return number == std::to_string(SYS_read) && fd == "0x0";
}

TEST(HangUpSignalTest, WhileTheScriptIsReadItIsIgnored) {
  // With its input kept open, the host takes in the two lines and then blocks waiting for more, so
  // it is still reading the script when the signal comes.
  ChildProcess host({kHostPath, "-"}, "load\nstart\n", {}, ChildProcess::InputEnd::kKeepOpen);
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (!ReadingStandardInput(host.Pid()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The loop also ends at the deadline, so the state is checked once more before signalling.
  ASSERT_TRUE(ReadingStandardInput(host.Pid()));
  host.Signal(SIGHUP);
  // End of input lets the host finish reading and run the script; the register line below shows
  // that it did.
  host.CloseInput();
  const ChildResult result = host.Finish(kLimit);
  EXPECT_EQ(result.signal, 0) << "the hang-up killed the host";
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(Count(result.out, "register"), 1u) << result.out;
}

// The status line of /proc/PID/status that starts with `field` (SigBlk, ShdPnd, SigIgn), without
// the field's name: the signals as a hexadecimal mask.
std::string SignalMask(const std::string& status, const std::string& field) {
  const std::vector<std::string> lines = LinesStartingWith(status, field + ":\t");
  return lines.size() == 1 ? lines[0].substr(field.size() + 2) : "(no " + field + ")";
}

constexpr const char* kOnlyHangUp = "0000000000000001";
constexpr const char* kNoSignal = "0000000000000000";
constexpr unsigned long long kStandardSignals = 0x7fffffff;

// Not a test of nothing: what the parent hands over does reach the program it runs.
TEST(HangUpAtStartTest, TheParentStartsAProgramWithOnePendingAndBlocked) {
  const ChildResult result = RunChild({kHangUpPendingPath, "/bin/cat", "/proc/self/status"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(SignalMask(result.out, "SigBlk"), kOnlyHangUp);
  EXPECT_EQ(SignalMask(result.out, "ShdPnd"), kOnlyHangUp);
}

// A parent may start the host with SIGHUP blocked and one already sent (a reload racing the
// start): the host does not die of it once it unblocks SIGHUP, and takes the later ones.
TEST(HangUpAtStartTest, OnePendingAtTheStartIsDroppedAndTheLaterOnesAreHandled) {
  ChildProcess host({kHangUpPendingPath, kHostPath, "-"},
                    "load\nstart\nplug m1\nunload\nsleep 600s\n");
  ASSERT_TRUE(host.ReadUntil(
      [](const std::string& out, const std::string&) { return Count(out, "thread    end") == 1; },
      kLimit));
  host.Signal(SIGHUP);
  const bool handled = host.ReadUntil(
      [](const std::string&, const std::string& err) {
        return err.find("SIGHUP ignored: no device is loaded") != std::string::npos;
      },
      kLimit);
  host.Signal(SIGTERM);
  const ChildResult result = host.Finish(kLimit);
  EXPECT_EQ(result.signal, 0) << "a hang-up killed the host";
  EXPECT_TRUE(handled) << "the later hang-up was not handled";
  EXPECT_EQ(result.exit_status, 0) << result.err;
}

// Whatever the host was started with, a button's command starts with no signal blocked or
// ignored, of the standard ones (1 to 31): glibc's posix_spawn leaves its own two real-time
// signals, which only glibc uses, ignored in every child it makes.
TEST(HangUpAtStartTest, AButtonsCommandGetsEverySignalAtItsDefault) {
  TempDir dir;
  const ChildResult result = RunChild(
      {kHangUpPendingPath, kHostPath, "--trace", "none", "--boot", (dir / "boot").string(), "-"},
      "file /boot/home/config/settings/intelliMouse \"8 cat /proc/self/status\\n\"\n"
      "load\nstart\nplug m1\nreport m1 01 00 00 00\nreport m1 00 00 00 00\n");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(SignalMask(result.out, "SigBlk"), kNoSignal) << result.out;
  const unsigned long long ignored = std::stoull(SignalMask(result.out, "SigIgn"), nullptr, 16);
  EXPECT_EQ(ignored & kStandardSignals, 0u) << result.out;
}

std::vector<script::Step> Steps(const std::string& text) {
  script::ParsedScript parsed = script::ParseScript(text);
  // GoogleTest evaluates the streamed message only when the check fails, so at(0) is not reached
  // with an empty list.
  EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.at(0).message;
  return parsed.steps;
}

TEST(HangUpSignalTest, MakesTheDeviceReReadItsSettingsFile) {
  TempDir dir;
  SessionSettings settings;
  settings.addon_path = kAddonPath;
  settings.boot = (dir / "boot").string();
  settings.trace_path = (dir / "trace").string();
  std::string error;
  int exit_code = 0;
  std::unique_ptr<HostSession> session = HostSession::Open(settings, error, exit_code);
  ASSERT_TRUE(session) << error;

  const std::string press = "report m1 01 00 00 00\nreport m1 00 00 00 00\n";
  const std::string settings_file = "/boot/home/config/settings/intelliMouse";
  // The settings file is rewritten between the two presses without a signal, so both presses must
  // still type "a"; only the press after the hang-up may type "b".
  ASSERT_EQ(session
                ->Run(Steps("file " + settings_file + " \"13 a\\n\"\nload\nstart\nplug m1\n" +
                            press + "file " + settings_file + " \"13 b\\n\"\n" + press))
                .outcome,
            Runner::Outcome::kCompleted);
  // The signal goes to the test program itself, which the open session keeps from being killed by
  // it.
  kill(getpid(), SIGHUP);
  // Without this wait the next press could be handled before the settings are read again and still
  // type "a".
  ASSERT_TRUE(session->Signals().WaitHandled(1, kLimit));
  ASSERT_EQ(session->Run(Steps(press)).outcome, Runner::Outcome::kCompleted);
  // The session is ended before its trace file is read, so that the lines of the last press are
  // not missed.
  session.reset();

  const std::vector<std::string> keys =
      LinesStartingWith(ReadFile(dir / "trace"), "event     _KYD");
  // Three presses of button 0 give three key-down events; 97 and 98 are the ASCII codes of a and
  // b.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_NE(keys[0].find("byte=97 "), std::string::npos) << keys[0];
  EXPECT_NE(keys[1].find("byte=97 "), std::string::npos) << "changed before the signal";
  EXPECT_NE(keys[2].find("byte=98 "), std::string::npos) << keys[2];
}

}  // namespace
}  // namespace host_testing
