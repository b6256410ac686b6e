// Browser commands: the search for the scripting index of the window the server lists first, by
// title and then by frame, and the one command sent to it.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/DesktopTest.h"

namespace {

using platform::desktop::ScriptAnswer;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr const char* kBrowser = "application/x-vnd.Be-NPOS";
constexpr team_id kBrowserTeam = 50;
// A scripting frame and the server frame that matches it: grown by 5 at the sides and bottom and
// by 24 at the top.
const BRect kFrame(100, 100, 800, 600);
// From kFrame: 100 - 5 = 95, 100 - 24 = 76, 800 + 5 = 805 and 600 + 5 = 605.
constexpr int32 kLeft = 95, kTop = 76, kRight = 805, kBottom = 605;

// The expected trace line of one message to the browser. Title, Frame and Command build on it, so
// the expectations below read as the sequence of queries and the final command.
std::string Sent(const std::string& message) {
  return std::string("message   ") + kBrowser + " " + message;
}
std::string Title(int index) {
  return Sent("PGET specifiers=Title,Window[" + std::to_string(index) + "]");
}
std::string Frame(int index) {
  return Sent("PGET specifiers=Frame,Window[" + std::to_string(index) + "]");
}
std::string Command(const char* what, int index) {
  return Sent(std::string(what) + " specifiers=Window[" + std::to_string(index) + "]");
}

// Lets a test set up the running browser, the server's windows and the scripting windows
// separately. The order of calls matters: the first ServerWindow is the one searched for, and the
// position of a ScriptWindow call is its scripting index, counted from 0.
class BrowserTest : public testing_support::ButtonDeviceTest {
 protected:
  void StartBrowser() { desktop().AddApp(kBrowserTeam, kBrowser); }
  void ServerWindow(const std::string& name, int32 left = kLeft, int32 top = kTop,
                    int32 right = kRight, int32 bottom = kBottom) {
    desktop().AddServerWindow(kBrowserTeam, name, left, top, right, bottom);
  }
  void ScriptWindow(const std::string& title, BRect frame = kFrame,
                    ScriptAnswer answer = ScriptAnswer::kNormal) {
    desktop().AddScriptWindow(kBrowserTeam, title, frame, answer);
  }

  // Presses a button bound to `code` and gives what went to standard output meanwhile.
  std::string PressCode(int32 code) {
    // Assigned before the capture starts, so the result holds only what the press itself prints.
    Assign(1, code);
    ::testing::internal::CaptureStdout();
    Press(1);
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(BrowserTest, WithoutABrowserNothingIsSentOrPrinted) {
  // One letter longer than the browser's signature, so a comparison by prefix would take it. Both
  // of its windows would match, which leaves the signature as the only reason for doing nothing.
  desktop().AddApp(3, "application/x-vnd.Be-NPOSX");
  desktop().AddServerWindow(3, "Page", kLeft, kTop, kRight, kBottom);
  desktop().AddScriptWindow(3, "Page", kFrame);
  EXPECT_EQ(PressCode(21), "");
  EXPECT_THAT(DesktopEffects(), IsEmpty());
}

TEST_F(BrowserTest, ABrowserWithoutAServerWindowIsLeftAlone) {
  StartBrowser();
  // A scripting window is there to be found, but with no server window there is nothing to compare
  // it with, so not even a title is asked for.
  ScriptWindow("Page");
  EXPECT_EQ(PressCode(21), "");
  EXPECT_THAT(DesktopEffects(), IsEmpty());
}

TEST_F(BrowserTest, TheMatchingWindowAtIndexZeroGetsTheCommand) {
  StartBrowser();
  ServerWindow("Page");
  ScriptWindow("Page");
  EXPECT_EQ(PressCode(21), "index: 0\n");
  // The title comes first, the frame is asked for only after an equal title, and the command goes
  // out once both agree.
  EXPECT_THAT(DesktopEffects(), ElementsAre(Title(0), Frame(0), Command("NPFW", 0)));
}

TEST_F(BrowserTest, TheFirstServerWindowCanBeAtALaterScriptingIndex) {
  StartBrowser();
  ServerWindow("Page");
  ServerWindow("Downloads", 0, 0, 10, 10);
  // With the margins this frame becomes 0, 0, 10, 10, which is the second server window exactly. A
  // search for any server window rather than the first would stop here at index 0. As the title
  // differs from "Page", no Frame(0) is expected.
  ScriptWindow("Downloads", BRect(5, 24, 5, 5));
  ScriptWindow("Page", BRect(0, 0, 10, 10));  // same title, another frame
  ScriptWindow("Page");
  EXPECT_EQ(PressCode(24), "index: 2\n");
  EXPECT_THAT(DesktopEffects(),
              ElementsAre(Title(0), Title(1), Frame(1), Title(2), Frame(2), Command("NPRL", 2)));
}

TEST_F(BrowserTest, OfEqualTitlesOnlyTheMatchingFrameCounts) {
  StartBrowser();
  ServerWindow("Same");
  // One unit to the right: 101 - 5 = 96 where the server has 95. The two windows after it both
  // match, and the search stops at the first of them, so index 2 is never queried.
  ScriptWindow("Same", BRect(101, 100, 801, 600));
  ScriptWindow("Same");
  ScriptWindow("Same");
  EXPECT_EQ(PressCode(25), "index: 1\n");
  EXPECT_THAT(DesktopEffects(),
              ElementsAre(Title(0), Frame(0), Title(1), Frame(1), Command("NPHM", 1)));
}

TEST_F(BrowserTest, WithoutAMatchTheSearchEndsPastTheLastWindow) {
  StartBrowser();
  ServerWindow("Page");
  ScriptWindow("Other");
  // A trailing space or another case makes a different title, so no frame is asked for in this
  // test. The query for Title(3), one past the last window, is what ends the search.
  ScriptWindow("Page ");
  ScriptWindow("page");
  EXPECT_EQ(PressCode(22), "");
  EXPECT_THAT(DesktopEffects(), ElementsAre(Title(0), Title(1), Title(2), Title(3)));
}

TEST_F(BrowserTest, TheSearchEndsAtAWindowThatGivesNoTitle) {
  for (ScriptAnswer answer : {ScriptAnswer::kNoResult, ScriptAnswer::kNoReply}) {
    // Both answers run in one fixture, so the desktop and the recorder are emptied for each. Dry
    // run is set again after the reset and before the press.
    desktop().Reset();
    desktop().SetDryRun(true);
    recorder.Clear();
    StartBrowser();
    ServerWindow("Page");
    ScriptWindow("Other");
    // This window stands between the search and the match at index 2. Going on past a missing
    // title would find that match and send a command.
    ScriptWindow("Silent", kFrame, answer);
    ScriptWindow("Page");
    EXPECT_EQ(PressCode(23), "");
    EXPECT_THAT(DesktopEffects(), ElementsAre(Title(0), Title(1)));
  }
}

struct FrameCase {
  const char* name;
  BRect script;                    // the scripting frame
  int32 left, top, right, bottom;  // the server's frame
  bool matches;
};

class FrameRuleTest : public BrowserTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameRuleTest, MatchesOnlyWithTheExactMargins) {
  const FrameCase& c = GetParam();
  StartBrowser();
  ServerWindow("Page", c.left, c.top, c.right, c.bottom);
  ScriptWindow("Page", c.script);
  const std::string printed = PressCode(21);
  if (c.matches) {
    EXPECT_EQ(printed, "index: 0\n");
    EXPECT_THAT(DesktopEffects(), ElementsAre(Title(0), Frame(0), Command("NPFW", 0)));
  } else {
    EXPECT_EQ(printed, "");
    // After the frame fails, the search moves on to index 1, where there is no window, and ends
    // without a command.
    EXPECT_THAT(DesktopEffects(), ElementsAre(Title(0), Frame(0), Title(1)));
  }
}

// 2^25 is exact in single precision, but its neighbours are 4 apart: only double precision
// tells 33554427 from 33554428.
constexpr float kHuge = 33554432.0f;

// Each edge is moved by one in both directions, so a tolerance or a swapped margin shows up. The
// fractional left edge gives 100.5 - 5 = 95.5, which must not be cut down to 95. The negative case
// works out as -50 - 5 = -55, -30 - 24 = -54, -10 + 5 = -5 and -2 + 5 = 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameRuleTest,
    ::testing::Values(
        FrameCase{"exact", kFrame, kLeft, kTop, kRight, kBottom, true},
        FrameCase{"left_one_less", kFrame, kLeft - 1, kTop, kRight, kBottom, false},
        FrameCase{"left_one_more", kFrame, kLeft + 1, kTop, kRight, kBottom, false},
        FrameCase{"top_one_less", kFrame, kLeft, kTop - 1, kRight, kBottom, false},
        FrameCase{"top_one_more", kFrame, kLeft, kTop + 1, kRight, kBottom, false},
        FrameCase{"right_one_less", kFrame, kLeft, kTop, kRight - 1, kBottom, false},
        FrameCase{"right_one_more", kFrame, kLeft, kTop, kRight + 1, kBottom, false},
        FrameCase{"bottom_one_less", kFrame, kLeft, kTop, kRight, kBottom - 1, false},
        FrameCase{"bottom_one_more", kFrame, kLeft, kTop, kRight, kBottom + 1, false},
        FrameCase{"the_same_frame_unmargined", kFrame, 100, 100, 800, 600, false},
        FrameCase{"fractional", BRect(100.5f, 100, 800, 600), kLeft, kTop, kRight, kBottom, false},
        FrameCase{"negative", BRect(-50, -30, -10, -2), -55, -54, -5, 3, true},
        FrameCase{"huge_in_double_precision", BRect(kHuge, 0, 0, 0), 33554427, -24, 5, 5, true},
        FrameCase{"huge_off_by_one", BRect(kHuge, 0, 0, 0), 33554428, -24, 5, 5, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CommandCase {
  int32 code;
  const char* what;
};

class BrowserCommandTest : public BrowserTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(BrowserCommandTest, EachCodeSendsExactlyOneCommand) {
  StartBrowser();
  ServerWindow("Page");
  ScriptWindow("Page");
  EXPECT_EQ(PressCode(GetParam().code), "index: 0\n");
  const std::vector<std::string> effects = DesktopEffects();
  std::vector<std::string> commands;
  // The title and frame queries are dropped here; whatever else reached the desktop has to be the
  // single expected command.
  for (const std::string& line : effects) {
    if (line.find(" PGET ") == std::string::npos) commands.push_back(line);
  }
  EXPECT_THAT(commands, ElementsAre(Command(GetParam().what, 0)));
}

TEST_P(BrowserCommandTest, ReleaseSendsNothing) {
  StartBrowser();
  ServerWindow("Page");
  ScriptWindow("Page");
  Assign(1, GetParam().code);
  ::testing::internal::CaptureStdout();
  // The button is released without a press before it, and the whole record has to be empty,
  // queries included.
  Release(1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_THAT(recorder.Lines(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Codes, BrowserCommandTest,
                         ::testing::Values(CommandCase{21, "NPFW"}, CommandCase{22, "NPBK"},
                                           CommandCase{23, "NPST"}, CommandCase{24, "NPRL"},
                                           CommandCase{25, "NPHM"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(BrowserTest, EveryPressSearchesAfresh) {
  StartBrowser();
  ServerWindow("Page");
  ScriptWindow("Other");
  ScriptWindow("Page");
  // The effects of both presses add up in one record. The second press asks for Title(0) again
  // although the first found index 1, so no index is kept between presses.
  EXPECT_EQ(PressCode(21), "index: 1\n");
  EXPECT_EQ(PressCode(21), "index: 1\n");
  EXPECT_THAT(DesktopEffects(), ElementsAre(Title(0), Title(1), Frame(1), Command("NPFW", 1),
                                            Title(0), Title(1), Frame(1), Command("NPFW", 1)));
}

}  // namespace
