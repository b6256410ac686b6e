// The shell and the launcher: each tells the observer what it was asked, runs it unless the
// desktop is in dry run, and hands commands and paths over exactly as given.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <pthread.h>
#include <sched.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

// Runs shell lines and launches files through the platform, then compares what happened on disk
// with what the observer was told. Tests that need a real process turn dry run off first; the
// others rely on it being on. Scripts are written under the boot directory and leave their
// findings in a file or a FIFO there. LaunchPath is public because the last test calls it from
// another thread through a pointer to the fixture.
class ProgramsTest : public testing_support::DesktopTest {
 protected:
  std::string Local(const std::string& relative) { return boot_directory + "/" + relative; }
  bool LocalExists(const std::string& relative) { return std::filesystem::exists(Local(relative)); }
  // An executable script under the boot directory.
  void WriteScript(const std::string& path, const std::string& body) {
    WriteBootFile(path, "#!/bin/sh\n" + body);
    // Cuts off the six characters of "/boot/", so /boot/home/tool becomes home/tool below the boot
    // directory. Without the execute permission the script could not be started as a program.
    std::filesystem::permissions(Local(path.substr(std::string("/boot/").size())),
                                 std::filesystem::perms::owner_all);
  }

 public:
  status_t LaunchPath(const char* path) {
    BEntry entry(path, false);
    entry_ref ref;
    entry.GetRef(&ref);
    return be_roster->Launch(&ref, nullptr, nullptr);
  }
};

// Builds the expected trace line with the formatter in testing_support, so tests whose line
// contains a temporary path need not escape it by hand.
std::string Shell(const std::string& line) {
  return testing_support::TraceLine(platform::effect::ShellCommand{line});
}

// The pipe, the redirections and the arithmetic all need a real shell: wc counts two lines,
// $((40+2)) adds 42, and the final exit sets the status to 3. The output is read straight after
// the call, which works only if the call waited.
TEST_F(ProgramsTest, ShellRunsTheExactLineAndWaitsForIt) {
  desktop().SetDryRun(false);
  const std::string out = Local("home/out");
  const std::string line =
      "printf '%s\\n' one two | wc -l > '" + out + "' && echo $((40+2)) >> '" + out + "'; exit 3";
  const int status = platform::RunShellCommand(line.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(ReadBootFile("/boot/home/out"), "2\n42\n");
  EXPECT_THAT(DesktopEffects(), ElementsAre(Shell(line)));
}

TEST_F(ProgramsTest, BootPathsRunInTheBootDirectoryAndAreReportedAsGiven) {
  desktop().SetDryRun(false);
  // Found by its /boot path, then by name alone on PATH.
  WriteScript("/boot/home/config/bin/tell",
              "printf '%s|\\n' \"$@\" >> '" + Local("home/out") + "'\n");
  // Each argument ends up on a line of its own followed by "|", so a path split at its blank would
  // show as two lines. The second call passes "/boot/home/a b" in quotes and must give one.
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
  // The single quote would end a single-quoted string, while $(...) and the backticks would run
  // touch even inside double quotes.
  const std::string awkward = boot_directory + "/it's $(touch pwned) \"b\"`touch pwned`";
  std::filesystem::create_directories(awkward + "/bin");
  {
    std::ofstream(awkward + "/bin/tell")
        << "#!/bin/sh\nprintf '%s|\\n' \"$@\" >> '" << Local("out") << "'\n";
  }
  std::filesystem::permissions(awkward + "/bin/tell", std::filesystem::perms::owner_all);
  // Only the platform's mapping moves; boot_directory keeps its old value, so Local still names
  // files in the outer directory, where the script writes its output.
  platform::SetBootDirectory(awkward);
  // Names /boot in four settings: bare, in double quotes, in single quotes and after an equals
  // sign. Each must arrive as one argument, the last as X= followed by the whole path.
  const std::string line = "/boot/bin/tell /boot/a \"/boot/b c\" '/boot/d' X=/boot/e";
  const int status = platform::RunShellCommand(line.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream out(Local("out"));
  const std::string written((std::istreambuf_iterator<char>(out)),
                            std::istreambuf_iterator<char>());
  EXPECT_EQ(written,
            awkward + "/a|\n" + awkward + "/b c|\n" + awkward + "/d|\nX=" + awkward + "/e|\n");
  // Looks in the test's working directory and in the boot directory, the two likely places for a
  // stray touch to leave its file.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(LocalExists("pwned"));
}

// With nothing to map /boot to, the line is refused with -1, yet the observer is still told of it.
TEST_F(ProgramsTest, ALineNamingBootWithoutABootDirectoryIsNotRun) {
  desktop().SetDryRun(false);
  platform::ClearBootDirectory();
  EXPECT_EQ(platform::RunShellCommand("ls /boot/home"), -1);
  EXPECT_THAT(DesktopEffects(), ElementsAre(R"(system    "ls /boot/home")"));
}

TEST_F(ProgramsTest, ALineThatLooksLikeAnOptionIsStillACommand) {
  desktop().SetDryRun(false);
  const int status = platform::RunShellCommand("-e 2>/dev/null");
  ASSERT_TRUE(WIFEXITED(status));
  // 127 is the shell's status for a command that was not found. Had -e been read as an option, no
  // such lookup would have taken place.
  EXPECT_EQ(WEXITSTATUS(status), 127) << "the shell looked for a command named -e";
}

// An empty line is a valid command that exits with 0 and is reported, unlike the null line further
// down, which gives -1 and no effect.
TEST_F(ProgramsTest, AnEmptyLineRunsNothing) {
  desktop().SetDryRun(false);
  const int status = platform::RunShellCommand("");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_THAT(DesktopEffects(), ElementsAre(R"(system    "")"));
}

// The fixture starts in dry run, so no SetDryRun call is needed. The result is 0, the same as for
// a command that succeeded.
TEST_F(ProgramsTest, DryRunReportsTheLineWithoutRunningIt) {
  const std::string line = "touch '" + Local("home/touched") + "'";
  EXPECT_EQ(platform::RunShellCommand(line.c_str()), 0);
  EXPECT_FALSE(LocalExists("home/touched"));
  EXPECT_THAT(DesktopEffects(), ElementsAre(Shell(line)));
}

TEST_F(ProgramsTest, NoLineIsNoCommand) {
  EXPECT_EQ(platform::RunShellCommand(nullptr), -1);
  EXPECT_THAT(DesktopEffects(), IsEmpty());
}

TEST_F(ProgramsTest, LaunchRunsTheFileItselfWithNoShellAndNoArguments) {
  desktop().SetDryRun(false);
  testing_support::Fifo fifo(Local("home/fifo"));
  // A name a shell would split, substitute and cut short.
  const std::string path = "/boot/home/odd name; touch pwned $(id)";
  // The script writes its own name and its argument count. A shell in between would have cut the
  // name at the semicolon; run directly, $0 is the whole local path and $# is 0.
  WriteScript(path, "printf '%s|%s\\n' \"$0\" \"$#\" > '" + fifo.path() + "'\n");

  team_id team = 0;
  BEntry entry(path.c_str(), false);
  entry_ref ref;
  ASSERT_EQ(entry.GetRef(&ref), B_OK);
  EXPECT_EQ(be_roster->Launch(&ref, nullptr, &team), B_OK);
  // The variable started at 0, so -1 was written by Launch: a program started this way has no team
  // id to give.
  EXPECT_EQ(team, -1);
  EXPECT_EQ(fifo.ReadLine(), Local("home/odd name; touch pwned $(id)") + "|0");
  EXPECT_THAT(DesktopEffects(),
              ElementsAre(R"x(launch    "/boot/home/odd name; touch pwned $(id)" ok)x"));
}

// Dry run still looks at the file: an executable one gives B_OK and a missing one
// B_ENTRY_NOT_FOUND, both reported, while the script's own touch does not happen.
TEST_F(ProgramsTest, DryRunLaunchReportsWhetherItCouldStart) {
  WriteScript("/boot/home/tool", "touch '" + Local("home/ran") + "'\n");
  EXPECT_EQ(LaunchPath("/boot/home/tool"), B_OK);
  EXPECT_EQ(LaunchPath("/boot/home/missing"), B_ENTRY_NOT_FOUND);
  EXPECT_FALSE(LocalExists("home/ran"));
  EXPECT_THAT(DesktopEffects(), ElementsAre(R"(launch    "/boot/home/tool" ok)",
                                            R"(launch    "/boot/home/missing" B_ENTRY_NOT_FOUND)"));
}

// The empty path gives no valid entry, so LaunchPath hands over a ref that was left blank. It
// fails and is reported exactly like a null ref, with an empty path.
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
  // The expected result depends on the machine, so the test looks for the opener itself. Dry run
  // stays on, and no browser is started.
  const bool opener = ::access("/usr/bin/xdg-open", X_OK) == 0;
  EXPECT_EQ(LaunchPath("/boot/home/page.html"), opener ? B_OK : B_LAUNCH_FAILED);
}

// What a child says of itself: its pid, process group, nice value and scheduling policy.
constexpr const char* kDescribeSelf = "echo $$ $(cut -d' ' -f5,19,41 /proc/$$/stat)";

// Shared by the test and its reader thread. It lives on the test's stack, so the thread has to be
// waited for before the test returns.
struct ChildScheduling {
  ProgramsTest* test;
  std::string fifo;
  bool real_time = false;
};

// A child would normally inherit its parent's scheduling policy and process group. The reader
// thread starts one child through the shell and one through the launcher, and each describes
// itself into the FIFO.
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
        // Asks which policy the thread really got, since the system may have refused real time.
        run->real_time =
            pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy == SCHED_FIFO;
        // This call waits for its command, so the shell's line is in the FIFO before the launched
        // script starts; the two reads below rely on that order.
        platform::RunShellCommand((std::string(kDescribeSelf) + " > '" + run->fifo + "'").c_str());
        run->test->LaunchPath("/boot/home/probe");
        return 0;
      },
      "reader", 104, &run);
  ASSERT_GT(reader, 0);
  resume_thread(reader);
  const std::optional<std::string> shell = fifo.ReadLine();
  const std::optional<std::string> launched = fifo.ReadLine();
  // Has to come before real_time is read, as the thread writes that field without a lock. Skipping
  // only after both reads and the wait leaves no thread behind.
  wait_for_thread(reader, nullptr);
  if (!run.real_time) GTEST_SKIP() << "this process may not use real-time scheduling";

  for (const std::optional<std::string>& child : {shell, launched}) {
    ASSERT_TRUE(child.has_value());
    std::istringstream fields(*child);
    pid_t pid = 0, group = 0;
    int nice = -1, policy = -1;
    // Follows the order of kDescribeSelf: $$ gives the pid, then come fields 5, 19 and 41 of the
    // stat line. A group equal to the pid means that the child leads a group of its own.
    fields >> pid >> group >> nice >> policy;
    EXPECT_EQ(policy, SCHED_OTHER) << *child;
    EXPECT_EQ(nice, 0) << *child;
    EXPECT_EQ(group, pid) << *child;
  }
}

}  // namespace
