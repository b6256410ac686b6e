// BEntry names a place under the boot directory or anywhere else, and follows a link at the end of
// its path only when asked to.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/control/BootDirectory.h"
#include "platform/desktop/Entry.h"
#include "support/DesktopTest.h"

namespace {

namespace fs = std::filesystem;

// Builds BEntry objects from paths and checks the two names that come out in an entry_ref: path,
// as the platform writes it, and local_path, where it lies on disk. Links are created on disk
// through Local and then looked up by their /boot names, with and without traversal. RefOf expects
// success, so the failing cases question a BEntry directly.
class EntryTest : public testing_support::DesktopTest {
 protected:
  std::string Local(const std::string& relative) { return boot_directory + "/" + relative; }

  entry_ref RefOf(const char* path, bool traverse) {
    BEntry entry(path, traverse);
    entry_ref ref;
    EXPECT_EQ(entry.InitCheck(), B_OK) << path;
    EXPECT_EQ(entry.GetRef(&ref), B_OK) << path;
    return ref;
  }
};

TEST_F(EntryTest, BootPathsLiveInTheBootDirectory) {
  WriteBootFile("/boot/home/notes", "x");
  const entry_ref ref = RefOf("/boot/home/notes", false);
  EXPECT_EQ(ref.path, "/boot/home/notes");
  EXPECT_EQ(ref.local_path, Local("home/notes"));
  EXPECT_TRUE(BEntry("/boot/home/notes").Exists());
}

TEST_F(EntryTest, AnEntryNeedNotExistButItsDirectoryMust) {
  BEntry missing("/boot/home/not-yet");
  EXPECT_EQ(missing.InitCheck(), B_OK);
  EXPECT_FALSE(missing.Exists());

  BEntry nowhere("/boot/home/no-such-directory/file");
  EXPECT_EQ(nowhere.InitCheck(), B_ENTRY_NOT_FOUND);
  // Filled in beforehand to show that a failed GetRef leaves the caller's ref alone.
  entry_ref ref{"kept", "kept"};
  EXPECT_EQ(nowhere.GetRef(&ref), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(ref.path, "kept");
  EXPECT_FALSE(nowhere.Exists());

  // Three kinds of nothing are told apart: an empty path is not found, a null one is a bad value,
  // and a default-constructed entry was not initialised.
  EXPECT_EQ(BEntry("").InitCheck(), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(BEntry(nullptr).InitCheck(), B_BAD_VALUE);
  EXPECT_EQ(BEntry().InitCheck(), B_NO_INIT);
}

TEST_F(EntryTest, WithoutABootDirectoryBootPathsNameNothing) {
  platform::ClearBootDirectory();
  EXPECT_EQ(BEntry("/boot/home/notes").InitCheck(), B_ENTRY_NOT_FOUND);
  // Restores the fixture's setting for whatever runs after the test body.
  platform::SetBootDirectory(boot_directory);
}

// A relative target counts from the link's own folder, so home/link pointing to "target" becomes
// /boot/home/target. Since that file does not exist, Exists() differs between the link and its
// target.
TEST_F(EntryTest, ALinkAtTheEndIsTheEntryUnlessTraversed) {
  fs::create_symlink("target", Local("home/link"));  // dangling: target does not exist

  BEntry link("/boot/home/link", false);
  EXPECT_TRUE(link.Exists());
  EXPECT_EQ(RefOf("/boot/home/link", false).path, "/boot/home/link");

  BEntry target("/boot/home/link", true);
  EXPECT_FALSE(target.Exists());
  const entry_ref ref = RefOf("/boot/home/link", true);
  EXPECT_EQ(ref.path, "/boot/home/target");
  EXPECT_EQ(ref.local_path, Local("home/target"));
}

// Two hops: second leads to first by a relative target, and first to /boot/home/real, which has to
// be mapped into the boot directory again before it is followed.
TEST_F(EntryTest, AnAbsoluteLinkTargetUnderBootStaysInTheBootDirectory) {
  WriteBootFile("/boot/home/real", "x");
  fs::create_symlink("/boot/home/real", Local("home/first"));
  fs::create_symlink("first", Local("home/second"));
  const entry_ref ref = RefOf("/boot/home/second", true);
  EXPECT_EQ(ref.path, "/boot/home/real");
  EXPECT_EQ(ref.local_path, Local("home/real"));
}

// The loop matters only to an entry that follows it; without traversal a is simply an existing
// link.
TEST_F(EntryTest, ALinkLoopIsRefused) {
  fs::create_symlink("b", Local("home/a"));
  fs::create_symlink("a", Local("home/b"));
  EXPECT_EQ(BEntry("/boot/home/a", true).InitCheck(), B_LINK_LIMIT);
  EXPECT_EQ(BEntry("/boot/home/a", false).InitCheck(), B_OK);
}

TEST_F(EntryTest, OtherPathsAreTakenAsTheyAre) {
  const entry_ref ref = RefOf(Local("home").c_str(), false);
  EXPECT_EQ(ref.path, Local("home"));
  EXPECT_EQ(ref.local_path, Local("home"));
}

}  // namespace
