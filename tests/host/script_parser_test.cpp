/*
 * Checks the path from script text to runnable steps, and the exact messages given when a script
 * is refused. Tables of good lines go through ParseScript alone and are compared as commands, then
 * go through WriteCommand and back. Bad lines and whole scripts go through CompileScript, which
 * also reports conflicts between steps, such as a device plugged twice, and moves refusals into
 * the plug they belong to. CheckScript and ParseInteger are also called directly for limits of
 * their ranges. The message texts are compared in full, so rewording one means changing its table
 * entry.
 */
#include "script/parser.h"

#include <limits>

#include <gtest/gtest.h>

#include "platform/control/Preferences.h"
#include "script/checker.h"
#include "script/lexer.h"
#include "script/values.h"
#include "script/writer.h"

namespace script {
namespace {

using namespace std::string_literals;

// One line of script and the command it must give. Both GoodLineTest bodies run on each entry, so
// a new entry tests the parser and the writer together.
struct GoodLine {
  std::string text;
  Command command;
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter. Quote escapes line breaks and control bytes, which keeps the shown text on one line.
void PrintTo(const GoodLine& line, std::ostream* os) {
  *os << script::Quote(line.text);
}

class GoodLineTest : public ::testing::TestWithParam<GoodLine> {};

TEST_P(GoodLineTest, ParsesToItsCommand) {
  // ParseScript is used here because it looks at lines on their own. CompileScript would refuse
  // entries such as 'start' or 'unplug m1', which need an earlier 'load' or 'plug'.
  const ParsedScript parsed = ParseScript(GetParam().text);
  ASSERT_TRUE(parsed.errors.empty()) << GetParam().text << ": " << parsed.errors[0].message;
  // This has to be an assertion that ends the test, since steps[0] is read next.
  ASSERT_EQ(parsed.steps.size(), 1u) << GetParam().text;
  EXPECT_EQ(parsed.steps[0].line, 1);
  EXPECT_TRUE(parsed.steps[0].command == GetParam().command) << GetParam().text;
}

// The writer's line for each command reads back as that command.
TEST_P(GoodLineTest, WritesBackAsALineThatParsesToItsCommand) {
  // Only the commands are compared, so the writer may choose another spelling than the table:
  // '-0x10' need only come back as -16, and '3s' as 3,000,000 microseconds.
  const std::string written = WriteCommand(GetParam().command);
  const ParsedScript parsed = ParseScript(written);
  ASSERT_TRUE(parsed.errors.empty()) << written << ": " << parsed.errors[0].message;
  ASSERT_EQ(parsed.steps.size(), 1u) << written;
  EXPECT_TRUE(parsed.steps[0].command == GetParam().command) << written;
}

// Builds the expected spec from the defaults plus the changes made by edit. Fields that edit
// leaves alone are compared too, so a parser that sets an option the line didn't give fails the
// test. The parameter is a plain function pointer, so a lambda passed here can't capture anything.
DeviceSpec Spec(void (*edit)(DeviceSpec&)) {
  DeviceSpec spec;
  edit(spec);
  return spec;
}

// Durations are kept in microseconds: 250ms gives 250 * 1000 = 250'000, and 0x10ms gives 16 * 1000
// = 16'000. For 'pref', the bare word fail becomes an empty value. The most negative 64-bit number
// is listed because its magnitude is one more than the largest positive value, so reading the
// digits first and negating later can overflow. The s suffix keeps the text after the NUL in the
// expected file content.
INSTANTIATE_TEST_SUITE_P(
    Platform, GoodLineTest,
    ::testing::Values(
        GoodLine{"pref click_speed 250000", SetPreference{PreferenceName::kClickSpeed, 250000}},
        GoodLine{"pref click_speed -9223372036854775808",
                 SetPreference{PreferenceName::kClickSpeed, std::numeric_limits<int64>::min()}},
        GoodLine{"pref mouse_speed -0x10", SetPreference{PreferenceName::kMouseSpeed, -16}},
        GoodLine{"pref mouse_accel fail",
                 SetPreference{PreferenceName::kMouseAcceleration, std::nullopt}},
        GoodLine{"modifiers 0xFFFFFFFF", SetModifiers{0xFFFFFFFF}},
        GoodLine{"advance 250ms", AdvanceClock{250'000}},
        GoodLine{"advance 3s", AdvanceClock{3'000'000}}, GoodLine{"advance 17us", AdvanceClock{17}},
        GoodLine{"advance 0x10ms", AdvanceClock{16'000}}, GoodLine{"advance 0s", AdvanceClock{0}},
        GoodLine{R"(file /boot/home/x "a b\n\t\"\\\x41\0z")",
                 WriteFile{"/boot/home/x", "a b\n\t\"\\A\0z"s}},
        GoodLine{"file /boot/home/config/settings/intelliMouse bare",
                 WriteFile{"/boot/home/config/settings/intelliMouse", "bare"}},
        GoodLine{R"(file /boot/empty "")", WriteFile{"/boot/empty", ""}},
        GoodLine{"remove /boot/home/x", RemoveFile{"/boot/home/x"}},
        GoodLine{"  load   # with a comment\r", CallDevice{DeviceCall::kLoad}}));

// The four numbers of a window are its left, top, right and bottom edges and may be negative. A
// script window may end with noresult or noreply; without either the answer is kNormal. The last
// entry has the title "noreply" as well as that answer, so the two have to be told apart by
// position.
INSTANTIATE_TEST_SUITE_P(
    Desktop, GoodLineTest,
    ::testing::Values(
        GoodLine{"workspaces 4 3", SetWorkspaces{4, 3}},
        GoodLine{R"(app 7 "application/x-vnd.Be-NPOS")", AddApp{7, "application/x-vnd.Be-NPOS"}},
        GoodLine{"quit 7", QuitApp{7}}, GoodLine{"active 7", SetActiveApp{7}},
        GoodLine{"active none", SetActiveApp{std::nullopt}},
        GoodLine{R"(window 7 "NetPositive: Home" -5 -24 105 0x7fffffff)",
                 AddServerWindow{7, "NetPositive: Home", {-5, -24, 105, 0x7fffffff}}},
        GoodLine{R"(script-window 7 "Home" 0 0 100 200)",
                 AddScriptWindow{7, "Home", {0, 0, 100, 200}, ScriptAnswer::kNormal}},
        GoodLine{R"(script-window 7 Home 0 0 100 200 noresult)",
                 AddScriptWindow{7, "Home", {0, 0, 100, 200}, ScriptAnswer::kNoResult}},
        GoodLine{R"(script-window 7 "noreply" 0 0 100 200 noreply)",
                 AddScriptWindow{7, "noreply", {0, 0, 100, 200}, ScriptAnswer::kNoReply}}));

// The second control code needs the full unsigned 32-bit range; a signed 32-bit reading would
// refuse it or turn it negative.
INSTANTIATE_TEST_SUITE_P(Device, GoodLineTest,
                         ::testing::Values(GoodLine{"load", CallDevice{DeviceCall::kLoad}},
                                           GoodLine{"start", CallDevice{DeviceCall::kStart}},
                                           GoodLine{"stop", CallDevice{DeviceCall::kStop}},
                                           GoodLine{"shutdown", CallDevice{DeviceCall::kShutdown}},
                                           GoodLine{"unload", CallDevice{DeviceCall::kUnload}},
                                           GoodLine{"control 9", ControlDevice{9}},
                                           GoodLine{"control 0xFFFFFFFF",
                                                    ControlDevice{0xFFFFFFFF}}));

// Report bytes are hexadecimal with or without 0x, so 'fd' is 0xfd and '1' is 0x01. The flag at
// the end of a report or failure command is true unless nowait is given. 'fail' without a count
// means one failure, and 'sync' without a device leaves the ID empty. 'refuse' is still a command
// of its own at this stage.
INSTANTIATE_TEST_SUITE_P(
    Bus, GoodLineTest,
    ::testing::Values(
        GoodLine{"plug m1", PlugDevice{"m1", {}}}, GoodLine{"refuse m1 3", RefuseControl{"m1", 3}},
        GoodLine{"plug m.2:x-y_Z vendor=0x046D packet=8 type=bulk dir=out control=fail init=fail",
                 PlugDevice{"m.2:x-y_Z", Spec([](DeviceSpec& spec) {
                              spec.vendor = 0x046D;
                              spec.packet_size = 8;
                              spec.bulk = true;
                              spec.input = false;
                              spec.control_fails = true;
                              // init=fail sets open_fails, while control=fail sets control_fails;
                              // the two options must not be swapped.
                              spec.open_fails = true;
                            })}},
        GoodLine{"plug a config=none", PlugDevice{"a", Spec([](DeviceSpec& spec) {
                                                    spec.configuration = ConfigurationKind::kNone;
                                                  })}},
        GoodLine{"plug a config=fail type=interrupt dir=in",
                 PlugDevice{"a", Spec([](DeviceSpec& spec) {
                              // Only the configuration is changed, although the line also gives
                              // type=interrupt and dir=in. Those two name the defaults, so
                              // spelling them out must give the same spec as leaving them off.
                              spec.configuration = ConfigurationKind::kRefused;
                            })}},
        GoodLine{"plug a interface=none endpoint=none", PlugDevice{"a", Spec([](DeviceSpec& spec) {
                                                                     spec.has_interface = false;
                                                                     spec.has_endpoint = false;
                                                                   })}},
        GoodLine{"unplug m1", UnplugDevice{"m1"}},
        GoodLine{"report m1 01 fd 0x7f FF", QueueReport{"m1", {0x01, 0xfd, 0x7f, 0xff}, true}},
        GoodLine{"report m1 1 nowait", QueueReport{"m1", {0x01}, false}},
        GoodLine{"fail m1", QueueFailures{"m1", 1, true}},
        GoodLine{"fail m1 100 nowait", QueueFailures{"m1", 100, false}},
        GoodLine{"sync", SyncReaders{std::nullopt}}, GoodLine{"sync m1", SyncReaders{"m1"}},
        GoodLine{"sleep 1ms", Sleep{1000}}));

struct BadLine {
  std::string text;
  std::string message;
};

void PrintTo(const BadLine& line, std::ostream* os) {
  *os << script::Quote(line.text);
}

class BadLineTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadLineTest, IsReportedWithItsLineAndNothingToRun) {
  // The bad line comes third, after a good line and a blank one.
  const ParsedScript parsed = CompileScript("load\n\n" + GetParam().text + "\nstart\n");
  // Exactly one error also shows that the good lines around the bad one raise none, and that one
  // mistake isn't reported twice.
  ASSERT_EQ(parsed.errors.size(), 1u) << GetParam().text;
  // The blank second line has to be counted for the number to be 3. The parentheses around
  // Diagnostic stop the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(parsed.errors[0], (Diagnostic{3, GetParam().message})) << GetParam().text;
}

// A refusal is written after the plug but has to be in the device's spec when the plug step runs,
// so CompileScript carries it back to the latest plug of that ID. Here transfers 2 and 1 go to the
// first plug of m1, 5 goes to the second one, and m2 gets none.
TEST(RefusalTest, GoesToThePlugOfTheDeviceItNames) {
  const ParsedScript parsed = CompileScript(
      "plug m1\nplug m2\nrefuse m1 2\nrefuse m1 1\nunplug m1\nplug m1\nrefuse m1 5\n");
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0].message;
  // The index counts steps from zero, and the refuse steps keep their places in the list: the
  // second plug of m1 is step 5 only because steps 2 and 3 are still there. A wrong index throws,
  // from at() or from std::get, instead of comparing some other step.
  const auto refused = [&](size_t step) {
    return std::get<PlugDevice>(parsed.steps.at(step).command).spec.refused_controls;
  };
  EXPECT_EQ(refused(0), (std::set<int32>{1, 2}));
  EXPECT_EQ(refused(1), std::set<int32>{});
  EXPECT_EQ(refused(5), std::set<int32>{5});
}

TEST(RefusalTest, NeedsAPluggedDeviceAndATransferNumber) {
  EXPECT_EQ(CompileScript("refuse m1 1\n").errors,
            (std::vector<Diagnostic>{{1, "no device m1 is plugged"}}));
  // Transfer numbers start at 1, so 0 is refused although the device is plugged. The next line
  // leaves the number out altogether.
  EXPECT_EQ(CompileScript("plug m1\nrefuse m1 0\n").errors.size(), 1u);
  EXPECT_EQ(CompileScript("plug m1\nrefuse m1\n").errors.size(), 1u);
}

// A message must stay short even when the script holds a word of ten million characters. Three
// places that quote a word are tried: the unknown command, the duration and the device ID.
TEST(HugeBadWordTest, IsNamedByItsBeginningOnly) {
  const std::string huge(10'000'000, 'z');
  const std::string prefix(script::kMentionLimit, 'z');
  // The loop needs one common type for the list, so each pair has to deduce to two std::string
  // values. A message given as a bare literal would not compile here.
  for (const auto& [line, message] :
       {std::pair{huge, "unknown command " + prefix + "..."},
        std::pair{"advance " + huge, prefix + "... is not a duration (a number with us, ms or s)"},
        std::pair{"plug " + huge,
                  prefix + "... is not a device ID (1 to 64 letters, digits or _ . : -)"}}) {
    const ParsedScript parsed = CompileScript(line + "\n");
    ASSERT_EQ(parsed.errors.size(), 1u);
    EXPECT_EQ(parsed.errors[0].message, message);
  }
}

// Quoting matters for keywords but not for commands: "load" in quotes is still the command, while
// "fail" in quotes is read as a number and refused. click_speed takes 64-bit values and
// mouse_speed 32-bit ones, hence the different ranges in the messages. A path must start with
// /boot/ including the last slash, which rules out /bootleg/x, and must name something after it,
// which rules out /boot/ alone. Errors of the lexer come through with their text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Syntax, BadLineTest,
    ::testing::Values(
        BadLine{"frobnicate", "unknown command frobnicate"},
        BadLine{"\"load\" now", "unexpected now after 'load'"},
        BadLine{"pref", "'pref' needs a preference: click_speed, mouse_speed or mouse_accel"},
        BadLine{"pref speed 1",
                "unknown preference speed (click_speed, mouse_speed or mouse_accel)"},
        BadLine{"pref mouse_speed 0x80000000",
                "a value or fail: 0x80000000 is out of range (-2147483648 to 2147483647)"},
        BadLine{"pref click_speed 9223372036854775808",
                "a value or fail: 9223372036854775808 is out of range (-9223372036854775808 to "
                "9223372036854775807)"},
        BadLine{"pref click_speed 5 fail", "unexpected fail after 'pref'"},
        BadLine{"pref click_speed \"fail\"", "a value or fail: fail is not a number"},
        BadLine{"modifiers -1", "a modifier mask: -1 is out of range (0 to 4294967295)"},
        BadLine{"modifiers 12abc", "a modifier mask: 12abc is not a number"},
        BadLine{"advance", "'advance' needs a duration"},
        BadLine{"advance 10", "10 is not a duration (a number with us, ms or s)"},
        BadLine{"advance ms", "ms is not a duration (a number with us, ms or s)"},
        BadLine{"advance 1.5s", "1.5s is not a duration (a number with us, ms or s)"},
        BadLine{"advance -1ms", "the duration -1ms is negative"},
        BadLine{"sleep 1000001s", "the duration 1000001s is too long (at most 1000000s)"},
        BadLine{R"(file /etc/passwd "x")", "/etc/passwd is not a file under /boot/"},
        BadLine{R"(file /boot/ "x")", "/boot/ is not a file under /boot/"},
        BadLine{R"(file /bootleg/x "x")", "/bootleg/x is not a file under /boot/"},
        BadLine{"file /boot/home/x", "'file' needs the file's content"},
        BadLine{R"(file /boot/x "a" "b c")", R"(unexpected "b c" after 'file')"},
        BadLine{R"(file /boot/x "abc)", "unterminated quoted word"},
        BadLine{R"(file /boot/x "a\qb")", R"(unknown escape \q in a quoted word)"},
        BadLine{"remove /home/x", "/home/x is not a file under /boot/"}));

// The upper limit of the current workspace follows from the count given before it: with 4
// workspaces the valid numbers are 0 to 3, so 4 is refused. Missing arguments are named by
// position, so a window with three numbers lacks its bottom edge.
INSTANTIATE_TEST_SUITE_P(
    Desktop, BadLineTest,
    ::testing::Values(
        BadLine{"workspaces 0 0", "a workspace count: 0 is out of range (1 to 32)"},
        BadLine{"workspaces 33 0", "a workspace count: 33 is out of range (1 to 32)"},
        BadLine{"workspaces 4 4", "the current workspace: 4 is out of range (0 to 3)"},
        BadLine{"app 0 sig", "a team: 0 is out of range (1 to 2147483647)"},
        BadLine{"app 5", "'app' needs a signature"}, BadLine{"active", "'active' needs a team"},
        BadLine{"active none 5", "unexpected 5 after 'active'"},
        BadLine{"window 5 name 1 2 3", "'window' needs a bottom edge"},
        BadLine{"window 5 name 1 2 3 0x80000000",
                "a bottom edge: 0x80000000 is out of range (-2147483648 to 2147483647)"},
        BadLine{"script-window 5 t 1 2 3 4 noanswer",
                "unexpected noanswer after 'script-window'"}));

// nowait isn't counted as a byte, so 'report m1 nowait' has 0 bytes. The hex value 100 is 256 and
// doesn't fit a byte. The very long hex word must be refused too: cutting it down to its low byte
// would give a valid ff. An option given twice is an error, and the later value doesn't replace
// the earlier one.
INSTANTIATE_TEST_SUITE_P(
    DeviceAndBus, BadLineTest,
    ::testing::Values(
        BadLine{"control", "'control' needs a control code"},
        BadLine{"control 0x100000000",
                "a control code: 0x100000000 is out of range (0 to 4294967295)"},
        BadLine{"plug", "'plug' needs a device ID"},
        BadLine{"plug m/1", "m/1 is not a device ID (1 to 64 letters, digits or _ . : -)"},
        BadLine{"plug \"m 1\"", "\"m 1\" is not a device ID (1 to 64 letters, digits or _ . : -)"},
        BadLine{"plug m1 vendor=0x10000",
                "bad option vendor=0x10000: 0x10000 is out of range (0 to 65535)"},
        BadLine{"plug m1 packet=", "bad option packet=: \"\" is not a number"},
        BadLine{"plug m1 config=maybe", "bad option config=maybe: use config=none or config=fail"},
        BadLine{"plug m1 init", "bad option init: use init=fail"},
        BadLine{"plug m1 speed=high",
                "unknown option speed=high for 'plug' (vendor= init= config= interface= endpoint= "
                "type= dir= packet= control=)"},
        BadLine{"plug m1 packet=8 packet=4", "option packet= given twice"},
        BadLine{"report m1", "'report' takes 1 to 4 hex bytes, not 0"},
        BadLine{"report m1 nowait", "'report' takes 1 to 4 hex bytes, not 0"},
        BadLine{"report m1 1 2 3 4 5", "'report' takes 1 to 4 hex bytes, not 5"},
        BadLine{"report m1 100", "100 is not a hex byte (00 to ff)"},
        BadLine{"report m1 0xfffffffffffffffff",
                "0xfffffffffffffffff is not a hex byte (00 to ff)"},
        BadLine{"report m1 0x", "0x is not a hex byte (00 to ff)"},
        BadLine{"report m1 -1", "-1 is not a hex byte (00 to ff)"},
        BadLine{"fail m1 0", "a count: 0 is out of range (1 to 100)"},
        BadLine{"fail m1 101", "a count: 101 is out of range (1 to 100)"},
        BadLine{"sync m1 m2", "unexpected m2 after 'sync'"},
        BadLine{"sleep", "'sleep' needs a duration"}));

TEST(ParseScriptTest, ReportsEveryBadLineInOrderWithItsNumber) {
  const ParsedScript parsed = CompileScript("load\nbogus\n# fine\nplug\nstart\n");
  EXPECT_EQ(parsed.errors, (std::vector<Diagnostic>{{2, "unknown command bogus"},
                                                    {4, "'plug' needs a device ID"}}));
}

TEST(ParseScriptTest, KeepsTheLineNumbersOfItsSteps) {
  const ParsedScript parsed = CompileScript("# demo\n\nload\n  \nstart   \nplug m1");
  ASSERT_TRUE(parsed.errors.empty());
  ASSERT_EQ(parsed.steps.size(), 3u);
  EXPECT_EQ(parsed.steps[0], (Step{3, CallDevice{DeviceCall::kLoad}}));
  EXPECT_EQ(parsed.steps[1], (Step{5, CallDevice{DeviceCall::kStart}}));
  EXPECT_EQ(parsed.steps[2], (Step{6, PlugDevice{"m1", {}}}));
}

// A whole script with the errors expected from it, in line order. An empty list means that the
// script must be accepted.
struct StateCase {
  std::string script;
  std::vector<Diagnostic> errors;
};

void PrintTo(const StateCase& state, std::ostream* os) {
  *os << script::Quote(state.script);
}

class ScriptStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(ScriptStateTest, ChecksTheScriptAsAWhole) {
  EXPECT_EQ(CompileScript(GetParam().script).errors, GetParam().errors) << GetParam().script;
}

// These lines are well formed one by one; the errors come from what earlier lines did. Unloading,
// unplugging and quitting undo the matching load, plug or app, so the same ID or team number can
// be used again afterwards. A refused step doesn't end the check: three device calls without a
// load give three errors. 'sync' without an ID is accepted, as it names no device that could be
// missing.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptStateTest,
    ::testing::Values(
        StateCase{"start", {{1, "'start' needs the device: 'load' it first"}}},
        StateCase{"control 9\nshutdown\nstop",
                  {{1, "'control' needs the device: 'load' it first"},
                   {2, "'shutdown' needs the device: 'load' it first"},
                   {3, "'stop' needs the device: 'load' it first"}}},
        StateCase{"load\nload", {{2, "the device is loaded already: 'unload' it first"}}},
        StateCase{"load\nunload\nunload", {{3, "'unload' needs the device: 'load' it first"}}},
        StateCase{"load\nunload\nload\nstart", {}},
        StateCase{"report m1 01", {{1, "no device m1 is plugged"}}},
        StateCase{"plug m1\nplug m1", {{2, "device m1 is plugged already"}}},
        StateCase{"plug m1\nunplug m1\nfail m1\nsync m1\nunplug m1",
                  {{3, "no device m1 is plugged"},
                   {4, "no device m1 is plugged"},
                   {5, "no device m1 is plugged"}}},
        StateCase{"plug m1\nunplug m1\nplug m1\nreport m1 00\nsync", {}},
        StateCase{"quit 5", {{1, "team 5 is not running: add it with 'app' first"}}},
        StateCase{"app 5 a\napp 5 b", {{2, "team 5 is running already"}}},
        StateCase{"app 5 a\nquit 5\nactive 5\nwindow 5 w 0 0 1 1\nscript-window 5 w 0 0 1 1",
                  {{3, "team 5 is not running: add it with 'app' first"},
                   {4, "team 5 is not running: add it with 'app' first"},
                   {5, "team 5 is not running: add it with 'app' first"}}},
        StateCase{"app 5 a\nactive 5\nactive none\nquit 5\napp 5 a", {}}));

// The largest value is odd, so halving drops 1 and two halves add up to the maximum minus 1. Step
// 3 then lands exactly on the maximum and is allowed, while step 4 would go past it. The check has
// to find this without overflowing the sum itself, because signed overflow is undefined.
TEST(CheckScriptTest, KeepsTheVirtualClockInItsRange) {
  const bigtime_t half = std::numeric_limits<bigtime_t>::max() / 2;
  const std::vector<Step> steps = {
      {1, AdvanceClock{half}}, {2, AdvanceClock{half}}, {3, AdvanceClock{1}}, {4, AdvanceClock{2}}};
  EXPECT_EQ(CheckScript(steps),
            (std::vector<Diagnostic>{{4, "the virtual clock would run past its end"}}));
}

// A word and the number it stands for, or no value when ParseInteger must refuse it.
struct IntegerCase {
  std::string word;
  std::optional<int64> value;
};

void PrintTo(const IntegerCase& integer, std::ostream* os) {
  *os << script::Quote(integer.word);
}

class ParseIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, ReadsDecimalAndHexOverTheWholeRange) {
  std::string error;
  const std::optional<int64> value = ParseInteger(
      GetParam().word, std::numeric_limits<int64>::min(), std::numeric_limits<int64>::max(), error);
  EXPECT_EQ(value, GetParam().value) << GetParam().word;
  // A caller may test either the value or the error text: the text has to stay empty on success
  // and be filled on failure.
  EXPECT_EQ(error.empty(), value.has_value()) << GetParam().word;
}

// The sign has to be applied before the range is judged: -0x8000000000000000 is the lowest 64-bit
// value, while the same digits without the sign are one past the highest. Hex digits need the 0x
// prefix, so 1f is refused, and so is a leading plus sign. A sign or a prefix with no digits after
// it isn't a number.
INSTANTIATE_TEST_SUITE_P(
    Words, ParseIntegerTest,
    ::testing::Values(IntegerCase{"0", 0}, IntegerCase{"-0", 0}, IntegerCase{"0X1F", 31},
                      IntegerCase{"9223372036854775807", std::numeric_limits<int64>::max()},
                      IntegerCase{"-9223372036854775808", std::numeric_limits<int64>::min()},
                      IntegerCase{"0x7fffffffffffffff", std::numeric_limits<int64>::max()},
                      IntegerCase{"-0x8000000000000000", std::numeric_limits<int64>::min()},
                      IntegerCase{"0x8000000000000000", std::nullopt},
                      IntegerCase{"99999999999999999999", std::nullopt},
                      IntegerCase{"", std::nullopt}, IntegerCase{"-", std::nullopt},
                      IntegerCase{"--1", std::nullopt}, IntegerCase{"+1", std::nullopt},
                      IntegerCase{"0x", std::nullopt}, IntegerCase{"1f", std::nullopt}));

}  // namespace
}  // namespace script
