// A scenario's own writes (`file`, `remove`) stay in the boot directory, whatever links it holds.
#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_support.h"

namespace host_testing {
namespace {

namespace fs = std::filesystem;

// Checks that writing or removing through a symbolic link in the boot directory leaves the link's
// target alone. Each case supplies a link and a one-command script. The test puts one file in an
// outside directory next to the boot directory, joins the two with the link, feeds the script to
// the host on standard input and then inspects the outside directory. The host's exit status is
// not asserted, only that it ended in time.
struct WriteCase {
  const char* name;
  const char* link;    // in the boot directory, to the outside directory or its file
  bool to_the_file;    // the link names outside/victim rather than outside
  const char* script;  // run with --boot
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class BootLinkTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(BootLinkTest, LeavesTheOutsideAlone) {
  TempDir dir;
  const fs::path boot = dir / "boot";
  const fs::path outside = dir / "outside";
  fs::create_directories(boot / "home");
  fs::create_directories(outside);
  WriteFile(outside / "victim", "precious");
  // The link comes after create_directories because its parent, boot/home, must exist. With
  // to_the_file set, home/notes resolves to outside/victim itself.
  fs::create_symlink(GetParam().to_the_file ? outside / "victim" : outside, boot / GetParam().link);

  const ChildResult result = RunChild({kHostPath, "--boot", boot.string(), "-"}, GetParam().script);
  EXPECT_FALSE(result.killed_at_deadline);
  EXPECT_EQ(ReadFile(outside / "victim"), "precious") << result.err;
  // Counting the entries catches what the content check cannot: a stray outside/new, or the folder
  // outside/a made on the way to a/b.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1)
      << "something was written beside the victim";
}

INSTANTIATE_TEST_SUITE_P(Writes, BootLinkTest,
                         ::testing::Values(WriteCase{"FileThroughAFileLink", "home/notes", true,
                                                     "file /boot/home/notes \"x\"\n"},
                                           WriteCase{"FileThroughAFolderLink", "home/out", false,
                                                     "file /boot/home/out/new \"x\"\n"},
                                           WriteCase{"FileMakingFoldersThroughALink", "home/out",
                                                     false, "file /boot/home/out/a/b \"x\"\n"},
                                           WriteCase{"RemoveThroughAFolderLink", "home/out", false,
                                                     "remove /boot/home/out/victim\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host_testing
