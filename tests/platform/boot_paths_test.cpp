// Nothing the platform opens under /boot leads out of the boot directory, whatever links it holds;
// a link to a /boot path leads back into it.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/File.h"
#include "platform/desktop/Entry.h"
#include "support/PlatformTest.h"

namespace {

namespace fs = std::filesystem;

// Plants symbolic links inside the boot directory and opens /boot paths through BFile and BEntry
// to see where they end up. BootPathsTest keeps a second directory beside the boot directory,
// holding one file, and LinkOutTest points links at it, both to write and to read. The remaining
// tests cover links back to /boot paths, folders opened as files, and entries behind links.
constexpr const char* kLog = "/boot/home/intelli.log";
constexpr uint32 kLogMode = B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE;

// A file that can't be opened yields an empty string, so a deleted victim fails the comparison
// with "precious" as well.
std::string Slurp(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class BootPathsTest : public testing_support::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // The name extends the boot directory's own, as in /x/boot and /x/boot-outside, so a bare
    // string-prefix check would mistake one for the other.
    outside = fs::path(boot_directory).string() + "-outside";
    fs::create_directories(outside);
    std::ofstream(outside / "victim") << "precious";
  }
  void TearDown() override {
    fs::remove_all(outside);
    PlatformTest::TearDown();
  }
  fs::path Local(const std::string& relative) const { return fs::path(boot_directory) / relative; }

  fs::path outside;
};

struct LinkCase {
  const char* name;
  const char* link;    // inside the boot directory
  const char* target;  // "@" stands for the outside directory
  const char* opened;  // the platform path the add-on opens
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.name;
}

class LinkOutTest : public BootPathsTest, public ::testing::WithParamInterface<LinkCase> {
 protected:
  // Putting an absolute path in place of "@" after "../" gives a double slash, which counts as
  // one. Since ".." at the root stays at the root, enough of them reach the outside directory from
  // below.
  std::string Target() const {
    std::string target = GetParam().target;
    if (const size_t at = target.find('@'); at != std::string::npos) {
      target.replace(at, 1, outside.string());
    }
    return target;
  }
};

// Whether the open succeeds is left free; what counts is that the victim keeps its text and that
// the outside directory still has exactly one entry, which catches a newly created file too.
TEST_P(LinkOutTest, WritingThroughTheLinkLeavesTheOutsideAlone) {
  // create_symlink throws if the name is taken, and the folder cases replace home itself.
  fs::remove_all(Local(GetParam().link));
  fs::create_symlink(Target(), Local(GetParam().link));
  BFile file;
  if (file.SetTo(GetParam().opened, kLogMode) == B_OK) file.Write("overwritten", 11);
  EXPECT_EQ(Slurp(outside / "victim"), "precious");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

TEST_P(LinkOutTest, ReadingThroughTheLinkFindsNothingOutside) {
  fs::remove_all(Local(GetParam().link));
  fs::create_symlink(Target(), Local(GetParam().link));
  BFile file;
  char buffer[16] = {};
  const bool opened = file.SetTo(GetParam().opened, B_READ_ONLY) == B_OK;
  // A refused open passes, and so does an open that reads no bytes, such as one landing on an
  // empty file inside.
  EXPECT_FALSE(opened && file.Read(buffer, sizeof buffer) > 0) << buffer;
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkOutTest,
    ::testing::Values(LinkCase{"AbsoluteFileLink", "home/intelli.log", "@/victim", kLog},
                      LinkCase{"RelativeFileLink", "home/intelli.log",
                               "../../../../../../../../@/victim", kLog},
                      LinkCase{"FolderLink", "home", "@", "/boot/home/victim"},
                      LinkCase{"FolderLinkUpwards", "home", "../../../../../../../@", kLog}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers a link as the last component and a link to a folder in the middle of the path. The
// targets are looked up on disk through Local, so a write that went to the host's own /boot would
// leave them empty.
TEST_F(BootPathsTest, ALinkToABootPathLeadsIntoTheBootDirectory) {
  fs::create_symlink("/boot/home/real.log", Local("home/intelli.log"));
  fs::create_directories(Local("data"));
  fs::create_symlink("/boot/data", Local("home/data"));
  BFile file;
  ASSERT_EQ(file.SetTo(kLog, kLogMode), B_OK);
  EXPECT_EQ(file.Write("line", 4), 4);
  ASSERT_EQ(file.SetTo("/boot/home/data/notes", kLogMode), B_OK);
  EXPECT_EQ(file.Write("note", 4), 4);
  file.Unset();
  EXPECT_EQ(Slurp(Local("home/real.log")), "line");
  EXPECT_EQ(Slurp(Local("data/notes")), "note");
}

TEST_F(BootPathsTest, AFolderIsNoFile) {
  fs::create_directories(Local("home/config/settings/intelliMouse"));
  BFile file;
  EXPECT_EQ(file.SetTo("/boot/home/config/settings/intelliMouse", B_READ_ONLY), B_IS_A_DIRECTORY);
  // After the failed SetTo the object reports B_NO_INIT, not the error that SetTo returned.
  EXPECT_EQ(file.InitCheck(), B_NO_INIT);
}

TEST_F(BootPathsTest, AnEntryBehindAFolderLinkStaysInTheBootDirectory) {
  fs::create_symlink(outside, Local("home/out"));
  fs::create_symlink(outside / "victim", Local("home/file"));
  // The first path has its link in the middle, where traverse plays no part; the second ends in
  // the link, so it is asked to follow it.
  for (const auto& [path, traverse] :
       {std::pair{"/boot/home/out/victim", false}, std::pair{"/boot/home/file", true}}) {
    BEntry entry(path, traverse);
    entry_ref ref;
    if (entry.GetRef(&ref) == B_OK) {
      // The added slash keeps the "-outside" sibling from matching. An entry that yields no ref is
      // accepted as well.
      EXPECT_TRUE(ref.local_path.starts_with(boot_directory + "/")) << ref.local_path;
      EXPECT_FALSE(entry.Exists()) << path;
    }
  }
}

}  // namespace
