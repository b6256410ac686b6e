// The watch of the preferences file's folder: a write, a file moved into place, a removal and the
// folder's own removal each reach the callback, on the watch's thread, and the watch ends cleanly.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host_test_support.h"
#include "platform/control/BootDirectory.h"
#include "preferences_file.h"
#include "preferences_watch.h"

namespace {

constexpr std::chrono::seconds kBound{10};

class PreferencesWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder);
    platform::SetBootDirectory((dir / "boot").string());
  }
  void TearDown() override {
    watch.reset();
    platform::ClearBootDirectory();
  }

  void StartWatch() {
    std::string error;
    watch = PreferencesWatch::Start(
        preferences::kPreferencesPath,
        [this](const std::string& gone) {
          // What a caller would read at this moment.
          const preferences::FileRead read = preferences::ReadFile(preferences::kPreferencesPath);
          std::lock_guard lock(mutex);
          calls.push_back(
              {gone, read.kind == preferences::FileRead::Kind::kRead ? read.text : "(none)"});
          callers.push_back(std::this_thread::get_id());
          called.notify_all();
        },
        error);
    ASSERT_NE(watch, nullptr) << error;
  }

  struct Call {
    std::string gone;
    std::string text;  // the file then; "(none)" when it was not there
  };

  // Until a call saw `text` (or, with `gone`, a call ended the watch); false after kBound.
  bool WaitForCall(const std::string& text, bool gone = false) {
    std::unique_lock lock(mutex);
    return called.wait_for(lock, kBound, [&] {
      for (const Call& call : calls) {
        if (gone ? !call.gone.empty() : call.text == text) return true;
      }
      return false;
    });
  }

  host_testing::TempDir dir;
  const std::filesystem::path folder = dir / "boot/home/config/settings";
  const std::filesystem::path file = folder / "scrollwick-preferences";
  std::unique_ptr<PreferencesWatch> watch;

  std::mutex mutex;
  std::condition_variable called;
  std::vector<Call> calls;
  std::vector<std::thread::id> callers;
};

TEST_F(PreferencesWatchTest, AWriteAMoveIntoPlaceAndARemovalEachCallBack) {
  StartWatch();
  host_testing::WriteFile(file, "mouse_speed = 8192\n");
  EXPECT_TRUE(WaitForCall("mouse_speed = 8192\n"));

  // As an editor saves: a new file written beside, then moved over the old one.
  host_testing::WriteFile(folder / ".scrollwick-preferences.swp", "mouse_speed = 16384\n");
  std::filesystem::rename(folder / ".scrollwick-preferences.swp", file);
  EXPECT_TRUE(WaitForCall("mouse_speed = 16384\n"));

  std::filesystem::remove(file);
  EXPECT_TRUE(WaitForCall("(none)"));

  std::lock_guard lock(mutex);
  for (const Call& call : calls) EXPECT_EQ(call.gone, "");
  for (const std::thread::id& caller : callers) EXPECT_NE(caller, std::this_thread::get_id());
}

TEST_F(PreferencesWatchTest, OtherFilesOfTheFolderAreNoChange) {
  StartWatch();
  host_testing::WriteFile(folder / "intelliMouse", "0\n1\n2\n0\n0\n");
  host_testing::WriteFile(file, "click_speed = 250000\n");
  ASSERT_TRUE(WaitForCall("click_speed = 250000\n"));
  std::lock_guard lock(mutex);
  // A call for the settings file's write would have found no preferences file yet.
  for (const Call& call : calls) EXPECT_NE(call.text, "(none)");
}

TEST_F(PreferencesWatchTest, TheFoldersRemovalEndsTheWatchWithItsReason) {
  StartWatch();
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(WaitForCall("", true));
  std::lock_guard lock(mutex);
  EXPECT_EQ(calls.back().gone, "its folder was removed");
}

TEST_F(PreferencesWatchTest, AFolderThatIsNotThereCannotBeWatched) {
  std::filesystem::remove_all(folder);
  std::string error;
  EXPECT_EQ(PreferencesWatch::Start(
                preferences::kPreferencesPath, [](const std::string&) {}, error),
            nullptr);
  EXPECT_EQ(error, "cannot open the folder of the preferences file: No such file or directory");
}

}  // namespace
