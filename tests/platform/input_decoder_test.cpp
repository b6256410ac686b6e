// The add-on's messages as the plain events every sink maps: a table of messages and what they
// decode to, text put together per source across messages, and what a quiet source, an ended
// one and the sink's own end leave to type.
#include <chrono>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/InputDecoder.h"
#include "platform/InputServerDevice.h"

namespace platform {

// Failures name the events.
void PrintTo(const Motion& motion, std::ostream* out) {
  *out << "Motion(" << motion.dx << ", " << motion.dy << ")";
}
// Each axis prints as whole notches over high-resolution units: Wheel(2, 0) decodes to one notch
// down and reads "Wheel(down 1/120, right 0/0)".
void PrintTo(const WheelTurn& turn, std::ostream* out) {
  *out << "Wheel(down " << turn.notches_down << "/" << turn.high_resolution_down << ", right "
       << turn.notches_right << "/" << turn.high_resolution_right << ")";
}
// Both sides are bit masks in decimal, so +3 means that bits 1 and 2 went down together.
void PrintTo(const ButtonChange& change, std::ostream* out) {
  *out << "Buttons(+" << change.pressed << " -" << change.released << ")";
}
// The command prints as its enumerator's number, since a scoped enum has no stream output of its
// own.
void PrintTo(ClipboardCommand command, std::ostream* out) {
  *out << "Clipboard(" << static_cast<int>(command) << ")";
}
// Every value but kEnter prints as Space.
void PrintTo(NamedKey key, std::ostream* out) {
  *out << (key == NamedKey::kEnter ? "Enter" : "Space");
}
// The cast is needed because a char32_t does not stream as a number. std::dec undoes std::hex,
// which would otherwise stay set on the stream and turn later numbers hexadecimal.
void PrintTo(const TypedCharacter& typed, std::ostream* out) {
  *out << "Char(U+" << std::hex << static_cast<uint32_t>(typed.character) << std::dec << ")";
}

}  // namespace platform

namespace {

using platform::ButtonChange;
using platform::ClipboardCommand;
using platform::DecodedEvent;
using platform::InputDecoder;
using platform::InputSource;
using platform::Motion;
using platform::NamedKey;
using platform::TypedCharacter;
using platform::WheelTurn;

using Group = std::vector<DecodedEvent>;
using Clock = InputDecoder::Clock;

// The tests need two sources that differ, to show what is kept per source and what is shared.
constexpr InputSource kMouse = 1;
constexpr InputSource kOtherMouse = 2;
// Times are handed to the decoder by the tests, so none of them waits or depends on the real
// clock.
const Clock::time_point kStart{};

// Keeps each Take call as a group of its own, so a test checks where groups are split as well as
// the events and their order.
class Groups final : public platform::DecodedOutput {
 public:
  void Take(std::span<const DecodedEvent> events) override {
    EXPECT_FALSE(events.empty()) << "a group is never empty";
    // The events are copied because the span only views storage that belongs to the caller.
    taken.emplace_back(events.begin(), events.end());
  }
  std::vector<Group> taken;
};

// y is in the add-on's sense, opposite to the decoded one: Moved(12, 7) is expected as Motion{12,
// -7}.
BMessage Moved(int32 x, int32 y) {
  BMessage message(B_MOUSE_MOVED);
  message.AddInt32("x", x);
  message.AddInt32("y", y);
  return message;
}

// held is the whole mask after the change, not the button that changed; the decoder has to work
// out the difference from the mask before.
BMessage Buttons(uint32 what, int32 held) {
  BMessage message(what);
  message.AddInt32("buttons", held);
  return message;
}

// An axis of zero is left out of the message, so Wheel(2, 0) carries only the vertical field. NaN
// compares unequal to zero and is therefore still added.
BMessage Wheel(float down, float right) {
  BMessage message(B_MOUSE_WHEEL_CHANGED);
  if (down != 0) message.AddFloat("be:wheel_delta_y", down);
  if (right != 0) message.AddFloat("be:wheel_delta_x", right);
  return message;
}

// The field is signed, so bytes from 0x80 up are stored negative: 0xC3 goes in as -61 and must
// come out as 0xC3 again.
BMessage TextByte(unsigned char byte) {
  BMessage message(B_KEY_DOWN);
  message.AddInt8("byte", static_cast<int8>(byte));
  return message;
}

BMessage TextBytes(const char* bytes) {
  BMessage message(B_KEY_DOWN);
  message.AddString("bytes", bytes);
  return message;
}

// Carries a key number and text at once, to show which of the two decides.
BMessage Key(int32 key, const char* bytes) {
  BMessage message(B_KEY_DOWN);
  message.AddInt32("key", key);
  message.AddString("bytes", bytes);
  return message;
}

TypedCharacter Char(char32_t character) {
  return TypedCharacter{character};
}

// groups is the complete expected output for messages, in order; a message that yields nothing has
// no entry in it.
struct Case {
  const char* name;
  std::vector<BMessage> messages;
  std::vector<Group> groups;
};

TEST(InputDecoder, DecodesEachKindOfMessage) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  // Some expected values, worked out. Negating INT32_MIN would give 2147483648, one past
  // INT32_MAX, so the result is held at INT32_MAX. A wheel unit is 60 high-resolution units: 60 +
  // 60 reaches 120 and yields a notch, while -30 and -60 then make only -90, short of one back.
  // The button masks 1, 3, 2, 2, 0 give four groups from five messages, because the repeated 2
  // changes nothing.
  const std::vector<Case> cases = {
      {"motion with the add-on's Y turned back down the screen",
       {Moved(12, 7), Moved(-3, 0)},
       {{Motion{12, -7}}, {Motion{-3, 0}}}},
      {"a move of nothing", {Moved(0, 0)}, {}},
      {"the one Y whose negation does not fit", {Moved(0, INT32_MIN)}, {{Motion{0, INT32_MAX}}}},
      {"two units a notch, towards the user and to the right positive",
       {Wheel(2, 0), Wheel(0, -4), Wheel(2, 2)},
       {{WheelTurn{1, 0, 120, 0}}, {WheelTurn{0, -2, 0, -240}}, {WheelTurn{1, 1, 120, 120}}}},
      {"parts of a notch add up to one, in either direction",
       {Wheel(1, 0), Wheel(1, 0), Wheel(-0.5f, 0), Wheel(-1, 0)},
       {{WheelTurn{0, 0, 60, 0}},
        {WheelTurn{1, 0, 60, 0}},
        {WheelTurn{0, 0, -30, 0}},
        {WheelTurn{0, 0, -60, 0}}}},
      {"a wheel of nothing, not a number or past any wheel",
       {Wheel(kNaN, 0), Wheel(0, std::numeric_limits<float>::infinity()), Wheel(1e9f, 0)},
       {}},
      {"the bits that changed, pressed and released",
       {Buttons(B_MOUSE_DOWN, 1), Buttons(B_MOUSE_DOWN, 3), Buttons(B_MOUSE_UP, 2),
        Buttons(B_MOUSE_UP, 2), Buttons(B_MOUSE_UP, 0)},
       {{ButtonChange{1, 0}}, {ButtonChange{2, 0}}, {ButtonChange{0, 1}}, {ButtonChange{0, 2}}}},
      {"a button message without its mask", {BMessage(B_MOUSE_DOWN)}, {}},
      {"clipboard commands",
       {BMessage(B_CUT), BMessage(B_COPY), BMessage(B_PASTE)},
       {{ClipboardCommand::kCut}, {ClipboardCommand::kCopy}, {ClipboardCommand::kPaste}}},
      {"Enter and Space by their key numbers, whatever their bytes",
       {Key(0x47, "\n"), Key(0x5e, " ")},
       {{NamedKey::kEnter}, {NamedKey::kSpace}}},
      {"another key number is text", {Key(0x12, "q")}, {{Char(U'q')}}},
      {"a message's bytes are one group",
       {TextBytes("h\xC3\xA9!")},
       {{Char(U'h'), Char(U'\u00E9'), Char(U'!')}}},
      {"UTF-8 a byte a message",
       {TextByte(0xE2), TextByte(0x82), TextByte(0xAC)},
       {{Char(U'\u20AC')}}},
      {"a byte that breaks a sequence: Latin-1, then itself",
       {TextByte(0xC3), TextByte('b')},
       {{Char(U'\u00C3'), Char(U'b')}}},
      {"any other message of the source ends its text first, as Latin-1",
       {TextByte(0xC3), Moved(1, 0)},
       {{Char(U'\u00C3')}, {Motion{1, 0}}}},
      {"an Enter ends the text before it",
       {TextByte(0xE2), TextByte(0xA9), Key(0x47, "\n")},
       {{Char(U'\u00E2'), Char(U'\u00A9')}, {NamedKey::kEnter}}},
      {"of the control characters only newline and tab",
       {TextBytes("a\r\n\t\x01\x1B\x7F"), TextByte(0xC2), TextByte(0x85)},
       {{Char(U'a'), Char(U'\n'), Char(U'\t')}}},
      {"a key message without bytes", {BMessage(B_KEY_DOWN)}, {}},
      {"messages of no input", {BMessage('abcd'), BMessage(B_KEY_UP)}, {}},
  };
  for (const Case& test : cases) {
    // A new decoder for each case keeps open text, parts of a notch and held buttons from leaking
    // into the next one.
    InputDecoder decoder;
    Groups out;
    for (const BMessage& message : test.messages) decoder.Decode(message, kMouse, kStart, out);
    EXPECT_EQ(out.taken, test.groups) << test.name;
    // Every case must also finish its text; a sequence left waiting would not show in the groups.
    EXPECT_FALSE(decoder.OldestOpenText().has_value()) << test.name;
  }
}

TEST(InputDecoder, KeepsEachSourcesTextApart) {
  InputDecoder decoder;
  Groups out;
  // F0 9F 98 80 is one character, split here around the other mouse's messages. The other mouse's
  // move ends only its own C3, so the emoji still completes, and its group comes last.
  decoder.Decode(TextByte(0xF0), kMouse, kStart, out);
  decoder.Decode(TextByte(0x9F), kMouse, kStart, out);
  decoder.Decode(TextByte(0xC3), kOtherMouse, kStart, out);
  decoder.Decode(Moved(1, 2), kOtherMouse, kStart, out);
  decoder.Decode(TextByte(0x98), kMouse, kStart, out);
  decoder.Decode(TextByte(0x80), kMouse, kStart, out);
  EXPECT_EQ(out.taken,
            (std::vector<Group>{{Char(U'\u00C3')}, {Motion{1, -2}}, {Char(U'\U0001F600')}}));
}

TEST(InputDecoder, AQuietSourcesTextIsFlushedAsLatin1) {
  InputDecoder decoder;
  Groups out;
  const auto later = kStart + std::chrono::milliseconds(30);
  EXPECT_FALSE(decoder.OldestOpenText().has_value());
  decoder.Decode(TextByte(0xE2), kMouse, kStart, out);
  decoder.Decode(TextByte(0xC3), kOtherMouse, kStart, out);
  decoder.Decode(TextByte(0xA9), kMouse, later, out);
  // The mouse's last byte is the later one: its sequence waits on.
  EXPECT_EQ(decoder.OldestOpenText(), kStart);
  // The limit is inclusive: the other mouse's byte came exactly at kStart and is flushed.
  decoder.FlushIdleSince(kStart, out);
  EXPECT_EQ(out.taken, std::vector<Group>{{Char(U'\u00C3')}});
  EXPECT_EQ(decoder.OldestOpenText(), later);

  decoder.FlushIdleSince(later, out);
  // E2 A9 is an unfinished three-byte sequence, so each byte becomes a character of its own, both
  // in one group.
  EXPECT_EQ(out.taken, (std::vector<Group>{{Char(U'\u00C3')}, {Char(U'\u00E2'), Char(U'\u00A9')}}));
  EXPECT_FALSE(decoder.OldestOpenText().has_value());

  // Nothing is left to end a source's text with.
  decoder.Decode(Moved(1, 0), kMouse, later, out);
  EXPECT_EQ(out.taken.back(), (Group{Motion{1, 0}}));
  EXPECT_EQ(out.taken.size(), 3u);
}

// The add-on's buttons are one set for all its mice: an ended source lets go of the bits it
// pressed, and a later mask that still carries them changes nothing until they are clear.
TEST(InputDecoder, AnEndedSourceTypesItsTextAndLetsGoOfItsButtonsOnly) {
  InputDecoder decoder;
  Groups out;
  decoder.Decode(Buttons(B_MOUSE_DOWN, 1), kMouse, kStart, out);
  // Mask 3 after mask 1 adds bit 2, which makes the other mouse the one that pressed it.
  decoder.Decode(Buttons(B_MOUSE_DOWN, 3), kOtherMouse, kStart, out);
  decoder.Decode(TextByte(0xC3), kMouse, kStart, out);
  decoder.Decode(TextByte(0xE2), kOtherMouse, kStart, out);
  // Drops the groups of the setup, so that what follows shows only what ending the source emits.
  out.taken.clear();

  decoder.EndSource(kMouse, out);
  // The text comes before the release, and bit 2 stays down because the other mouse pressed it.
  EXPECT_EQ(out.taken, (std::vector<Group>{{Char(U'\u00C3')}, {ButtonChange{0, 1}}}));
  EXPECT_EQ(decoder.OldestOpenText(), kStart);  // the other mouse's text is still open

  out.taken.clear();
  decoder.EndSource(kMouse, out);
  EXPECT_TRUE(out.taken.empty()) << "a source ends once";
  // Mask 1 still carries the ended mouse's bit and lacks bit 2: only bit 2 is released, and bit 1
  // does not count as pressed again. The button message first ends the open E2.
  decoder.Decode(Buttons(B_MOUSE_UP, 1), kOtherMouse, kStart, out);
  EXPECT_EQ(out.taken, (std::vector<Group>{{Char(U'\u00E2')}, {ButtonChange{0, 2}}}));
}

TEST(InputDecoder, TheSinksEndTypesEveryTextAndReleasesEveryButton) {
  InputDecoder decoder;
  Groups out;
  decoder.Decode(Buttons(B_MOUSE_DOWN, 5), kMouse, kStart, out);
  decoder.Decode(TextByte(0xC3), kMouse, kStart, out);
  decoder.Decode(TextByte(0xF0), kOtherMouse, kStart, out);
  decoder.Decode(TextByte(0xAF), kOtherMouse, kStart, out);
  out.taken.clear();
  // FlushAll leaves the buttons alone and ReleaseButtons the text, so the order of these two calls
  // puts the text ahead of the release.
  decoder.FlushAll(out);
  decoder.ReleaseButtons(out);
  // Each source's text is its own group, while bits 1 and 4 of mask 5 are let go in a single
  // change.
  EXPECT_EQ(out.taken,
            (std::vector<Group>{
                {Char(U'\u00C3')}, {Char(U'\u00F0'), Char(U'\u00AF')}, {ButtonChange{0, 5}}}));
  EXPECT_FALSE(decoder.OldestOpenText().has_value());
  out.taken.clear();
  decoder.ReleaseButtons(out);
  EXPECT_TRUE(out.taken.empty()) << "nothing is down any more";
}

}  // namespace
