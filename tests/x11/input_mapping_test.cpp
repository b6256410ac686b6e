// The mapping from the add-on's input events to X input, against a target that writes down what
// it is asked to do.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/InputServerDevice.h"
#include "platform/x11/InputMapping.h"

namespace {

using platform::InputEvent;
using platform::x11::InputMapping;
using platform::x11::KeysymForCharacter;

constexpr InputMapping::Source kMouse = 1;
constexpr InputMapping::Source kOtherMouse = 2;
// A fixed time instead of the clock's, so what counts as quiet text depends only on the times a
// test passes.
const InputMapping::Time kStart{};

// Writes each call as a line of text in the order it came, so comparing the log checks the order
// of presses, releases and text as well as their values.
class Recorder : public platform::x11::InputTarget {
 public:
  void Move(int dx, int dy) override {
    log.push_back("move " + std::to_string(dx) + "," + std::to_string(dy));
  }
  void Button(unsigned button, bool press) override {
    log.push_back((press ? "press " : "release ") + std::to_string(button));
  }
  void Key(unsigned keycode, bool press) override {
    log.push_back((press ? "key down " : "key up ") + std::to_string(keycode));
  }
  void Chord(const std::vector<KeySym>& modifiers, KeySym key) override {
    std::string line = "chord";
    for (const KeySym modifier : modifiers) line += std::string(" ") + XKeysymToString(modifier);
    log.push_back(line + " " + XKeysymToString(key));
  }
  void Type(KeySym keysym) override {
    // Room for "type 0x", eight hex digits and the terminating zero, so a Unicode keysym such as
    // 0x10020ac fits.
    char hex[16];
    std::snprintf(hex, sizeof hex, "type 0x%lx", keysym);
    log.push_back(hex);
  }
  std::vector<std::string> log;
};

BMessage Moved(int32 x, int32 y) {
  BMessage message(B_MOUSE_MOVED);
  message.AddInt32("buttons", 0);
  message.AddInt32("y", y);
  message.AddInt32("x", x);
  return message;
}

// `held` is the mask of what is down after the event, not the button that changed; the mapping has
// to find that by comparing masks.
BMessage Buttons(uint32 what, int32 held) {
  BMessage message(what);
  message.AddInt32("buttons", held);
  return message;
}

BMessage Wheel(const char* axis, float delta) {
  BMessage message(B_MOUSE_WHEEL_CHANGED);
  message.AddFloat(axis, delta);
  return message;
}

// One byte of text with no "key" field, unlike Key() below. Bytes from 0x80 up become negative as
// int8, so the mapping must read them back as unsigned to see 0xC3.
BMessage TextByte(unsigned char byte) {
  BMessage message(B_KEY_DOWN);
  message.AddInt8("byte", static_cast<int8>(byte));
  return message;
}

BMessage Key(int32 key, const char* bytes) {
  BMessage message(B_KEY_DOWN);
  message.AddInt32("key", key);
  message.AddString("bytes", bytes);
  return message;
}

// Messages delivered in order to one mapping, and the whole log they must leave; an empty
// `expected` means the target is not called at all.
struct MappingCase {
  const char* name;
  std::vector<BMessage> messages;
  std::vector<std::string> expected;
};

TEST(InputMapping, MapsEveryKindOfEvent) {
  // Mask bits 1, 2 and 4 are X buttons 1, 3 and 2. After a mask of 2, a mask of 6 adds bit 4 and
  // presses button 2; going on to 4 drops bit 2 and releases button 3. A wheel delta of -4 is two
  // notches, so button 4 clicks twice. The bytes E2 82 AC are U+20AC, typed as 0x1000000 plus the
  // code point. Negating INT32_MIN does not fit in 32 bits, so the move stops at 2147483647.
  const std::vector<MappingCase> cases = {
      {"motion turns the add-on's Y back",
       {Moved(12, 7), Moved(-3, -40)},
       {"move 12,-7", "move -3,40"}},
      {"motion of nothing", {Moved(0, 0)}, {}},
      {"the one Y whose negation overflows", {Moved(0, INT32_MIN)}, {"move 0,2147483647"}},
      {"each button by its bit",
       {Buttons(B_MOUSE_DOWN, 1), Buttons(B_MOUSE_UP, 0), Buttons(B_MOUSE_DOWN, 2),
        Buttons(B_MOUSE_DOWN, 6), Buttons(B_MOUSE_UP, 4), Buttons(B_MOUSE_UP, 0)},
       {"press 1", "release 1", "press 3", "press 2", "release 3", "release 2"}},
      {"the wheel towards the user scrolls down, two units a notch",
       {Wheel("be:wheel_delta_y", 2), Wheel("be:wheel_delta_y", -4)},
       {"press 5", "release 5", "press 4", "release 4", "press 4", "release 4"}},
      {"the horizontal wheel",
       {Wheel("be:wheel_delta_x", 2), Wheel("be:wheel_delta_x", -2)},
       {"press 7", "release 7", "press 6", "release 6"}},
      {"half notches add up",
       {Wheel("be:wheel_delta_y", 1), Wheel("be:wheel_delta_y", 1)},
       {"press 5", "release 5"}},
      {"clipboard commands",
       {BMessage(B_CUT), BMessage(B_COPY), BMessage(B_PASTE)},
       {"chord Control_L x", "chord Control_L c", "chord Control_L v"}},
      {"Enter and Space by their keys",
       {Key(0x47, "\n"), Key(0x5e, " ")},
       {"chord Return", "chord space"}},
      {"text a byte a message, UTF-8 across messages",
       {TextByte('a'), TextByte(0xC3), TextByte(0xA9), TextByte(0xE2), TextByte(0x82),
        TextByte(0xAC)},
       {"type 0x61", "type 0xe9", "type 0x10020ac"}},
      {"a broken sequence is Latin-1 once the next message shows it",
       {TextByte(0xC3), TextByte('b'), TextByte(0xFF)},
       {"type 0xc3", "type 0x62", "type 0xff"}},
      {"an unfinished sequence ends with the run of text",
       {TextByte(0xE2), TextByte(0xA9), Moved(1, 0)},
       {"type 0xe2", "type 0xa9", "move 1,0"}},
      {"Latin-1's control characters type nothing", {TextByte(0x85)}, {}},
      {"a newline in text is Return, a tab Tab, other control characters nothing",
       {TextByte('\n'), TextByte(0x01), TextByte('\t'), TextByte('\b'), TextByte(0x1B),
        TextByte(0x7F)},
       {"type 0xff0d", "type 0xff09"}},
      {"the carriage return of a CRLF line is no second Return",
       {TextByte('o'), TextByte('k'), TextByte('\r'), TextByte('\n')},
       {"type 0x6f", "type 0x6b", "type 0xff0d"}},
      {"messages of no input", {BMessage('abcd')}, {}},
  };
  for (const MappingCase& test : cases) {
    // New for each case, so no held button, half notch or open text is carried into the next one.
    Recorder recorder;
    InputMapping mapping(recorder);
    // All at one time and with no flush or Finish(), so an incomplete sequence can only be typed
    // because of a later message in the same case.
    for (const BMessage& message : test.messages) mapping.Deliver(message, kMouse, kStart);
    EXPECT_EQ(recorder.log, test.expected) << test.name;
  }
}

TEST(InputMapping, ClipboardKeysTakeShiftInATerminal) {
  struct Case {
    bool terminal;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {false, {"chord Control_L x", "chord Control_L c", "chord Control_L v"}},
      {true,
       {"chord Control_L Shift_L x", "chord Control_L Shift_L c", "chord Control_L Shift_L v"}},
  };
  for (const Case& test : cases) {
    Recorder recorder;
    int asked = 0;
    // The callback stands in for looking up the focused window, and counts how often it is asked.
    InputMapping mapping(recorder, [&] {
      ++asked;
      return test.terminal;
    });
    for (const uint32 what : {B_CUT, B_COPY, B_PASTE})
      mapping.Deliver(BMessage(what), kMouse, kStart);
    // Motion and text do not ask: the focus is looked up only for the keys it decides.
    mapping.Deliver(Moved(1, 1), kMouse, kStart);
    mapping.Deliver(TextByte('a'), kMouse, kStart);
    EXPECT_EQ(asked, 3) << test.terminal;
    // Drops the lines of the motion and the letter, which are the same in both cases. A log that
    // was too short would be padded with empty lines and still fail the comparison.
    recorder.log.resize(3);
    EXPECT_EQ(recorder.log, test.expected) << test.terminal;
  }
}

TEST(InputMapping, KeepsEachSourcesTextApart) {
  Recorder recorder;
  InputMapping mapping(recorder);
  // 0xC3 waits for its second byte while the other mouse types and moves. With one shared buffer
  // the 'b' would end the sequence and type 0xc3; kept apart, 0xA9 completes it as 0xe9.
  mapping.Deliver(TextByte(0xC3), kMouse, kStart);
  mapping.Deliver(TextByte('b'), kOtherMouse, kStart);
  mapping.Deliver(Moved(1, 0), kOtherMouse, kStart);
  mapping.Deliver(TextByte(0xA9), kMouse, kStart);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"type 0x62", "move 1,0", "type 0xe9"}));
}

TEST(InputMapping, TypesQuietRunsAndWhatIsLeftAtTheEnd) {
  Recorder recorder;
  InputMapping mapping(recorder);
  EXPECT_FALSE(mapping.OldestOpenText().has_value());
  const auto later = kStart + std::chrono::milliseconds(10);
  mapping.Deliver(TextByte(0xE2), kMouse, kStart);
  mapping.Deliver(TextByte(0xC3), kOtherMouse, later);
  EXPECT_EQ(mapping.OldestOpenText(), kStart);
  // The limit is inclusive: the byte delivered at kStart is typed, while the one 10 ms later stays
  // open and becomes the oldest.
  mapping.FlushQuietText(kStart);
  EXPECT_EQ(recorder.log, std::vector<std::string>{"type 0xe2"});
  EXPECT_EQ(mapping.OldestOpenText(), later);

  // Mask 5 is bits 1 and 4, so buttons 1 and 2 go down in one message. It comes from the first
  // mouse, so the other's open 0xC3 is not typed yet.
  mapping.Deliver(Buttons(B_MOUSE_DOWN, 5), kMouse, later);
  // Finish() types the text still open before it releases the buttons.
  mapping.Finish();
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"type 0xe2", "press 1", "press 2", "type 0xc3",
                                                    "release 1", "release 2"}));
  EXPECT_FALSE(mapping.OldestOpenText().has_value());
}

// Each inner vector is one frame, handed to PassThrough in a single call.
struct PassedCase {
  const char* name;
  std::vector<std::vector<InputEvent>> frames;
  std::vector<std::string> expected;
};

// As the X evdev and libinput drivers number a mouse's buttons, as far as XTest's ten go.
TEST(InputMapping, PassesWhatXCanShowOfAGrabbedMouse) {
  // An X key code is the kernel's plus 8: KEY_BACK is 158 and gives 166, while KEY_MICMUTE is 248
  // and gives 256, one past the highest X has. A high-resolution wheel event comes along with the
  // plain one, 120 to a notch, so counting both would double the clicks. A value of 2 is the
  // kernel's repeat, neither a press nor a release.
  const std::vector<PassedCase> cases = {
      {"the forward button is X's 10",
       {{{EV_KEY, BTN_FORWARD, 1}}, {{EV_KEY, BTN_FORWARD, 0}}},
       {"press 10", "release 10"}},
      {"back, task and beyond have no XTest button",
       {{{EV_KEY, BTN_BACK, 1}, {EV_KEY, BTN_TASK, 1}, {EV_KEY, BTN_TASK + 1, 1}}},
       {}},
      {"the tilt wheel clicks 7 to the right and 6 to the left, once a notch",
       {{{EV_REL, REL_HWHEEL, 1}, {EV_REL, REL_HWHEEL_HI_RES, 120}},
        {{EV_REL, REL_HWHEEL, -2}, {EV_REL, REL_HWHEEL_HI_RES, -240}}},
       {"press 7", "release 7", "press 6", "release 6", "press 6", "release 6"}},
      {"a key by its X key code; the kernel's repeat changes nothing",
       {{{EV_KEY, KEY_BACK, 1}}, {{EV_KEY, KEY_BACK, 2}}, {{EV_KEY, KEY_BACK, 0}}},
       {"key down 166", "key up 166"}},
      {"a key past X's key codes, and other axes",
       {{{EV_KEY, KEY_MICMUTE, 1}, {EV_REL, REL_DIAL, 3}}},
       {}},
      {"a release of what nothing held", {{{EV_KEY, BTN_FORWARD, 0}}}, {}},
  };
  for (const PassedCase& test : cases) {
    Recorder recorder;
    // One mapping for all frames of a case, so a release in a later frame finds the press it ends.
    InputMapping mapping(recorder);
    for (const auto& frame : test.frames) mapping.PassThrough(frame, kMouse);
    EXPECT_EQ(recorder.log, test.expected) << test.name;
  }
}

// The add-on's buttons are one set for all its mice: the mask still has the primary button after
// its mouse went, and the other mouse's press of it changes no bit.
TEST(InputMapping, AnEndedSourceLetsGoOfWhatItHeldAndOfNothingElse) {
  Recorder recorder;
  InputMapping mapping(recorder);
  const InputEvent forward[] = {{EV_KEY, BTN_FORWARD, 1}};
  const InputEvent back_key[] = {{EV_KEY, KEY_BACK, 1}};
  mapping.Deliver(Buttons(B_MOUSE_DOWN, 1), kMouse, kStart);
  mapping.PassThrough(forward, kMouse);
  // Bit 1 is already held through the first mouse, so only bit 2 is new and button 3 goes down.
  mapping.Deliver(Buttons(B_MOUSE_DOWN, 3), kOtherMouse, kStart);
  mapping.PassThrough(back_key, kOtherMouse);
  // The forward button is already down, so nothing is logged, but now both mice hold it.
  mapping.PassThrough(forward, kOtherMouse);
  mapping.Deliver(TextByte(0xC3), kMouse, kStart);
  // Types the open byte and releases button 1. Button 10 stays down because the other mouse still
  // holds it.
  mapping.EndSource(kMouse);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"press 1", "press 10", "press 3",
                                                    "key down 166", "type 0xc3", "release 1"}));

  recorder.log.clear();
  // Only bit 2 left the mask, so button 3 is released. Bit 1 is still there, but an up message
  // must not press button 1 again.
  mapping.Deliver(Buttons(B_MOUSE_UP, 1), kOtherMouse, kStart);
  // The mask is the same as before, yet button 1 has to go down, since it was released with the
  // first mouse. Comparing masks alone would lose this press.
  mapping.Deliver(Buttons(B_MOUSE_DOWN, 1), kOtherMouse, kStart);
  // Releases what the remaining mouse holds, with button 10 released once although two mice had
  // pressed it.
  mapping.Finish();
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"release 3", "press 1", "release 1",
                                                    "key up 166", "release 10"}));
}

TEST(KeysymForCharacter, LatinOneAndUnicodeRanges) {
  EXPECT_EQ(KeysymForCharacter(U'A'), static_cast<KeySym>(XK_A));
  EXPECT_EQ(KeysymForCharacter(0xE9), static_cast<KeySym>(XK_eacute));
  // Above Latin-1 a keysym is the code point plus 0x01000000; up to 0xFF, printable characters are
  // their own keysyms.
  EXPECT_EQ(KeysymForCharacter(0x20AC), 0x010020ACul);
  EXPECT_EQ(KeysymForCharacter(0x85), static_cast<KeySym>(NoSymbol));
  EXPECT_EQ(KeysymForCharacter(U'\n'), static_cast<KeySym>(XK_Return));
  EXPECT_EQ(KeysymForCharacter(U'\t'), static_cast<KeySym>(XK_Tab));
  // The carriage return is among these, which is why a CRLF line ending types a single Return.
  for (const char32_t control : {U'\r', U'\b', U'\x1B', U'\x7F', U'\0'}) {
    EXPECT_EQ(KeysymForCharacter(control), static_cast<KeySym>(NoSymbol))
        << static_cast<uint32_t>(control);
  }
}

}  // namespace
