// Saving the settings file: all of it or none, the user's alone, never through a link, never over
// a change someone else made since it was read.
#include "settings_file_io.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_test_support.h"
#include "settings_location.h"

namespace fs = std::filesystem;

namespace settings_model {
namespace {

using host_testing::ReadFile;
using host_testing::TempDir;
using host_testing::WriteFile;
using ::testing::HasSubstr;

// Gives bare names in whatever order the directory yields them, so the tests compare the result
// only with a single expected name. That also catches a temporary file left beside the settings
// file.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// Uses lstat, so a link is described itself rather than its target. The result carries the file
// type bits too, which is why callers mask it with 07777 before comparing permissions.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0);
  return status.st_mode;
}

class SettingsFileTest : public ::testing::Test {
 protected:
  TempDir scratch_;
  // Initialised from scratch_, so it must stay declared after it; file_ depends on folder_ in the
  // same way. These are only paths: a test that needs the folder creates it.
  fs::path folder_ = scratch_ / "boot/home/config/settings";
  fs::path file_ = folder_ / "intelliMouse";
};

TEST_F(SettingsFileTest, SavesANewFileInFoldersItMakes) {
  const mode_t was = ::umask(0);  // the file is 0600 whatever the umask lets through
  std::string error;
  const bool saved = WriteSettingsFile(file_, "0\n1\n13 hi\n22\n21\n", std::nullopt, error);
  ::umask(was);
  // The umask belongs to the whole process and is put back before this assertion, because a
  // failing ASSERT returns from the test at once.
  ASSERT_TRUE(saved) << error;
  EXPECT_EQ(ReadFile(file_), "0\n1\n13 hi\n22\n21\n");
  EXPECT_EQ(ModeOf(file_) & 07777, 0600u);
  EXPECT_THAT(Names(folder_), ::testing::ElementsAre("intelliMouse"));
}

TEST_F(SettingsFileTest, ReplacesTheFileWhole) {
  fs::create_directories(folder_);
  WriteFile(file_, "0\n1\n2\n22\n21\n");
  // The old file starts as 0644, so the 0600 expected below shows that the mode is not carried
  // over from the file being replaced.
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
  std::string error;
  // The third argument is the text the caller believes the file holds. It equals what was written
  // above, so the save goes ahead.
  ASSERT_TRUE(WriteSettingsFile(file_, "4\n5\n6\n", "0\n1\n2\n22\n21\n", error)) << error;
  EXPECT_EQ(ReadFile(file_), "4\n5\n6\n");
  EXPECT_EQ(ModeOf(file_) & 07777, 0600u);
  EXPECT_THAT(Names(folder_), ::testing::ElementsAre("intelliMouse"));
}

TEST_F(SettingsFileTest, PutsAFileInPlaceOfALinkAndLeavesItsTargetAlone) {
  fs::create_directories(folder_);
  const fs::path outside = scratch_ / "elsewhere";
  WriteFile(outside, "0\n1\n2\n4\n5\n");
  fs::create_symlink(outside, file_);

  OpenedFile opened;
  std::string error;
  ASSERT_TRUE(ReadSettingsFile(file_, opened, error)) << error;
  EXPECT_TRUE(opened.exists);
  EXPECT_EQ(opened.link_target, outside);

  ASSERT_TRUE(WriteSettingsFile(file_, "43\n43\n43\n43\n43\n", opened.text, error)) << error;
  // symlink_status does not follow links; is_regular_file(file_) alone would also pass for a link
  // to a regular file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file_)));
  EXPECT_EQ(ReadFile(file_), "43\n43\n43\n43\n43\n");
  EXPECT_EQ(ReadFile(outside), "0\n1\n2\n4\n5\n");
}

TEST_F(SettingsFileTest, RefusesToSaveOverAChangeMadeSinceItWasRead) {
  fs::create_directories(folder_);
  WriteFile(file_, "0\n1\n2\n4\n5\n");
  std::string error;
  // The file ends in 4 and 5 where the caller expects 22 and 21, so the save must fail.
  EXPECT_FALSE(WriteSettingsFile(file_, "1\n", "0\n1\n2\n22\n21\n", error));
  EXPECT_THAT(error, HasSubstr("has changed since it was opened; revert"));
  // nullopt says there was no file when the caller looked, so a file that exists now counts as a
  // change too.
  EXPECT_FALSE(WriteSettingsFile(file_, "1\n", std::nullopt, error));
  EXPECT_EQ(ReadFile(file_), "0\n1\n2\n4\n5\n");
  EXPECT_THAT(Names(folder_), ::testing::ElementsAre("intelliMouse"));
}

TEST_F(SettingsFileTest, AFolderInItsPlaceIsNoFileAndIsNotReplaced) {
  fs::create_directories(file_);
  OpenedFile opened;
  std::string error;
  ASSERT_TRUE(ReadSettingsFile(file_, opened, error)) << error;
  EXPECT_FALSE(opened.exists);
  // nullopt agrees with the read above, which reported no file, so the refusal has to come from
  // the folder itself and not from a mismatch in the text.
  EXPECT_FALSE(WriteSettingsFile(file_, "0\n", std::nullopt, error));
  EXPECT_THAT(error, HasSubstr("a folder is in its place"));
  EXPECT_TRUE(fs::is_directory(file_));
}

TEST_F(SettingsFileTest, NoFileReadsAsNone) {
  OpenedFile opened;
  std::string error;
  // Even the folder is missing here. Absence is a successful read with exists false, not an error.
  ASSERT_TRUE(ReadSettingsFile(file_, opened, error)) << error;
  EXPECT_FALSE(opened.exists);
}

TEST_F(SettingsFileTest, ASaveThatCannotBeMadeSaysWhyAndChangesNothing) {
  // A file where a folder of the path should be: no folder can be made there, by root either.
  fs::create_directories(scratch_ / "boot/home");
  WriteFile(scratch_ / "boot/home/config", "not a folder");
  std::string error;
  EXPECT_FALSE(WriteSettingsFile(file_, "0\n", std::nullopt, error));
  EXPECT_THAT(error, HasSubstr("cannot make the folder " + folder_.string()));
  EXPECT_EQ(ReadFile(scratch_ / "boot/home/config"), "not a folder");
  EXPECT_THAT(Names(scratch_ / "boot/home"), ::testing::ElementsAre("config"));
}

TEST(SettingsLocationTest, TheBootDirectoryOfASettingsFile) {
  EXPECT_EQ(
      BootDirectoryOf("/home/u/.local/share/scrollwick/boot/home/config/settings/intelliMouse"),
      fs::path("/home/u/.local/share/scrollwick/boot"));
  EXPECT_EQ(BootDirectoryOf("/tmp/my-settings"), std::nullopt);
  // The tail must match folder by folder: "other" stands where "settings" should, so there is no
  // boot directory.
  EXPECT_EQ(BootDirectoryOf("/x/home/config/other/intelliMouse"), std::nullopt);
}

TEST(SettingsLocationTest, ALaunchedFileInTheBootDirectoryIsNamedByItsBootPath) {
  const fs::path boot = "/home/u/boot";
  EXPECT_EQ(LaunchTextFor("/home/u/boot/home/apps/Editor", boot), "/boot/home/apps/Editor");
  EXPECT_EQ(LaunchTextFor("/usr/bin/xterm", boot), "/usr/bin/xterm");
  // Being inside the boot directory is decided by whole path components: "/home/u/bootstrap"
  // begins with the characters of "/home/u/boot" but is a different folder, so the path stays as
  // it is.
  EXPECT_EQ(LaunchTextFor("/home/u/bootstrap/x", boot), "/home/u/bootstrap/x");
  EXPECT_EQ(LaunchTextFor("/home/u/boot/home/x", std::nullopt), "/home/u/boot/home/x");
  // The inverse of the first case: the leading "/boot" is swapped back for the real boot
  // directory.
  EXPECT_EQ(LaunchFileOf("/boot/home/apps/Editor", boot),
            fs::path("/home/u/boot/home/apps/Editor"));
  EXPECT_EQ(LaunchFileOf("/usr/bin/xterm", boot), fs::path("/usr/bin/xterm"));
}

TEST(SettingsLocationTest, LiveModesFile) {
  ::setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(LiveSettingsFile(),
            fs::path("/data/scrollwick/boot/home/config/settings/intelliMouse"));
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(LiveSettingsFile(),
            fs::path("/home/u/.local/share/scrollwick/boot/home/config/settings/intelliMouse"));
}

}  // namespace
}  // namespace settings_model
