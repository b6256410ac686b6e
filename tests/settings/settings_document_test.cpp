// The settings model against a table of hand-written files: each opens as the add-on reads it and
// is given back byte for byte; a change rewrites its own entry and nothing else, says when it has
// to touch more, and refuses a text the add-on could not read back.
#include "settings_document.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings_check.h"

namespace settings_model {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Code and text of one button in a form two sources can share: what the grammar makes of a file's
// bytes and what the model shows. The equality lets whole lists be compared; the stream operator
// makes a mismatch print as {13, "hi"} in a failure.
struct Read {
  int32 code;
  std::string text;
  friend bool operator==(const Read&, const Read&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Read& r) {
    return out << "{" << r.code << ", \"" << r.text << "\"}";
  }
};

// What the add-on does with each button, by its own grammar.
std::vector<Read> AsTheAddonReads(const std::string& text) {
  // The bytes are parsed again by settings_check::Check rather than taken from the document that
  // wrote them, so an entry written in a form that reads differently shows up as a mismatch.
  std::vector<Read> read;
  for (const settings_check::Button& button : settings_check::Check(text).buttons) {
    // Text is kept only where the parse says the code takes one, so that a plain code always
    // compares with an empty string.
    read.push_back({button.code, button.takes_text ? button.text : ""});
  }
  return read;
}

// The model's side of the comparison: each button's read value, with the text blanked by the same
// rule as in AsTheAddonReads, so the two lists can be held against each other or against a table
// row.
std::vector<Read> Shown(const SettingsDocument& document) {
  std::vector<Read> shown;
  for (int index = 0; index < kButtonCount; ++index) {
    const ButtonValue& value = document.button(index).read;
    shown.push_back({value.code, TakesArgument(value.code) ? value.text : ""});
  }
  return shown;
}

// A text longer than the add-on takes in one entry. Of the 3100 letters it reads 2999; the other
// 101 stand where the next code should be, are no number, and so end the reading there.
const std::string kLong = "13 " + std::string(3100, 'a') + "\n";

// One row: the file's bytes and the five values it must open as. The name becomes part of the
// test's name, so it has to be unique in the table and made of letters, digits or underscores.
struct OpenCase {
  const char* name;
  std::string file;
  std::vector<Read> buttons;
};

class OpenTest : public ::testing::TestWithParam<OpenCase> {};

// Opening alone must neither normalise spacing nor count as a change. CanSave is false here
// because there is nothing to save, not because of a problem.
TEST_P(OpenTest, ShowsTheButtonsAsReadAndGivesTheFileBackByteForByte) {
  const SettingsDocument document = SettingsDocument::FromText(GetParam().file);
  EXPECT_THAT(Shown(document), ElementsAreArray(GetParam().buttons));
  EXPECT_EQ(document.text(), GetParam().file);
  EXPECT_FALSE(document.HasChanges());
  EXPECT_FALSE(document.CanSave());
}

// Once an entry is no number, reading stops: in CommentLine the "# wheel" makes buttons 1 to 4
// read as 0, although a 2 follows. Codes are decimal with an optional sign, so 0044 is 44. A text
// runs to its line feed and keeps a carriage return, hence "hi\r". The NUL case passes its length,
// 20, because a string built from the literal alone would end at the NUL; the add-on's text ends
// there too, yet the next entry is still found after the line feed.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenTest,
    ::testing::Values(
        OpenCase{"FirstRun", "0\n1\n2\n22\n21\n", {{0, ""}, {1, ""}, {2, ""}, {22, ""}, {21, ""}}},
        OpenCase{"UnusualSpacing",
                 "  0\t\n\n\n 1  \n2\n\n4 5",
                 {{0, ""}, {1, ""}, {2, ""}, {4, ""}, {5, ""}}},
        OpenCase{"TextOnTheNextLine",
                 "0\n1\n13\n\nKind regards\n8 ls -l /boot/home\n15\n",
                 {{0, ""}, {1, ""}, {13, "Kind regards"}, {8, "ls -l /boot/home"}, {15, ""}}},
        OpenCase{"ContentAfterTheFifth",
                 "0\n1\n2\n4\n5\nmy notes: 13 is typing\n",
                 {{0, ""}, {1, ""}, {2, ""}, {4, ""}, {5, ""}}},
        OpenCase{"CarriageReturns",
                 "0\r\n1\r\n13 hi\r\n4\r\n5\r\n",
                 {{0, ""}, {1, ""}, {13, "hi\r"}, {4, ""}, {5, ""}}},
        OpenCase{"CommentLine", "0\n# wheel\n2\n", {{0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        OpenCase{"Empty", "", {{0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        OpenCase{"LongText",
                 kLong + "1\n2\n",
                 {{13, std::string(2999, 'a')}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}},
        OpenCase{"CodesThatDoNothing",
                 "3\n-1\n+43\n0044\n7\n",
                 {{3, ""}, {-1, ""}, {43, ""}, {44, ""}, {7, ""}}},
        OpenCase{"NulInAText",
                 std::string("13 hi\0there\n1\n2\n4\n5\n", 20),
                 {{13, "hi"}, {1, ""}, {2, ""}, {4, ""}, {5, ""}}},
        OpenCase{"NoTextAtTheEnd", "0\n1\n2\n4\n9", {{0, ""}, {1, ""}, {2, ""}, {4, ""}, {9, ""}}}),
    [](const auto& info) { return info.param.name; });

// A missing file and an empty one both have the text "", so the codes tell them apart: 43 for each
// button here, 0 for each in the Empty row above.
TEST(OpenTest, NoFileIsEveryButtonDoingNothing) {
  const SettingsDocument document = SettingsDocument::Missing();
  EXPECT_THAT(Shown(document), ElementsAreArray(std::vector<Read>(kButtonCount, {43, ""})));
  EXPECT_EQ(document.text(), "");
  EXPECT_FALSE(document.HasChanges());
  EXPECT_THAT(document.FileNotes(), ElementsAreArray({HasSubstr("no settings file yet")}));
}

struct Edit {
  int button;
  ButtonValue value;
};

// One row: a starting file, the edits made in order on one document, and the complete text
// expected after the last of them.
struct EditCase {
  const char* name;
  std::string file;  // "<missing>": no file
  std::vector<Edit> edits;
  std::string expected;
  // Words of the note each edited button gets, in the edits' order; empty: none.
  std::vector<std::string> notes;
};

class EditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditTest, RewritesOnlyTheChangedEntries) {
  const EditCase& c = GetParam();
  SettingsDocument document =
      c.file == "<missing>" ? SettingsDocument::Missing() : SettingsDocument::FromText(c.file);
  // Starts from what the untouched file shows and overwrites just the edited buttons, so the later
  // comparison also catches an edit that shifts or alters a neighbour.
  std::vector<Read> meant = Shown(document);
  for (const Edit& edit : c.edits) {
    document.Set(edit.button, edit.value);
    meant[edit.button] = {edit.value.code, TakesArgument(edit.value.code) ? edit.value.text : ""};
  }
  EXPECT_EQ(document.text(), c.expected);
  EXPECT_THAT(AsTheAddonReads(document.text()), ElementsAreArray(meant));
  EXPECT_TRUE(document.CanSave());
  // States are looked at after all the edits, not after each one, since setting one button can
  // change what another reports.
  for (size_t i = 0; i < c.edits.size(); ++i) {
    const ButtonState& state = document.button(c.edits[i].button);
    EXPECT_THAT(state.problem, IsEmpty());
    // The list of notes may be shorter than the list of edits, so the size is tested before
    // indexing. A row that names a note expects exactly one; a row that names none expects none.
    if (i < c.notes.size() && !c.notes[i].empty()) {
      EXPECT_THAT(state.notes, ElementsAreArray({HasSubstr(c.notes[i])})) << "button " << i;
    } else {
      EXPECT_THAT(state.notes, IsEmpty()) << "button " << c.edits[i].button;
    }
  }
}

// A text runs to the end of its line, so giving button 1 "hi" in "0 1 2 4 5" must push " 2 4 5" to
// a new line, or the text would read "hi 2 4 5". In a carriage return file the new line feed goes
// before the old "\r" for the same reason. Where reading stopped early, the unread buttons are
// written out as the 0 they were read as, ahead of the unread part, which stays after the fifth
// entry. A missing file is filled with 43 instead. An edit that can stay within its entry gets no
// note.
INSTANTIATE_TEST_SUITE_P(
    Files, EditTest,
    ::testing::Values(
        EditCase{"TypeTextOnAButton",
                 "0\n1\n2\n22\n21\n",
                 {{2, {13, "Kind regards"}}},
                 "0\n1\n13 Kind regards\n22\n21\n"},
        EditCase{"CodeOnlyKeepsTheSpacing",
                 "  0\t\n\n 1  \n2\n\n4 5",
                 {{3, {22, ""}}},
                 "  0\t\n\n 1  \n2\n\n22 5"},
        EditCase{"TextOnTheNextLineStaysThere",
                 "0\n1\n13\n\nKind regards\n22\n21\n",
                 {{2, {13, "Bye"}}},
                 "0\n1\n13\n\nBye\n22\n21\n"},
        EditCase{"AnotherTextActionKeepsTheText",
                 "0\n1\n13\nls -l\n22\n21\n",
                 {{2, {8, "ls -l"}}},
                 "0\n1\n8\nls -l\n22\n21\n"},
        EditCase{"NoTextAnyMoreTakesTheTextLine",
                 "0\n1\n13\nKind regards\n22\n21\n",
                 {{2, {15, ""}}},
                 "0\n1\n15\n22\n21\n"},
        EditCase{"ContentAfterTheFifthIsKept",
                 "0\n1\n2\n22\n21\nmy notes\n",
                 {{4, {8, "notify-send hi"}}},
                 "0\n1\n2\n22\n8 notify-send hi\nmy notes\n"},
        EditCase{"TextBeforeTheNextEntryOnItsLine",
                 "0 1 2 4 5\n",
                 {{1, {13, "hi"}}},
                 "0 13 hi\n 2 4 5\n",
                 {"what followed it on line 1 starts a line of its own"}},
        EditCase{"TwoTextsOnOneLine",
                 "0 1 2 4 5\n",
                 {{0, {13, "a"}}, {1, {9, "/boot/home/b"}}},
                 "13 a\n 9 /boot/home/b\n 2 4 5\n",
                 {"line 1", "line 1"}},
        EditCase{"CodeOnlyOnOneLine", "0 1 2 4 5\n", {{1, {43, ""}}}, "0 43 2 4 5\n"},
        EditCase{"TextInACarriageReturnFile",
                 "0\r\n1\r\n2\r\n4\r\n5\r\n",
                 {{2, {13, "hi"}}},
                 "0\r\n1\r\n13 hi\n\r\n4\r\n5\r\n",
                 {"carriage return"}},
        EditCase{"CodeInACarriageReturnFile",
                 "0\r\n1\r\n2\r\n4\r\n5\r\n",
                 {{2, {15, ""}}},
                 "0\r\n1\r\n15\r\n4\r\n5\r\n"},
        EditCase{"PastACommentLine",
                 "0\n# wheel\n2\n4\n5\n",
                 {{1, {1, ""}}},
                 "0\n1\n0\n0\n0\n# wheel\n2\n4\n5\n",
                 {"buttons 1 to 4"}},
        EditCase{"PastAnUnreadWordOnTheLastEntry",
                 "0\n1\n2\n4\nx5\n",
                 {{4, {5, ""}}},
                 "0\n1\n2\n4\n5\nx5\n",
                 {"from line 5 on stays after the fifth entry"}},
        EditCase{"ShortFileWithoutAFinalLineFeed",
                 "0\n1",
                 {{4, {21, ""}}},
                 "0\n1\n0\n0\n21\n",
                 {"buttons 2 to 4"}},
        EditCase{"EmptyFile", "", {{0, {1, ""}}}, "1\n0\n0\n0\n0\n", {"buttons 0 to 4"}},
        EditCase{"NoFile", "<missing>", {{3, {22, ""}}}, "43\n43\n43\n22\n43\n"},
        EditCase{"AfterALongText",
                 kLong + "1\n2\n4\n",
                 {{0, {13, "hi"}}},
                 "13 hi\n" + std::string(101, 'a') + "\n1\n2\n4\n",
                 {"line 1 starts a line of its own"}},
        EditCase{"LastTextWithoutALineFeed",
                 "0\n1\n2\n4\n13 hi",
                 {{4, {13, "bye"}}},
                 "0\n1\n2\n4\n13 bye"},
        EditCase{
            "ALastCodeWhoseTextWasMissing", "0\n1\n2\n4\n8", {{4, {8, "ls"}}}, "0\n1\n2\n4\n8 ls"},
        EditCase{"CodesThatDoNothingStay", "0\n3\n2\n4\n5\n", {{0, {1, ""}}}, "1\n3\n2\n4\n5\n"},
        EditCase{"SignedCodeKeepsItsSign",
                 "+13 hi\n1\n2\n4\n5\n",
                 {{0, {13, "bye"}}},
                 "+13 bye\n1\n2\n4\n5\n"},
        EditCase{"TextAfterTheNulIsTheEntrys",
                 std::string("13 hi\0there\n1\n2\n4\n5\n", 20),
                 {{0, {13, "bye"}}},
                 "13 bye\n1\n2\n4\n5\n"},
        EditCase{"TrailingBlanksBeforeTheLineFeed",
                 "0  \n1\n2\n4\n5\n",
                 {{0, {13, "hi"}}},
                 "13 hi\n  \n1\n2\n4\n5\n",
                 {"line 1"}}),
    [](const auto& info) { return info.param.name; });

// Runs through the codes from -1 to 44 on the middle button, so that entries on both sides would
// show a shift. A text that takes the place of a bare code goes on the code's own line after one
// space. For code 2 the edit equals the file, and the expected text is then the original.
TEST(EditTest, EveryActionAndItsTextReadsBack) {
  for (int32 code = -1; code <= 44; ++code) {
    SettingsDocument document = SettingsDocument::FromText("0\n1\n2\n22\n21\n");
    const std::string text = TakesArgument(code) ? "/boot/home/config/bin/tool --flag 'a b'" : "";
    document.Set(2, {code, text});
    EXPECT_EQ(document.text(),
              "0\n1\n" +
                  (TakesArgument(code) ? std::to_string(code) + " " + text : std::to_string(code)) +
                  "\n22\n21\n");
    EXPECT_THAT(
        AsTheAddonReads(document.text()),
        ElementsAreArray(std::vector<Read>{{0, ""}, {1, ""}, {code, text}, {22, ""}, {21, ""}}));
  }
}

// The file has a blank line before its text, blanks after the 22 and no final line feed. None of
// these can be worked out from the values alone, so setting the old values again must bring back
// the file's own bytes.
TEST(EditTest, ChangingBackGivesTheOriginalBytes) {
  const std::string file = "0\n1\n13\n\nKind regards\n22   \n21";
  SettingsDocument document = SettingsDocument::FromText(file);
  document.Set(2, {15, ""});
  document.Set(3, {1, ""});
  // Shows that the edits did change the text; without it the equality below could hold because
  // nothing had happened.
  ASSERT_NE(document.text(), file);
  document.Set(2, {13, "Kind regards"});
  // Code 22 takes no text, so the one passed along must be ignored, both in what is written and in
  // deciding whether the button differs from the file.
  document.Set(3, {22, "a text the code does not take"});
  EXPECT_EQ(document.text(), file);
  EXPECT_FALSE(document.HasChanges());
}

// Uses one accepted edit, which splits the line and so carries a note, and one refused for its
// leading space. Revert has to clear the text, the note and the problem alike.
TEST(EditTest, RevertGoesBackToTheFile) {
  const std::string file = "0 1 2 4 5";
  SettingsDocument document = SettingsDocument::FromText(file);
  document.Set(0, {13, "hi"});
  document.Set(4, {13, " cannot"});
  document.Revert();
  EXPECT_EQ(document.text(), file);
  EXPECT_FALSE(document.HasChanges());
  for (int index = 0; index < kButtonCount; ++index) {
    EXPECT_THAT(document.button(index).problem, IsEmpty());
    EXPECT_THAT(document.button(index).notes, IsEmpty());
  }
}

// A text to be refused and some words of the problem it must be given; the rest of the message is
// left free.
struct ProblemCase {
  const char* name;
  std::string text;
  std::string words;
};

class TextProblemTest : public ::testing::TestWithParam<ProblemCase> {};

// An accepted edit on button 0 goes with the refused one on button 2, to show that they are
// handled apart: the 4 is written and "13 hi" stays. The document then has changes but cannot be
// saved, because a single refused button holds back the whole file.
TEST_P(TextProblemTest, ATextTheAddonCannotReadBackIsRefused) {
  const std::string file = "0\n1\n13 hi\n22\n21\n";
  SettingsDocument document = SettingsDocument::FromText(file);
  document.Set(0, {4, ""});
  document.Set(2, {13, GetParam().text});
  EXPECT_THAT(document.button(2).problem, HasSubstr(GetParam().words));
  // The other change is made; the refused one leaves the button's entry as it was.
  EXPECT_EQ(document.text(), "4\n1\n13 hi\n22\n21\n");
  EXPECT_TRUE(document.HasChanges());
  EXPECT_FALSE(document.CanSave());
}

// Each text would come back different: blanks before a text are skipped, a line feed ends it, a
// NUL cuts "one\0two" to "one", and 3000 bytes is one more than the 2999 that are read. An empty
// text would leave the code to take its text from what follows.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextProblemTest,
    ::testing::Values(ProblemCase{"Empty", "", "needs a text"},
                      ProblemCase{"LeadingSpace", " hi", "cannot begin with a space"},
                      ProblemCase{"LeadingTab", "\thi", "cannot begin with a space"},
                      ProblemCase{"LineFeed", "one\ntwo", "cannot hold a line feed"},
                      ProblemCase{"Nul", std::string("one\0two", 7), "NUL"},
                      ProblemCase{"TooLong", std::string(3000, 'b'), "this one has 3000"}),
    [](const auto& info) { return info.param.name; });

TEST(TextProblemTest, NothingIsWrittenAfterACodeThatEndsTheFileWithoutItsText) {
  // The add-on reads buttons 3 and 4 as primary buttons; an entry for either would become the
  // text of button 2.
  SettingsDocument document = SettingsDocument::FromText("0\n1\n13");
  document.Set(4, {5, ""});
  EXPECT_THAT(document.button(4).problem, HasSubstr("give button 2 a text first"));
  EXPECT_EQ(document.text(), "0\n1\n13");
  // Button 4 is not set again. Its refused value was kept, and once button 2 has a text it is
  // written by itself, with a 0 for button 3 between them because that is how the add-on read it.
  document.Set(2, {13, "hi"});
  EXPECT_THAT(document.button(4).problem, IsEmpty());
  EXPECT_EQ(document.text(), "0\n1\n13 hi\n0\n5\n");
}

// The accepted side of the limit: 2999 bytes fit, while the TooLong row refuses 3000. Reading the
// text back shows that its last byte is not cut off.
TEST(TextProblemTest, TheLongestTextThatFitsIsWritten) {
  SettingsDocument document = SettingsDocument::FromText("0\n1\n2\n22\n21\n");
  const std::string longest(2999, 'b');
  document.Set(4, {13, longest});
  EXPECT_THAT(document.button(4).problem, IsEmpty());
  // The extra parentheses keep the macro from taking the comma inside the braces as a separator
  // between its arguments.
  EXPECT_EQ(AsTheAddonReads(document.text())[4], (Read{13, longest}));
  EXPECT_EQ(AsTheAddonReads(document.text())[3], (Read{22, ""}));
}

// A row gives counts, not messages: one for each button in order, and one for warnings that belong
// to the file as a whole.
struct WarningCase {
  const char* name;
  std::string file;
  std::vector<int> per_button;  // how many warnings each button has
  int whole_file;
};

class WarningPlaceTest : public ::testing::TestWithParam<WarningCase> {};

TEST_P(WarningPlaceTest, EachWarningBesideTheButtonsItConcerns) {
  const SettingsDocument document = SettingsDocument::FromText(GetParam().file);
  std::vector<int> per_button;
  for (int index = 0; index < kButtonCount; ++index) {
    per_button.push_back(static_cast<int>(document.WarningsFor(index).size()));
  }
  EXPECT_THAT(per_button, ElementsAreArray(GetParam().per_button));
  EXPECT_EQ(static_cast<int>(document.FileWarnings().size()), GetParam().whole_file);
}

// A warning stands at each button whose reading it affects. In CommentLine button 0 is read before
// the "#" and has none, while buttons 1 to 4 have one each. In LongText button 0 has one too, as
// its own text is cut. Content after the fifth entry affects no button, so it counts for the file
// alone.
INSTANTIATE_TEST_SUITE_P(
    Traps, WarningPlaceTest,
    ::testing::Values(WarningCase{"Clean", "0\n1\n2\n22\n21\n", {0, 0, 0, 0, 0}, 0},
                      WarningCase{"TextFromALaterLine", "0\n1\n13\nhi\n4\n5\n", {0, 0, 1, 0, 0}, 0},
                      WarningCase{"CommentLine", "0\n# x\n2\n4\n5\n", {0, 1, 1, 1, 1}, 0},
                      WarningCase{"TypoInTheLast", "0\n1\n2\n4\nx5\n", {0, 0, 0, 0, 1}, 0},
                      WarningCase{"LongText", kLong + "1\n2\n4\n5\n", {1, 1, 1, 1, 1}, 0},
                      WarningCase{"CodesThatDoNothing", "0\n3\n2\n44\n5\n", {0, 1, 0, 1, 0}, 0},
                      WarningCase{"MissingEntries", "0\n1\n", {0, 0, 1, 1, 1}, 0},
                      WarningCase{"MissingText", "0\n1\n2\n4\n8", {0, 0, 0, 0, 1}, 0},
                      WarningCase{"ContentAfterTheFifth", "0\n1\n2\n4\n5\n6\n", {0, 0, 0, 0, 0}, 1},
                      WarningCase{"CarriageReturn", "0\n1\n13 hi\r\n4\n5\n", {0, 0, 1, 0, 0}, 0},
                      WarningCase{
                          "LaunchOutsideBoot", "9 /usr/bin/x\n1\n2\n4\n5\n", {1, 0, 0, 0, 0}, 0}),
    [](const auto& info) { return info.param.name; });

TEST(WarningPlaceTest, WarningsFollowTheEdits) {
  SettingsDocument document = SettingsDocument::FromText("0\n1\n2\n22\n21\n");
  document.Set(1, {9, "/usr/bin/xterm"});
  // An ASSERT, because the next lines index the first warning and must not run on an empty list.
  ASSERT_EQ(document.WarningsFor(1).size(), 1u);
  EXPECT_THAT(document.WarningsFor(1)[0].message, HasSubstr("not under /boot/"));
  EXPECT_EQ(document.WarningsFor(1)[0].line, 2);
}

}  // namespace
}  // namespace settings_model
