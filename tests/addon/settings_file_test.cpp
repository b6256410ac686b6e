// The settings file: which code and text each button gets from which bytes.
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "intelliDriver/button_action.h"
#include "settings_check.h"
#include "support/PlatformTest.h"

namespace {

using ::testing::ElementsAreArray;

// A button as the settings left it; the text counts only for argument codes.
struct Button {
  // Kept as read, so it can be negative, and a number too large for int32 shows up as INT32_MAX.
  int code;
  std::string text;
  friend bool operator==(const Button&, const Button&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Button& b) {
    return out << "{" << b.code << ", \"" << b.text << "\"}";
  }
};

class SettingsFileTest : public testing_support::PlatformTest {
 protected:
  // Takes the text only for codes with an argument. A button can still hold the text of an earlier
  // code, as LastEntryTest shows, and comparing that would make equal settings look different.
  std::vector<Button> Buttons(const IntelliMouseUSBInputDevice& device) {
    std::vector<Button> buttons;
    for (int index = 0; index < kButtonCount; ++index) {
      const button_action& action = device.ActionAt(index);
      buttons.push_back(
          {action.GetType(), TakesArgument(action.GetType()) ? action.Argument() : ""});
    }
    return buttons;
  }
  // The file has to be written first, because the device reads it in its constructor. A new device
  // for each call means that no text from an earlier reading can show up.
  std::vector<Button> ReadFile(const std::string& content) {
    WriteSettings(content);
    IntelliMouseUSBInputDevice device;
    return Buttons(device);
  }
};

struct FileCase {
  const char* name;
  std::string content;
  // One entry for each of the five buttons, even when the file names fewer.
  std::vector<Button> buttons;
};

class SettingsGrammarTest : public SettingsFileTest,
                            public ::testing::WithParamInterface<FileCase> {};

TEST_P(SettingsGrammarTest, AssignsAllFiveButtons) {
  EXPECT_THAT(ReadFile(GetParam().content), ElementsAreArray(GetParam().buttons));
}

// The host's checker shows the buttons the device reads, from the same bytes.
TEST_P(SettingsGrammarTest, TheCheckerShowsTheButtonsTheDeviceReads) {
  std::vector<Button> shown;
  for (const settings_check::Button& button : settings_check::Check(GetParam().content).buttons) {
    shown.push_back({button.code, button.takes_text ? button.text : ""});
  }
  // The comparison is with a fresh reading by the device and not with the listed buttons, so a
  // failure here means that the two readers disagree.
  EXPECT_THAT(shown, ElementsAreArray(ReadFile(GetParam().content)));
}

// The longest text that is kept whole. Bytes beyond it are not dropped but read as the start of
// the next entry.
const std::string k2999(2999, 'a');

// Codes are numbers separated by white space. The first thing that is not a number ends the
// reading and leaves 0 for that button and those after it, so the 1 and 2 behind "bogus" are not
// used. After 13, 8 or 9, white space is skipped and the rest of the line is the text. In
// longer_text_whose_rest_is_a_number, 13 takes 2999 letters, the 12 left on that line becomes the
// second code, and 4, 1 and 2 follow. The nul case passes its length, 11, because a plain literal
// would be cut at the nul.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsGrammarTest,
    ::testing::Values(
        FileCase{"example",
                 "0\n1\n13\nKind regards\n8\nls -l /boot/home\n15\n",
                 {{0, ""}, {1, ""}, {13, "Kind regards"}, {8, "ls -l /boot/home"}, {15, ""}}},
        FileCase{"text_on_the_codes_line",
                 "0\n1\n13 Kind regards\n8\nls -l /boot/home\n15\n",
                 {{0, ""}, {1, ""}, {13, "Kind regards"}, {8, "ls -l /boot/home"}, {15, ""}}},
        FileCase{"blank_lines_anywhere",
                 "\n\n0\n\n1\n13\n\n\nKind regards\n8\n\nls\n\n15\n\n",
                 {{0, ""}, {1, ""}, {13, "Kind regards"}, {8, "ls"}, {15, ""}}},
        FileCase{"empty_file", "", {{0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"two_lines", "2\n43\n", {{2, ""}, {43, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{
            "a_word_first", "left\n1\n2\n3\n4\n", {{0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"a_word_later", "5\nbogus 1\n2\n", {{5, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"text_after_a_code_without_argument",
                 "15 next\n1\n",
                 {{15, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"numbers_after_a_code_without_argument",
                 "15 16 4\n5 6\n9\n",
                 {{15, ""}, {16, ""}, {4, ""}, {5, ""}, {6, ""}}},
        FileCase{"blank_line_before_the_text",
                 "13\n\nHi\n4\n",
                 {{13, "Hi"}, {4, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"leading_spaces_are_skipped",
                 "13\n  two spaces\n",
                 {{13, "two spaces"}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"trailing_spaces_are_kept",
                 "13 end  \n",
                 {{13, "end  "}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"crlf_keeps_the_cr",
                 "13\r\nHi\r\n4\r\n",
                 {{13, "Hi\r"}, {4, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"nul_ends_the_text",
                 std::string("13 ab\0cd\n4\n", 11),
                 {{13, "ab"}, {4, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"text_of_2999_bytes_and_its_line_feed",
                 "13\n" + k2999 + "\n4\n",
                 {{13, k2999}, {4, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"text_of_2999_bytes_at_the_end",
                 "13\n" + k2999,
                 {{13, k2999}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"longer_text_spills_into_the_next_entry",
                 "13\n" + k2999 + "bc\n4\n",
                 {{13, k2999}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"longer_text_whose_rest_is_a_number",
                 "13\n" + k2999 + "12\n4\n1\n2\n",
                 {{13, k2999}, {12, ""}, {4, ""}, {1, ""}, {2, ""}}},
        FileCase{"trailing_content_ignored",
                 "1\n1\n1\n1\n1\n2 3 13\nrubbish",
                 {{1, ""}, {1, ""}, {1, ""}, {1, ""}, {1, ""}}},
        FileCase{"signs", "+4 -1 -0 +13 x\n", {{4, ""}, {-1, ""}, {0, ""}, {13, "x"}, {0, ""}}},
        FileCase{
            "a_lone_sign_is_no_number", "5 - 6 7\n", {{5, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"a_sign_before_a_word", "5 +x 6\n", {{5, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{
            "codes_outside_int32_saturate",
            "99999999999 -99999999999 2147483647 -2147483648 2147483648\n",
            {{INT32_MAX, ""}, {INT32_MIN, ""}, {INT32_MAX, ""}, {INT32_MIN, ""}, {INT32_MAX, ""}}},
        FileCase{"all_whitespace_kinds",
                 " \t\v\f\r\n4\t\v\f\r 5",
                 {{4, ""}, {5, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"high_bytes_kept_as_they_are",
                 "13 caf\xc3\xa9\n",
                 {{13, "caf\xc3\xa9"}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        FileCase{"code_9_takes_a_path",
                 "9 /boot/home/a file\n8 echo hi | wc -c > /dev/null\n",
                 {{9, "/boot/home/a file"},
                  {8, "echo hi | wc -c > /dev/null"},
                  {0, ""},
                  {0, ""},
                  {0, ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a file the buttons keep what they have: ACTION_NONE at construction, and the codes and
// text last read at a rereading. An empty file is different, as it sets every code to 0.
TEST_F(SettingsFileTest, NoFileKeepsTheCodesAtConstructionAndAtARereading) {
  IntelliMouseUSBInputDevice device;
  EXPECT_THAT(Buttons(device), ElementsAreArray(std::vector<Button>(5, {ACTION_NONE, ""})));
  WriteSettings("4\n5\n6\n13 t\n11\n");
  // This control code makes the device read the file again, so the five codes are loaded before
  // the file is removed.
  device.Control(nullptr, nullptr, B_MOUSE_ACCELERATION_CHANGED, nullptr);
  RemoveBootFile(kSettingsPath);
  device.Control(nullptr, nullptr, B_MOUSE_ACCELERATION_CHANGED, nullptr);
  EXPECT_THAT(Buttons(device), ElementsAreArray(std::vector<Button>{
                                   {4, ""}, {5, ""}, {6, ""}, {13, "t"}, {11, ""}}));
}

TEST_F(SettingsFileTest, AFolderAtTheSettingsPathCountsAsNoFile) {
  IntelliMouseUSBInputDevice device;
  WriteSettings("4\n5\n6\n13 t\n11\n");
  device.Control(nullptr, nullptr, B_MOUSE_ACCELERATION_CHANGED, nullptr);
  // The file must go first, as a folder cannot be created under a name that is taken.
  RemoveBootFile(kSettingsPath);
  std::filesystem::create_directory(boot_directory + "/home/config/settings/intelliMouse");
  device.Control(nullptr, nullptr, B_MOUSE_ACCELERATION_CHANGED, nullptr);
  EXPECT_THAT(Buttons(device), ElementsAreArray(std::vector<Button>{
                                   {4, ""}, {5, ""}, {6, ""}, {13, "t"}, {11, ""}}));
  // Made while the folder is there, so it covers the constructor, as the first device covers the
  // rereading.
  IntelliMouseUSBInputDevice loaded_with_the_folder;
  EXPECT_THAT(Buttons(loaded_with_the_folder),
              ElementsAreArray(std::vector<Button>(5, {ACTION_NONE, ""})));
}

TEST_F(SettingsFileTest, EditingTheFileAloneChangesNothing) {
  WriteSettings("4\n");
  IntelliMouseUSBInputDevice device;
  // Nothing tells the device of this write, so button 0 stays at 4, which is cut. The Control call
  // then brings in 5, which is copy.
  WriteSettings("5\n");
  EXPECT_EQ(device.ActionAt(0).GetType(), ACTION_CUT);
  device.Control(nullptr, nullptr, B_MOUSE_ACCELERATION_CHANGED, nullptr);
  EXPECT_EQ(device.ActionAt(0).GetType(), ACTION_COPY);
}

// The last entry is 13 with no line after it: the text it keeps depends on the button's most
// recent argument code.
struct LastEntryCase {
  const char* name;
  std::string before;  // the earlier readings, each ending with the fifth entry
  std::string text;
};

class LastEntryTest : public SettingsFileTest,
                      public ::testing::WithParamInterface<LastEntryCase> {};

TEST_P(LastEntryTest, AMissingArgumentLineKeepsOrEmptiesTheText) {
  // The four codes 43 fill buttons 0 to 3, so what follows lands on button 4, the one checked.
  WriteSettings("43 43 43 43 " + GetParam().before);
  IntelliMouseUSBInputDevice device;
  WriteSettings("43 43 43 43 15\n");  // a reading in between with a code without argument
  device.read_settings_file();
  // The file ends right after the code, so there is no text to read and the result depends on what
  // the button still holds.
  WriteSettings("43 43 43 43 13");
  device.read_settings_file();
  EXPECT_EQ(device.ActionAt(4).GetType(), ACTION_TYPE_TEXT);
  EXPECT_STREQ(device.ActionAt(4).Argument(), GetParam().text.c_str());
}

// The 15 in between does not count as an argument code. In was_13 the button goes through 13, 15,
// 13: its latest argument code matches, so "old text" stays. In was_8 it goes through 8, 15, 13:
// the codes differ, so the old command is not reused as text.
INSTANTIATE_TEST_SUITE_P(Cases, LastEntryTest,
                         ::testing::Values(LastEntryCase{"was_13", "13 old text\n", "old text"},
                                           LastEntryCase{"was_8", "8 old command\n", ""},
                                           LastEntryCase{"was_9", "9 /old/path\n", ""},
                                           LastEntryCase{"never_had_one", "43\n", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The button is pressed under code 0, and the file then gives it code 1. The new code applies at
// once while the down flag stays set, so a rereading during a press does not lose track of it.
TEST_F(SettingsFileTest, ARereadingLeavesHeldFlagsAlone) {
  WriteSettings("0\n");
  IntelliMouseUSBInputDevice device;
  device.do_button(0, kButtonPressed);
  WriteSettings("1\n");
  device.Control(nullptr, nullptr, B_MOUSE_ACCELERATION_CHANGED, nullptr);
  EXPECT_TRUE(device.ActionAt(0).IsDown());
  EXPECT_EQ(device.ActionAt(0).GetType(), ACTION_SECONDARY_BUTTON);
}

}  // namespace
