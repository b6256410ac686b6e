// The shell and the launcher: each tells the observer what it was asked, runs it unless the
// desktop is in dry run, and hands commands and paths over exactly as given.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Thread.h"
#include "platform/control/BootDirectory.h"
#include "platform/desktop/Entry.h"
#include "platform/desktop/Roster.h"
#include "platform/desktop/Shell.h"
#include "support/DesktopTest.h"
#include "support/Fifo.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ProgramsTest : public testing_support::DesktopTest {
 protected:
  // Gives the place on the host of something under /boot: the argument has no /boot/ in front, so
  // "home/out" stands for /boot/home/out.
  std::string Local(const std::string& relative) { return boot_directory + "/" + relative; }
  bool LocalExists(const std::string& relative) { return std::filesystem::exists(Local(relative)); }
  // An executable script under the boot directory.
  void WriteScript(const std::string& path, const std::string& body) {
    WriteBootFile(path, "#!/bin/sh\n" + body);
    // The path must begin with /boot/, whose six characters are cut off before the rest is looked
    // up in the boot directory. Without the execute permission the script could not be started as
    // a program.
    std::filesystem::permissions(Local(path.substr(std::string("/boot/").size())),
                                 std::filesystem::perms::owner_all);
  }

 public:
  // Public because the reader thread's function calls it through a pointer, from outside the
  // class. The status of GetRef is passed over on purpose: a path that leads nowhere must still
  // reach Launch, whose answer is under test.
  status_t LaunchPath(const char* path) {
    BEntry entry(path, false);
    entry_ref ref;
    entry.GetRef(&ref);
    return be_roster->Launch(&ref, nullptr, nullptr);
  }
};

// The trace line expected for a shell command, made by the same formatter as the observed ones, so
// quotes in the line need no escaping by hand.
std::string Shell(const std::string& line) {
  return testing_support::TraceLine(platform::effect::ShellCommand{line});
}

TEST_F(ProgramsTest, ShellRunsTheExactLineAndWaitsForIt) {
  desktop().SetDryRun(false);
  const std::string out = Local("home/out");
  // Needs a real shell: a pipe, redirections, arithmetic and a list. Two words printed one to a
  // line count as 2, 40 + 2 gives 42, and the line ends with status 3.
  const std::string line =
      "printf '%s\\n' one two | wc -l > '" + out + "' && echo $((40+2)) >> '" + out + "'; exit 3";
  const int status = platform::RunShellCommand(line.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  // Read straight after the call, with no waiting here, so the output is there only if the call
  // waited for the shell.
  EXPECT_EQ(ReadBootFile("/boot/home/out"), "2\n42\n");
  EXPECT_THAT(DesktopEffects(), ElementsAre(Shell(line)));
}

TEST_F(ProgramsTest, BootPathsRunInTheBootDirectoryAndAreReportedAsGiven) {
  desktop().SetDryRun(false);
  // Found by its /boot path, then by name alone on PATH.
  WriteScript("/boot/home/config/bin/tell",
              "printf '%s|\\n' \"$@\" >> '" + Local("home/out") + "'\n");
  // The first call has a bare path as its argument, the second a quoted one with a blank that must
  // stay one argument. The script ends each argument with a bar, so a split would show.
  const std::string line = "/boot/home/config/bin/tell /boot/home && tell \"/boot/home/a b\"";
  const int status = platform::RunShellCommand(line.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBootFile("/boot/home/out"), Local("home") + "|\n" + Local("home/a b") + "|\n");
  EXPECT_THAT(
      DesktopEffects(),
      ElementsAre(
          R"(system    "/boot/home/config/bin/tell /boot/home && tell \"/boot/home/a b\"")"));
}

// The shell itself reads the mapped line: a boot directory with quotes, blanks and an expansion
// in its name stays one path wherever a line puts it, and nothing in the name runs.
TEST_F(ProgramsTest, AnAwkwardBootDirectoryIsQuotedWhereverItLands) {
  desktop().SetDryRun(false);
  // The apostrophe would end a single-quoted string, the double quotes a double-quoted one, and
  // either substitution would create a file named pwned if a shell expanded it.
  const std::string awkward = boot_directory + "/it's $(touch pwned) \"b\"`touch pwned`";
  std::filesystem::create_directories(awkward + "/bin");
  {
    std::ofstream(awkward + "/bin/tell")
        << "#!/bin/sh\nprintf '%s|\\n' \"$@\" >> '" << Local("out") << "'\n";
  }
  std::filesystem::permissions(awkward + "/bin/tell", std::filesystem::perms::owner_all);
  // From here on /boot means the awkward directory, while Local still names the original one,
  // where the script writes its output.
  platform::SetBootDirectory(awkward);
  // Four places a path can land in: bare, in double quotes, in single quotes and after an equals
  // sign in a word. Each must reach the script as one argument.
  const std::string line = "/boot/bin/tell /boot/a \"/boot/b c\" '/boot/d' X=/boot/e";
  const int status = platform::RunShellCommand(line.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream out(Local("out"));
  const std::string written((std::istreambuf_iterator<char>(out)),
                            std::istreambuf_iterator<char>());
  EXPECT_EQ(written,
            awkward + "/a|\n" + awkward + "/b c|\n" + awkward + "/d|\nX=" + awkward + "/e|\n");
  // A relative touch would land in the directory the command ran in, so both the test's own
  // directory and the boot directory are looked at.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(LocalExists("pwned"));
}

// With nothing for /boot to stand for, the line is refused with -1, but the observer is still told
// of it.
TEST_F(ProgramsTest, ALineNamingBootWithoutABootDirectoryIsNotRun) {
  desktop().SetDryRun(false);
  platform::ClearBootDirectory();
  EXPECT_EQ(platform::RunShellCommand("ls /boot/home"), -1);
  EXPECT_THAT(DesktopEffects(), ElementsAre(R"(system    "ls /boot/home")"));
}

TEST_F(ProgramsTest, ALineThatLooksLikeAnOptionIsStillACommand) {
  desktop().SetDryRun(false);
  // A line with a leading dash could be taken for the shell's own options. Status 127 is what a
  // shell gives for a command it cannot find, so it shows that the line was read as a command.
  const int status = platform::RunShellCommand("-e 2>/dev/null");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 127) << "the shell looked for a command named -e";
}

// An empty line is still a line: it succeeds with status 0 and is reported, unlike a null one.
TEST_F(ProgramsTest, AnEmptyLineRunsNothing) {
  desktop().SetDryRun(false);
  const int status = platform::RunShellCommand("");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_THAT(DesktopEffects(), ElementsAre(R"(system    "")"));
}

// The fixture starts in dry run, so the tests that really run something switch it off first and
// this one does not.
TEST_F(ProgramsTest, DryRunReportsTheLineWithoutRunningIt) {
  const std::string line = "touch '" + Local("home/touched") + "'";
  EXPECT_EQ(platform::RunShellCommand(line.c_str()), 0);
  EXPECT_FALSE(LocalExists("home/touched"));
  EXPECT_THAT(DesktopEffects(), ElementsAre(Shell(line)));
}

// Null fails with -1 and leaves no effect, since there is no line to report.
TEST_F(ProgramsTest, NoLineIsNoCommand) {
  EXPECT_EQ(platform::RunShellCommand(nullptr), -1);
  EXPECT_THAT(DesktopEffects(), IsEmpty());
}

TEST_F(ProgramsTest, LaunchRunsTheFileItselfWithNoShellAndNoArguments) {
  desktop().SetDryRun(false);
  // Launch does not wait for the program, so the script answers through a fifo, and reading from
  // it is what waits for the script.
  testing_support::Fifo fifo(Local("home/fifo"));
  // A name a shell would split, substitute and cut short.
  const std::string path = "/boot/home/odd name; touch pwned $(id)";
  // The script writes the name it was started by and its argument count. A name split at the blank
  // or cut at the semicolon would change the first, and stray arguments the second.
  WriteScript(path, "printf '%s|%s\\n' \"$0\" \"$#\" > '" + fifo.path() + "'\n");

  team_id team = 0;
  BEntry entry(path.c_str(), false);
  entry_ref ref;
  ASSERT_EQ(entry.GetRef(&ref), B_OK);
  EXPECT_EQ(be_roster->Launch(&ref, nullptr, &team), B_OK);
  // The launch succeeds, but the caller gets -1 in place of a team number.
  EXPECT_EQ(team, -1);
  EXPECT_EQ(fifo.ReadLine(), Local("home/odd name; touch pwned $(id)") + "|0");
  EXPECT_THAT(DesktopEffects(),
              ElementsAre(R"x(launch    "/boot/home/odd name; touch pwned $(id)" ok)x"));
}

// A dry run still looks at the entry: the same call gives success for a script that exists and not
// found for one that does not, and the script leaves no trace.
TEST_F(ProgramsTest, DryRunLaunchReportsWhetherItCouldStart) {
  WriteScript("/boot/home/tool", "touch '" + Local("home/ran") + "'\n");
  EXPECT_EQ(LaunchPath("/boot/home/tool"), B_OK);
  EXPECT_EQ(LaunchPath("/boot/home/missing"), B_ENTRY_NOT_FOUND);
  EXPECT_FALSE(LocalExists("home/ran"));
  EXPECT_THAT(DesktopEffects(), ElementsAre(R"(launch    "/boot/home/tool" ok)",
                                            R"(launch    "/boot/home/missing" B_ENTRY_NOT_FOUND)"));
}

// An empty path and a null entry are reported alike, with an empty name, and fail with the same
// status as a missing file.
TEST_F(ProgramsTest, NothingToLaunchFailsAndIsReported) {
  desktop().SetDryRun(false);
  EXPECT_EQ(LaunchPath("/boot/home/missing"), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(LaunchPath(""), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(be_roster->Launch(nullptr), B_ENTRY_NOT_FOUND);
  EXPECT_THAT(DesktopEffects(), ElementsAre(R"(launch    "/boot/home/missing" B_ENTRY_NOT_FOUND)",
                                            R"(launch    "" B_ENTRY_NOT_FOUND)",
                                            R"(launch    "" B_ENTRY_NOT_FOUND)"));
}

TEST_F(ProgramsTest, ADocumentGoesToTheOpenerWhenThereIsOne) {
  WriteBootFile("/boot/home/page.html", "<p>");
  // The page is no program, so the result depends on whether this machine has an opener, and the
  // expectation is worked out from that. The fixture's dry run keeps the opener from starting.
  const bool opener = ::access("/usr/bin/xdg-open", X_OK) == 0;
  EXPECT_EQ(LaunchPath("/boot/home/page.html"), opener ? B_OK : B_LAUNCH_FAILED);
}

// What a child says of itself: its pid, process group, nice value and scheduling policy.
constexpr const char* kDescribeSelf = "echo $$ $(cut -d' ' -f5,19,41 /proc/$$/stat)";

// What the reader thread needs, handed over by address through its untyped argument. It lives in
// the test body, which waits for the thread before returning.
struct ChildScheduling {
  ProgramsTest* test;
  std::string fifo;
  // Set by the thread about itself and read by the test only after the thread has ended.
  bool real_time = false;
};

TEST_F(ProgramsTest, ChildrenOfARealTimeReaderRunNormallyInAGroupOfTheirOwn) {
  desktop().SetDryRun(false);
  testing_support::Fifo fifo(Local("home/fifo"));
  WriteScript("/boot/home/probe", std::string(kDescribeSelf) + " > '" + fifo.path() + "'\n");
  ChildScheduling run{this, fifo.path()};
  // A reader's priority: real time, where the process may have it.
  const thread_id reader = spawn_thread(
      [](void* data) -> int32 {
        auto* run = static_cast<ChildScheduling*>(data);
        int policy;
        sched_param param;
        run->real_time =
            pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy == SCHED_FIFO;
        // The shell line is waited for and the launch comes after it, so the shell's answer is the
        // first in the fifo and the launched program's the second.
        platform::RunShellCommand((std::string(kDescribeSelf) + " > '" + run->fifo + "'").c_str());
        run->test->LaunchPath("/boot/home/probe");
        return 0;
      },
      "reader", 104, &run);
  ASSERT_GT(reader, 0);
  resume_thread(reader);
  const std::optional<std::string> shell = fifo.ReadLine();
  const std::optional<std::string> launched = fifo.ReadLine();
  wait_for_thread(reader, nullptr);
  // If the thread never had real-time scheduling, its children running normally would prove
  // nothing.
  if (!run.real_time) GTEST_SKIP() << "this process may not use real-time scheduling";
  // A nice value of -1 is valid and is also what getpriority returns on failure, so errno is
  // cleared first and tells the two apart.
  errno = 0;
  const int own_nice = ::getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);

  // As nice as the process that runs the reader (the suite may run under nice); a launched
  // program never keeps a negative value.
  const std::pair<const std::optional<std::string>*, int> children[] = {
      {&shell, own_nice}, {&launched, std::max(own_nice, 0)}};
  for (const auto& [child, expected_nice] : children) {
    ASSERT_TRUE(child->has_value());
    std::istringstream fields(**child);
    pid_t pid = 0, group = 0;
    int nice = -1, policy = -1;
    // In the order the child prints them: its own pid, then fields 5, 19 and 41 of its stat line,
    // which are the process group, the nice value and the policy.
    fields >> pid >> group >> nice >> policy;
    EXPECT_EQ(policy, SCHED_OTHER) << **child;
    EXPECT_EQ(nice, expected_nice) << **child;
    // A group number equal to the pid means that the child leads a group of its own.
    EXPECT_EQ(group, pid) << **child;
  }
}

// The C library's own real-time signals (32 and 33) are set to "ignored" by posix_spawn unless
// asked otherwise, and an ignored signal stays so through exec; so does one the host ignores.
class ChildSignalsTest : public ProgramsTest {
 protected:
  void SetUp() override {
    ProgramsTest::SetUp();
    // Through the kernel for the library's own two, which its sigaction refuses.
    for (const int signal : kIgnored) {
      KernelAction ignore{};
      ignore.handler = SIG_IGN;
      KernelAction previous{};
      // One refusal makes the flag false for good, and the test then skips itself.
      ignoring_ = ignoring_ && RawAction(signal, &ignore, &previous) == 0;
      saved_.push_back(previous);
    }
  }
  void TearDown() override {
    // Signal settings belong to the whole process, so they are put back for later tests. The saved
    // entries stand in the order of kIgnored, which is how each finds its signal again.
    for (size_t i = 0; i < saved_.size(); ++i) RawAction(kIgnored[i], &saved_[i], nullptr);
    ProgramsTest::TearDown();
  }

  // The kernel's struct sigaction on this machine's usual layout; only its handler is set here.
  struct KernelAction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask[(NSIG - 1) / (8 * sizeof(unsigned long)) + 1];
  };
  // Calls the kernel directly. The last argument is the size of its signal set in bytes, 64 / 8 =
  // 8 where NSIG is 65, and the kernel refuses any other size.
  static int RawAction(int signal, const KernelAction* action, KernelAction* previous) {
    return static_cast<int>(
        ::syscall(SYS_rt_sigaction, signal, action, previous, static_cast<size_t>((NSIG - 1) / 8)));
  }

  // The library's own two, an ordinary signal and a real-time one that a host program might
  // ignore.
  static constexpr int kIgnored[] = {32, 33, SIGUSR1, 40};
  bool ignoring_ = true;
  std::vector<KernelAction> saved_;
};

// The signal masks of a process, as its own status says them (hexadecimal bit sets).
std::string SignalMask(const std::string& status, const std::string& field) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    // The colon makes the whole field name match. For SigIgn the value is looked for from position
    // 7, past the colon, and the blanks or tab before it are skipped.
    if (line.starts_with(field + ":"))
      return line.substr(line.find_first_not_of(" \t", field.size() + 1));
  }
  // A missing field gives an empty string, which the conversion to a number in the test would
  // reject with an exception.
  return "";
}

TEST_F(ChildSignalsTest, ChildrenStartWithEverySignalAtItsDefault) {
  if (!ignoring_) GTEST_SKIP() << "this process may not ignore the C library's own signals";
  std::ifstream own("/proc/self/status");
  const std::string own_status((std::istreambuf_iterator<char>(own)), {});
  // Bits 31, 32, 39 and 15 (signal n is bit n - 1): 32, 33, 40 and SIGUSR1 (10 here).
  const unsigned long long own_ignored = std::stoull(SignalMask(own_status, "SigIgn"), nullptr, 16);
  for (const int signal : kIgnored) {
    // Makes sure the signals really are ignored here; otherwise the children's empty sets would
    // prove nothing. Signal 33, for example, is looked up as bit 32.
    ASSERT_NE(own_ignored & (1ull << (signal - 1)), 0u) << "the test ignores " << signal;
  }

  desktop().SetDryRun(false);
  testing_support::Fifo fifo(Local("home/fifo"));
  // The unquoted substitution lets echo join the two matching lines with single blanks, tabs
  // included, which gives the one line expected below.
  const std::string describe =
      "echo $(grep -E '^Sig(Ign|Blk):' /proc/$$/status) > '" + fifo.path() + "'";
  WriteScript("/boot/home/probe", describe + "\n");
  // The shell line is waited for before the launch, so the answers come in the order of the names
  // in the loop below.
  platform::RunShellCommand(describe.c_str());
  ASSERT_EQ(LaunchPath("/boot/home/probe"), B_OK);
  for (const char* child : {"shell line", "launched program"}) {
    const std::optional<std::string> said = fifo.ReadLine();
    ASSERT_TRUE(said.has_value()) << child;
    // All zeros means that nothing is blocked and nothing ignored, although this process ignores
    // four signals at that moment.
    EXPECT_EQ(*said, "SigBlk: 0000000000000000 SigIgn: 0000000000000000") << child;
  }
}

}  // namespace
