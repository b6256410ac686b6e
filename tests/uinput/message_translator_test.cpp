// What the translator does beyond one message at a time: text put together per source while other
// sources go on, an open sequence ended by its source's next message or by a quiet moment, and one
// warning for a character the layout lacks however often it comes.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/InputServerDevice.h"
#include "platform/uinput/MessageTranslator.h"
#include "uinput/AddonMessages.h"
#include "uinput/FrameText.h"

namespace {

using platform::uinput::KeyboardLayout;
using platform::uinput::MessageTranslator;
using namespace uinput_testing;
using Clock = MessageTranslator::Clock;

// Messages go straight into a translator for the French layout, each with a source number and a
// time, and the frames it writes are compared. Text comes one byte per message, so a byte that
// opens a UTF-8 sequence is held for its source until a continuation completes it, another message
// from that source ends it, or FlushTextIdleSince finds it idle. The recorder keeps adding frames
// until its events are cleared, so a later comparison also holds what came earlier in the test.
const FrameText kEAcuteOnFrench = {"EV_KEY KEY_2 1", "EV_KEY KEY_2 0"};
const FrameText kBOnFrench = {"EV_KEY KEY_B 1", "EV_KEY KEY_B 0"};

class MessageTranslatorTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    platform::uinput::LayoutNames names;
    names.layout = "fr";
    layout = KeyboardLayout::Compile(names, error);
    ASSERT_NE(layout, nullptr) << error;
    translator = std::make_unique<MessageTranslator>(
        *layout, [this](const std::string& warning) { warnings.push_back(warning); });
  }

  // The default time is taken afresh at each call; tests about idle text pass their own times so
  // that the result does not hang on how fast they run.
  void Send(const BMessage& message, uint64_t source, Clock::time_point when = Clock::now()) {
    translator->Translate(message, source, when, out);
  }

  // Declared before the translator, which is built from it, so that the translator is destroyed
  // first.
  std::unique_ptr<KeyboardLayout> layout;
  std::unique_ptr<MessageTranslator> translator;
  FrameRecorder out;
  std::vector<std::string> warnings;
};

TEST_F(MessageTranslatorTest, ACharacterSplitOverTwoMessagesSurvivesAnotherSourceInBetween) {
  // 0xC3 and 0xA9 together are U+00E9: 0x03 shifted left by six, plus 0x29, gives 0xE9. Source 2's
  // key and motion are written at once, so they come before the character that source 1 opened
  // first.
  Send(TextByte(0xC3), 1);
  Send(TextByte('b'), 2);
  Send(Motion(1, 0), 2);
  Send(TextByte(0xA9), 1);
  EXPECT_EQ(out.Frames(),
            (std::vector<FrameText>{kBOnFrench, {"EV_REL REL_X 1"}, kEAcuteOnFrench}));
}

TEST_F(MessageTranslatorTest, TheSourcesNextMessageEndsItsOpenSequenceAsLatin1) {
  // 0xE9 would open a three-byte UTF-8 sequence, so nothing is typed yet. Read alone as Latin-1 it
  // is U+00E9, the same character as above.
  Send(TextByte(0xE9), 1);
  EXPECT_TRUE(out.Frames().empty());
  // The held character is written before the motion that ended it. The vertical direction is
  // turned round: 1 becomes REL_Y -1.
  Send(Motion(0, 1), 1);
  EXPECT_EQ(out.Frames(), (std::vector<FrameText>{kEAcuteOnFrench, {"EV_REL REL_Y -1"}}));

  out.events.clear();
  Send(TextByte(0xE9), 1);
  Send(Enter(), 1);
  EXPECT_EQ(out.Frames(), (std::vector<FrameText>{kEAcuteOnFrench,
                                                  {"EV_KEY KEY_ENTER 1", "EV_KEY KEY_ENTER 0"}}));
}

TEST_F(MessageTranslatorTest, AQuietSourcesOpenSequenceIsTypedAsLatin1) {
  const Clock::time_point start = Clock::now();
  Send(TextByte(0xE9), 1, start);
  Send(TextByte(0xC3), 2, start + std::chrono::milliseconds(30));
  EXPECT_EQ(translator->OldestOpenText(), start);

  // The cut-off lies between the two times: source 1's byte, from 0 ms, is typed, while source
  // 2's, from 30 ms, stays open and becomes the oldest.
  translator->FlushTextIdleSince(start + std::chrono::milliseconds(10), out);
  EXPECT_EQ(out.Frames(), std::vector<FrameText>{kEAcuteOnFrench});
  EXPECT_EQ(translator->OldestOpenText(), start + std::chrono::milliseconds(30));

  // Source 2's byte is still open: its continuation completes the character.
  Send(TextByte(0xA9), 2);
  EXPECT_EQ(out.Frames(), (std::vector<FrameText>{kEAcuteOnFrench, kEAcuteOnFrench}));
  EXPECT_FALSE(translator->OldestOpenText().has_value());
}

TEST_F(MessageTranslatorTest, ACharacterTheLayoutLacksIsSkippedWithOneWarning) {
  // Each round types its b, so the skipped character leaves nothing behind that spoils the text
  // after it.
  for (int i = 0; i < 3; ++i) {
    Send(TextByte(0xD0), 1);  // U+0416, Cyrillic capital Zhe
    Send(TextByte(0x96), 1);
    Send(TextByte('b'), 1);
  }
  EXPECT_EQ(out.Frames(), (std::vector<FrameText>{kBOnFrench, kBOnFrench, kBOnFrench}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("U+0416"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("fr"), std::string::npos) << warnings[0];
}

TEST_F(MessageTranslatorTest, ClipboardKeysTakeShiftWhenTheFocusIsOnATerminal) {
  const FrameText control_c = {"EV_KEY KEY_LEFTCTRL 1", "EV_KEY KEY_C 1", "EV_KEY KEY_C 0",
                               "EV_KEY KEY_LEFTCTRL 0"};
  const FrameText control_shift_c = {"EV_KEY KEY_LEFTCTRL 1",  "EV_KEY KEY_LEFTSHIFT 1",
                                     "EV_KEY KEY_C 1",         "EV_KEY KEY_C 0",
                                     "EV_KEY KEY_LEFTSHIFT 0", "EV_KEY KEY_LEFTCTRL 0"};
  struct Case {
    const char* name;
    std::optional<bool> terminal;  // none: no query at all
    FrameText expected;
  };
  const Case cases[] = {{"no desktop to ask", std::nullopt, control_c},
                        {"another window", false, control_c},
                        {"a terminal", true, control_shift_c}};
  for (const Case& test : cases) {
    int asked = 0;
    MessageTranslator::TerminalQuery query;
    if (test.terminal) {
      query = [&] {
        ++asked;
        return *test.terminal;
      };
    }
    MessageTranslator own(*layout, {}, query);
    FrameRecorder frames;
    own.Translate(Clipboard(B_COPY), 1, Clock::now(), frames);
    own.Translate(TextByte('b'), 1, Clock::now(), frames);
    EXPECT_EQ(frames.Frames(), (std::vector<FrameText>{test.expected, kBOnFrench})) << test.name;
    // This asks whether there is a query, not what it answers, so the other window expects one
    // call too. Only the copy asks; the letter after it does not.
    EXPECT_EQ(asked, test.terminal ? 1 : 0) << test.name;
  }
}

TEST_F(MessageTranslatorTest, OfTheControlCharactersOnlyNewlineAndTabAreTyped) {
  // A CRLF line's carriage return, and the control characters a layout has keys for.
  const uint8_t bytes[] = {'b', '\r', '\n', '\b', 0x1B, 0x7F, '\t', 0x01};
  // The carriage return is dropped and the newline gives the Enter, so a CRLF line ends with one
  // key press, not two. The rest are dropped without a warning, unlike a printable character that
  // the layout lacks.
  for (const uint8_t byte : bytes) Send(TextByte(byte), 1);
  EXPECT_EQ(out.Frames(), (std::vector<FrameText>{kBOnFrench,
                                                  {"EV_KEY KEY_ENTER 1", "EV_KEY KEY_ENTER 0"},
                                                  {"EV_KEY KEY_TAB 1", "EV_KEY KEY_TAB 0"}}));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(MessageTranslatorTest, AFractionOfANotchScrollsFinelyAndAddsUpToANotch) {
  // A delta of 1 is half a notch here, 60 of the 120 high-resolution units in one. The first
  // message gives only the fine event; the second brings the sum to 120 and adds REL_WHEEL -1.
  Send(Wheel("be:wheel_delta_y", 1), 1);
  Send(Wheel("be:wheel_delta_y", 1), 1);
  EXPECT_EQ(out.Frames(),
            (std::vector<FrameText>{{"EV_REL REL_WHEEL_HI_RES -60"},
                                    {"EV_REL REL_WHEEL -1", "EV_REL REL_WHEEL_HI_RES -60"}}));
}

TEST_F(MessageTranslatorTest, MessagesWithNothingToShowWriteNoFrame) {
  Send(Motion(0, 0), 1);
  Send(Wheel("be:wheel_delta_y", 0), 1);
  // NaN has no integer value, and converting it to one is undefined in C++, so it has to be
  // dropped before an event is made of it.
  Send(Wheel("be:wheel_delta_y", std::numeric_limits<float>::quiet_NaN()), 1);
  Send(MouseUp(0), 1);  // no button was down
  Send(BMessage('ABCD'), 1);
  EXPECT_TRUE(out.Frames().empty());
}

}  // namespace
