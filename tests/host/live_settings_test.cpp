// The settings file as the live service reads and writes it, inside the boot directory only, and
// what it shows of it: the buttons as the add-on has them after a read, and text the bus takes.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bus_text.h"
#include "host_test_support.h"
#include "settings_file.h"
#include "settings_view.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class SettingsFileTest : public ::testing::Test {
 protected:
  std::filesystem::path Folder() const { return dir / "boot/home/config/settings"; }
  std::filesystem::path File() const { return Folder() / "intelliMouse"; }

  host_testing::TempDir dir;
  // Built from dir, so it must stay declared after it. Only the path is handed over: no boot
  // directory exists until a test makes one.
  SettingsFile file{(dir / "boot").string()};
};

TEST_F(SettingsFileTest, ReplacesALinkInItsPlaceWithAFileOfTheOwnersOnly) {
  const std::filesystem::path outside = dir / "outside";
  host_testing::WriteFile(outside, "keep\n");
  std::filesystem::create_directories(Folder());
  std::filesystem::create_symlink(outside, File());
  const mode_t saved = umask(0);  // the file's mode must not depend on the caller's umask
  std::string error;
  const bool replaced = file.Replace("0\n1\n", error);
  // Restored before the first ASSERT, which returns from the test on failure and would leave the
  // whole process with a umask of 0.
  umask(saved);
  ASSERT_TRUE(replaced) << error;
  struct stat info;
  // lstat looks at the entry itself, where stat would follow a link that was still there and
  // report the regular file outside.
  ASSERT_EQ(lstat(File().c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(host_testing::ReadFile(File()), "0\n1\n");
  EXPECT_EQ(host_testing::ReadFile(outside), "keep\n");
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 1);
}

TEST_F(SettingsFileTest, AFolderLinkedOutOfTheBootDirectoryLeadsNowhere) {
  const std::filesystem::path outside = dir / "outside";
  // The target has a settings folder of its own, so a write that followed the link would find a
  // place to land; the refusal can't come from a missing folder.
  std::filesystem::create_directories(outside / "settings");
  std::filesystem::create_directories(dir / "boot/home");
  std::filesystem::create_symlink(outside, dir / "boot/home/config");
  std::string error;
  EXPECT_FALSE(file.Replace("0\n", error));
  EXPECT_THAT(error, HasSubstr(File().string()));
  EXPECT_TRUE(std::filesystem::is_empty(outside / "settings"));
}

TEST_F(SettingsFileTest, ReadsOnlyAFileInItsPlace) {
  std::string error;
  EXPECT_FALSE(file.Read(error));
  EXPECT_EQ(error, "No such file or directory");
  // Makes a folder under the file's own name, and with it the parents that the last step needs:
  // remove takes away just the innermost one.
  std::filesystem::create_directories(File());
  EXPECT_FALSE(file.Read(error));
  EXPECT_EQ(error, "it is a folder");
  std::filesystem::remove(File());
  host_testing::WriteFile(File(), "13 hello\n");
  EXPECT_EQ(file.Read(error), "13 hello\n");
}

TEST_F(SettingsFileTest, WithoutAFileTheButtonsAreWhatTheAddOnKeeps) {
  // A null second argument means there is no earlier view to fall back on, so each button shows as
  // doing nothing.
  const SettingsView at_load = ReadView(file, nullptr);
  for (const ButtonView& button : at_load.buttons) {
    EXPECT_EQ(button.code, ACTION_NONE);
    EXPECT_EQ(button.words, "nothing");
  }
  ASSERT_EQ(at_load.warnings.size(), 1u);
  // With no file there is no line or button to point at, hence 0 and -1.
  EXPECT_EQ(at_load.warnings[0].line, 0);
  EXPECT_EQ(at_load.warnings[0].button, -1);
  EXPECT_THAT(at_load.warnings[0].message, HasSubstr("every button does nothing"));

  // This view comes from text alone and nothing is written to disk, so the ReadView that follows
  // still finds no file and has to take its buttons from here. The byte E9 is not valid UTF-8
  // before a newline.
  const SettingsView read = ViewOf("13 caf\xE9\n1\n2\n22\n21\n");
  const SettingsView reread = ReadView(file, &read);
  EXPECT_EQ(reread.buttons, read.buttons);
  ASSERT_EQ(reread.warnings.size(), 1u);
  EXPECT_THAT(reread.warnings[0].message, HasSubstr("the buttons keep the settings read before"));
  // A text is shown as the bus can carry it.
  EXPECT_EQ(read.buttons[0], (ButtonView{0, 13, "type the text", "caf\xEF\xBF\xBD"}));
  EXPECT_EQ(read.buttons[1], (ButtonView{1, 1, "secondary mouse button", ""}));
}

struct TextCase {
  const char* name;
  std::string bytes;
  std::string shown;
};

class BusTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(BusTextTest, ShowsWhatIsNotUtf8AsReplacementCharacters) {
  EXPECT_EQ(BusText(GetParam().bytes), GetParam().shown);
}

// U+FFFD, the replacement character, as its three UTF-8 bytes.
const std::string kReplaced = "\xEF\xBF\xBD";

// In the malformed cases each bad byte gives one replacement, not each bad sequence: the cut-off
// E2 82 gives two. C0 AF is a two-byte form of "/", ED A0 80 would be the surrogate U+D800, and F4
// 90 80 80 would be U+110000, one past the last code point. A NUL is replaced although it is valid
// UTF-8; its case passes the length 3 because a string built from the bare literal would end at
// "a".
INSTANTIATE_TEST_SUITE_P(
    Texts, BusTextTest,
    ::testing::Values(TextCase{"Ascii", "echo hi", "echo hi"},
                      TextCase{"TwoToFourBytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xB1",
                               "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xB1"},
                      TextCase{"Latin1", "caf\xE9!", "caf" + kReplaced + "!"},
                      TextCase{"CutShort", "a\xE2\x82", "a" + kReplaced + kReplaced},
                      TextCase{"Overlong", "\xC0\xAF", kReplaced + kReplaced},
                      TextCase{"Surrogate", "\xED\xA0\x80", kReplaced + kReplaced + kReplaced},
                      TextCase{"PastTheLast", "\xF4\x90\x80\x80",
                               kReplaced + kReplaced + kReplaced + kReplaced},
                      TextCase{"Nul", std::string("a\0b", 3), "a" + kReplaced + "b"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
