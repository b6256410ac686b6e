// The settings checker: each trap of the positional file against the warning it gets, and the
// buttons as the add-on's grammar reads them.
#include "settings_check.h"

#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Settings texts go through settings_check::Check, and its report is compared in two parts: the
// warnings, with their line and button, and the five buttons, with the lines their code and text
// came from. A case table covers the warnings and a second one the length limit of a text, while
// ShownButtons turns the report's buttons into values that can be compared and printed. The last
// tests check the words for action codes against IsKnownCode, and that the default settings give
// no warning.
struct WarningCase {
  const char* name;
  std::string content;
  // Each expected warning: its line (0: the file as a whole) and words it must hold.
  std::vector<std::pair<int, std::string>> warnings;
};

class SettingsWarningTest : public ::testing::TestWithParam<WarningCase> {};

TEST_P(SettingsWarningTest, WarnsAboutEachTrapOnItsLine) {
  const settings_check::Report report = settings_check::Check(GetParam().content);
  std::vector<std::pair<int, std::string>> got;
  for (const auto& warning : report.warnings) got.emplace_back(warning.line, warning.message);
  // The counts must match before the loop indexes both lists, and the order of the warnings counts
  // too.
  ASSERT_EQ(got.size(), GetParam().warnings.size()) << ::testing::PrintToString(got);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, GetParam().warnings[i].first) << got[i].second;
    EXPECT_THAT(got[i].second, HasSubstr(GetParam().warnings[i].second));
    // The button a warning is about is the one its message names first, if it names one.
    std::smatch named;
    // The number is taken from the message itself, so text and field cannot drift apart: "button 1
    // and every later one" asks for 1, and a message that names no button asks for -1.
    const bool names_one = std::regex_search(got[i].second, named, std::regex("button ([0-4])"));
    EXPECT_EQ(report.warnings[i].button, names_one ? std::stoi(named[1]) : -1) << got[i].second;
  }
}

const std::string kLong = "13 " + std::string(3100, 'a') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsWarningTest,
    ::testing::Values(
        WarningCase{"Clean", "0\n1\n2\n13 Kind regards\n15\n", {}},
        WarningCase{"CleanWithoutFinalNewline", "0\n1\n2\n9 /boot/home/notes\n43", {}},
        WarningCase{
            "TextFromALaterLine",
            "0\n1\n13\n\nKind regards\n15\n0\n",
            {{5, "code 13 on line 3 has nothing after it, so its text is taken from line 5"}}},
        WarningCase{"CommentLine",
                    "0\n# the wheel button\n2\n4\n5\n",
                    {{2, "\"#\" is not a number: button 1 and every later one become primary"}}},
        WarningCase{"TypoInTheLastEntry",
                    "0\n1\n2\n4\nx5\n",
                    {{5, "\"x5\" is not a number: button 4 becomes a primary"}}},
        WarningCase{"LongText",
                    kLong + "1\n2\n4\n",
                    {{1,
                      "button 0: the text is longer than 2,999 bytes; the rest of the line is "
                      "read as the next entry"},
                     {1, "is not a number: button 1 and every later one"}}},
        WarningCase{"CodeThatDoesNothing",
                    "0\n1\n3\n44\n-1\n",
                    {{3, "button 2: code 3 is no action"},
                     {4, "button 3: code 44 is no action"},
                     {5, "button 4: code -1 is no action"}}},
        WarningCase{"MissingEntries",
                    "0\n1\n",
                    {{0, "the file ends after 2 entries: button 2 and every later one"}}},
        WarningCase{"EmptyFile", "", {{0, "the file ends after 0 entries: button 0"}}},
        WarningCase{"MissingText",
                    "0\n1\n2\n4\n8",
                    {{0, "button 4: code 8 needs a text, but the file ends before it"}}},
        WarningCase{"ContentAfterTheFifth",
                    "0\n1\n2\n4\n5\n6\n",
                    {{6, "content after the fifth entry is never read"}}},
        WarningCase{"CarriageReturn",
                    "0\r\n1\r\n2\r\n13 hello\r\n4\r\n",
                    {{4, "button 3: the text ends in a carriage return"}}},
        // The platform maps a /boot path written out in a shell line into the boot directory.
        WarningCase{"BootPathInACommand", "0\n1\n2\n8 ls -l /boot/home >/tmp/x\n4\n", {}},
        WarningCase{"LaunchOutsideBoot",
                    "0\n1\n2\n9 /usr/share/doc\n4\n",
                    {{4, "\"/usr/share/doc\" is not under /boot/"}}}),
    [](const auto& info) { return info.param.name; });

struct Shown {
  int32 code;
  // False when the word at this entry, or at an earlier one, was not a number; the code is then 0.
  bool code_read;
  int code_line;
  std::string text;
  // 0 when the button has no text; otherwise it may be a later line than code_line.
  int text_line;
  friend bool operator==(const Shown&, const Shown&) = default;
  // Lets a failed comparison print the fields instead of raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const Shown& b) {
    return out << "{" << b.code << ", " << b.code_read << ", " << b.code_line << ", \"" << b.text
               << "\", " << b.text_line << "}";
  }
};

std::vector<Shown> ShownButtons(const std::string& content) {
  std::vector<Shown> shown;
  // The loop refers to a member of the temporary report, which keeps the whole report alive until
  // the loop ends.
  for (const auto& button : settings_check::Check(content).buttons) {
    shown.push_back(
        {button.code, button.code_read, button.code_line, button.text, button.text_line});
  }
  return shown;
}

TEST(SettingsCheckTest, ShowsEachButtonWithTheLinesItCameFrom) {
  EXPECT_THAT(ShownButtons("0\n1\n13\nKind regards\n8 ls -l\n\n15\n"),
              ElementsAreArray(std::vector<Shown>{{0, true, 1, "", 0},
                                                  {1, true, 2, "", 0},
                                                  {13, true, 3, "Kind regards", 4},
                                                  {8, true, 5, "ls -l", 5},
                                                  {15, true, 7, "", 0}}));
}

TEST(SettingsCheckTest, AnUnreadWordLeavesThatButtonAndEveryLaterOneAtZero) {
  EXPECT_THAT(ShownButtons("4\nfive\n6\n"),
              ElementsAreArray(std::vector<Shown>{{4, true, 1, "", 0},
                                                  {0, false, 2, "", 0},
                                                  {0, false, 2, "", 0},
                                                  {0, false, 2, "", 0},
                                                  {0, false, 2, "", 0}}));
}

TEST(SettingsCheckTest, ALongTextIsCutWhereTheReaderCutsIt) {
  const auto buttons = settings_check::Check(kLong).buttons;
  EXPECT_EQ(buttons[0].text, std::string(2999, 'a'));
}

// The reader keeps 2,999 bytes of a text: a line of exactly that many is read whole, and only a
// longer one spills into the next entry.
struct LengthCase {
  size_t length;
  const char* ending;  // what follows the text on its line
  bool spills;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << c.length << " bytes then " << ::testing::PrintToString(std::string(c.ending));
}

class TextLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(TextLengthTest, WarnsOnlyWhenTheLineSpills) {
  const std::string text(GetParam().length, 'a');
  // Four valid entries follow the long line, so a text that fits makes exactly five and gives no
  // warning.
  const settings_check::Report report =
      settings_check::Check("13 " + text + GetParam().ending + "\n1\n2\n4\n5\n");
  std::vector<std::string> warnings;
  for (const auto& warning : report.warnings) warnings.push_back(warning.message);
  if (GetParam().spills) {
    ASSERT_FALSE(warnings.empty());
    // Only the first warning is checked, as the rest of the line, read as an entry, can bring
    // others.
    EXPECT_THAT(warnings[0], HasSubstr("button 0: the text is longer than 2,999 bytes"));
  } else {
    EXPECT_THAT(warnings, IsEmpty());
    EXPECT_EQ(report.buttons[0].text, text);
    // Button 1 has the code from the second line, so nothing of the first line was left over to be
    // read as an entry.
    EXPECT_EQ(report.buttons[1].code, 1);
  }
}

// Blanks at the end do not count: 2,999 bytes and " \t" make 3,001 on the line and still fit,
// while one more letter, 3,000 in all, spills. The cases have no name of their own, so their index
// names them.
INSTANTIATE_TEST_SUITE_P(Boundary, TextLengthTest,
                         ::testing::Values(LengthCase{2998, "", false}, LengthCase{2999, "", false},
                                           LengthCase{2999, " \t", false},
                                           LengthCase{2999, "b", true}, LengthCase{3000, "", true}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SettingsCheckTest, NamesEveryActionInWords) {
  EXPECT_EQ(settings_check::ActionWords(13), "type the text");
  EXPECT_EQ(settings_check::ActionWords(24), "browser reload");
  EXPECT_EQ(settings_check::ActionWords(33), "\"clr\" player volume down");
  EXPECT_EQ(settings_check::ActionWords(39), "\"spctrl\" player mute");
  EXPECT_EQ(settings_check::ActionWords(43), "nothing");
  EXPECT_EQ(settings_check::ActionWords(7), "nothing (code 7 is no action)");
  // The range reaches past the known codes on both sides. Code 43 is known although its words are
  // "nothing"; only the phrase "is no action" marks an unknown one, such as 7.
  for (int32 code = -2; code < 50; ++code) {
    EXPECT_EQ(settings_check::IsKnownCode(code),
              settings_check::ActionWords(code).find("is no action") == std::string::npos)
        << code;
  }
}

TEST(SettingsCheckTest, TheDefaultSettingsOfLiveModeAreClean) {
  EXPECT_THAT(settings_check::Check("0\n1\n2\n0\n0\n").warnings, IsEmpty());
}

}  // namespace
