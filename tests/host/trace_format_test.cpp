/*
 * Checks the exact lines that the text and JSON trace formats write for events and effects. Each
 * table row renders one event or effect through whichever format it is given, and two
 * parameterized tests run every row, one per format, the JSON one also parsing what it gets.
 * Separate tests cover what a fixed line shows badly: every non-zero byte value in a string,
 * floats that JSON cannot hold, floats read back from their text, and the names of statuses and
 * device types.
 */
#include "trace/trace_format.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/InputServerDevice.h"

namespace trace {
namespace {

using nlohmann::json;

BMessage EveryFieldType() {
  BMessage message(B_MOUSE_DOWN);
  message.AddInt64("when", 1234567);
  message.AddInt32("buttons", 1);
  message.AddInt8("byte", -23);
  message.AddFloat("be:wheel_delta_y", -2.0f);
  message.AddString("bytes", "caf\xe9\n\"");
  message.AddBool("flag", true);
  message.AddRect("frame", BRect(0, 0, -1, -1));
  return message;
}

// One specifier without an index and one with, because they are written differently: text gives
// "Title,Window[2]", and JSON leaves the "index" key out for Title.
BMessage ScriptingQuery() {
  BMessage message('PGET');
  message.AddSpecifier("Title");
  message.AddSpecifier("Window", 2);
  return message;
}

// Each effect, as both formats write it.
struct Rendering {
  const char* name;
  // Takes the format as a parameter, so the same row serves both tests and the two expected
  // outputs describe the same effect.
  std::string (*render)(const TraceFormat&);
  std::string text;
  std::string json;
};

void PrintTo(const Rendering& rendering, std::ostream* os) {
  *os << rendering.name;
}

// In the text form the kind is padded to ten columns, so what follows it lines up from row to row.
// None of the expected strings ends in a newline, not even those of several lines.
const Rendering kRenderings[] = {
    {"register",
     [](const TraceFormat& f) {
       const std::vector<platform::RegisteredDevice> devices{
           {"USB IntelliMouse", B_POINTING_DEVICE, nullptr}};
       return f.Line(platform::effect::Registration{devices});
     },
     R"(register  "USB IntelliMouse" pointing)",
     R"({"kind":"register","name":"USB IntelliMouse","type":"pointing","has_cookie":false})"},
    {"register_two",
     [](const TraceFormat& f) {
       // Only the address is used, as a cookie that is not null. JSON reports it as has_cookie
       // true, while the text line does not mention cookies. Two devices in one registration make
       // two lines with a newline between them.
       int cookie = 0;
       const std::vector<platform::RegisteredDevice> devices{{"a", B_KEYBOARD_DEVICE, nullptr},
                                                             {"b", B_POINTING_DEVICE, &cookie}};
       return f.Line(platform::effect::Registration{devices});
     },
     "register  \"a\" keyboard\nregister  \"b\" pointing",
     R"({"kind":"register","name":"a","type":"keyboard","has_cookie":false})"
     "\n"
     R"({"kind":"register","name":"b","type":"pointing","has_cookie":true})"},
    {"event", [](const TraceFormat& f) { return f.Event(EveryFieldType()); },
     R"(event     _MDN when=1234567 buttons=1 byte=-23 be:wheel_delta_y=-2.0 bytes="caf\xE9\n\"" )"
     R"(flag=true frame=(0.0,0.0,-1.0,-1.0))",
     R"({"kind":"event","what":"_MDN","fields":[{"name":"when","type":"int64","value":1234567},)"
     R"({"name":"buttons","type":"int32","value":1},{"name":"byte","type":"int8","value":-23},)"
     R"({"name":"be:wheel_delta_y","type":"float","value":-2.0},)"
     R"({"name":"bytes","type":"string","value":"caf\u00e9\n\""},)"
     R"({"name":"flag","type":"bool","value":true},)"
     R"({"name":"frame","type":"rect","value":[0.0,0.0,-1.0,-1.0]}]})"},
    {"event_without_fields", [](const TraceFormat& f) { return f.Event(BMessage(B_PASTE)); },
     "event     PSTE", R"({"kind":"event","what":"PSTE","fields":[]})"},
    {"log",
     [](const TraceFormat& f) {
       return f.Line(platform::effect::FileWrite{"/boot/home/intelli.log", "Wheel: -1"});
     },
     R"(log       /boot/home/intelli.log "Wheel: -1")",
     R"({"kind":"log","path":"/boot/home/intelli.log","text":"Wheel: -1"})"},
    {"configuration",
     [](const TraceFormat& f) {
       return f.Line(platform::effect::UsbConfiguration{"m1", 0, B_ERROR});
     },
     "usb       m1 configuration index=0 B_ERROR",
     R"({"kind":"usb","device":"m1","operation":"configuration","index":0,"result":"B_ERROR"})"},
    {"control",
     [](const TraceFormat& f) {
       // Text writes the request type and the request in hex and JSON writes them as decimal
       // numbers: 0x21 is 33 and 0x0b is 11.
       return f.Line(platform::effect::UsbControl{"m1", {0x21, 0x0b, 1, 0, 0}, B_OK});
     },
     "usb       m1 control type=0x21 request=0x0b value=1 index=0 length=0 ok",
     R"({"kind":"usb","device":"m1","operation":"control","request_type":33,"request":11,)"
     R"("value":1,"index":0,"length":0,"result":"ok"})"},
    {"thread_start",
     [](const TraceFormat& f) {
       return f.Line(platform::effect::ThreadStart{3, "USB intelliMouse #1", 104});
     },
     R"(thread    start "USB intelliMouse #1" id=3 priority=104)",
     R"({"kind":"thread","event":"start","id":3,"name":"USB intelliMouse #1","priority":104})"},
    {"thread_end",
     [](const TraceFormat& f) {
       return f.Line(platform::effect::ThreadEnd{3, "USB intelliMouse #1"});
     },
     R"(thread    end "USB intelliMouse #1" id=3)",
     R"({"kind":"thread","event":"end","id":3,"name":"USB intelliMouse #1"})"},
    {"system",
     [](const TraceFormat& f) {
       return f.Line(platform::effect::ShellCommand{"ls | wc -l > \"out\""});
     },
     R"(system    "ls | wc -l > \"out\"")",
     R"({"kind":"system","command":"ls | wc -l > \"out\""})"},
    {"launch",
     [](const TraceFormat& f) {
       return f.Line(platform::effect::Launch{"/boot/home/a file", B_ENTRY_NOT_FOUND});
     },
     R"(launch    "/boot/home/a file" B_ENTRY_NOT_FOUND)",
     R"({"kind":"launch","path":"/boot/home/a file","result":"B_ENTRY_NOT_FOUND"})"},
    {"workspace",
     [](const TraceFormat& f) { return f.Line(platform::effect::WorkspaceActivation{-1}); },
     "workspace -1", R"({"kind":"workspace","index":-1})"},
    {"minimize",
     [](const TraceFormat& f) {
       return f.Line(platform::effect::Minimize{BRect(0, 0, 0, 0), 7, false});
     },
     "minimize  team=7 frame=(0.0,0.0,0.0,0.0) zoom=false",
     R"({"kind":"minimize","team":7,"frame":[0.0,0.0,0.0,0.0],"zoom":false})"},
    {"message",
     [](const TraceFormat& f) {
       const BMessage query = ScriptingQuery();
       // This message has specifiers but no fields. The text line says nothing about fields, while
       // JSON still writes an empty array.
       return f.Line(platform::effect::MessageSend{"application/x-vnd.Be-NPOS", query});
     },
     "message   application/x-vnd.Be-NPOS PGET specifiers=Title,Window[2]",
     R"({"kind":"message","target":"application/x-vnd.Be-NPOS","what":"PGET",)"
     R"("specifiers":[{"property":"Title"},{"property":"Window","index":2}],"fields":[]})"},
};

class RenderingTest : public ::testing::TestWithParam<Rendering> {};

TEST_P(RenderingTest, TextLine) {
  // The format is a temporary that lives until the end of the full expression, so it outlasts the
  // call that renders with it.
  EXPECT_EQ(GetParam().render(*MakeTextFormat()), GetParam().text);
}

// Compares the exact string first, then parses it, so an expected string that is itself not valid
// JSON cannot pass unnoticed.
TEST_P(RenderingTest, JsonLineIsOneObjectWithItsKind) {
  const std::string lines = GetParam().render(*MakeJsonFormat());
  EXPECT_EQ(lines, GetParam().json);
  std::istringstream each(lines);
  // Parses line by line, because a registration of two devices gives two objects, which together
  // are not one JSON document. Malformed input makes parse throw, which fails the test.
  for (std::string line; std::getline(each, line);) {
    const json parsed = json::parse(line);
    ASSERT_TRUE(parsed.is_object());
    EXPECT_TRUE(parsed.at("kind").is_string());
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RenderingTest, ::testing::ValuesIn(kRenderings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonFormatTest, WritesEachHighByteAsTheCodePointOfTheSameValue) {
  std::string every_byte;
  // Byte 0 is left out, so the command holds the 255 values from 1 to 255.
  for (int byte = 1; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  const std::string line = MakeJsonFormat()->Line(platform::effect::ShellCommand{every_byte});
  // The cast matters where char is signed: a high byte would be negative there and pass the
  // comparison.
  for (const char c : line) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "not ASCII";

  // Decoded, each character is the code point of the byte it came from.
  const std::string decoded = json::parse(line).at("command").get<std::string>();
  std::string expected_utf8;
  for (int code = 1; code < 256; ++code) {
    if (code < 0x80) {
      expected_utf8 += static_cast<char>(code);
    } else {
      // Codes from 0x80 to 0xFF take two bytes in UTF-8. For 0xE9 the shift gives 3 and so 0xC3,
      // and the low six bits give 0x29 and so 0xA9.
      expected_utf8 += static_cast<char>(0xC0 | (code >> 6));
      expected_utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  EXPECT_EQ(decoded, expected_utf8);
}

// JSON has no notation for NaN or infinity, so a null keeps the line parseable and the field in
// its place. The tiny value is finite and must come through as a number, not rounded to zero.
TEST(JsonFormatTest, WritesFloatsThatJsonCannotHoldAsNull) {
  BMessage message(B_MOUSE_WHEEL_CHANGED);
  message.AddFloat("nan", std::numeric_limits<float>::quiet_NaN());
  message.AddFloat("inf", std::numeric_limits<float>::infinity());
  message.AddFloat("tiny", 1e-30f);
  const json parsed = json::parse(MakeJsonFormat()->Event(message));
  EXPECT_TRUE(parsed["fields"][0]["value"].is_null());
  EXPECT_TRUE(parsed["fields"][1]["value"].is_null());
  EXPECT_FLOAT_EQ(parsed["fields"][2]["value"].get<float>(), 1e-30f);
}

// The values include very small and very large ones and 0.1, which binary cannot hold exactly, so
// text with too few digits reads back as another float. The comparison is exact on purpose.
TEST(TraceValuesTest, FloatTextReadsBackAsTheSameFloat) {
  for (const float value : {0.0f, -2.0f, 0.1f, 1e-30f, 3.4e38f, -123.456f}) {
    const std::string text = FloatText(value);
    EXPECT_EQ(std::stof(text), value) << text;
    // The text must also look like a float: -2 is written "-2.0", so it cannot be mistaken for an
    // integer field.
    EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text;
  }
  // NaN is unequal even to itself, so the read-back check above cannot cover it and the text is
  // compared instead.
  EXPECT_EQ(FloatText(std::numeric_limits<float>::quiet_NaN()), "nan");
  EXPECT_EQ(FloatText(-std::numeric_limits<float>::infinity()), "-inf");
}

TEST(TraceValuesTest, NamesStatusesAndDeviceTypes) {
  EXPECT_EQ(StatusName(B_OK), "ok");
  EXPECT_EQ(StatusName(B_DEV_NOT_READY), "B_DEV_NOT_READY");
  // A status without a name falls back to its number, so it is still readable in the trace.
  EXPECT_EQ(StatusName(-77), "-77");
  // A failed launch is traced by its name, as every status of the platform is.
  EXPECT_EQ(StatusName(B_LAUNCH_FAILED), "B_LAUNCH_FAILED");
  for (status_t status :
       {B_ERROR,       B_NO_MEMORY,     B_IO_ERROR,        B_PERMISSION_DENIED, B_BAD_INDEX,
        B_BAD_TYPE,    B_BAD_VALUE,     B_NAME_NOT_FOUND,  B_TIMED_OUT,         B_CANCELED,
        B_NO_INIT,     B_BUSY,          B_NOT_ALLOWED,     B_BAD_THREAD_ID,     B_BAD_TEAM_ID,
        B_BAD_PORT_ID, B_LAUNCH_FAILED, B_ENTRY_NOT_FOUND, B_LINK_LIMIT,        B_DEV_NOT_READY}) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. A status missing from the name table would come out as a number and fail here. B_OK is
    // not in the list because its name is "ok".
    EXPECT_EQ(StatusName(status).rfind("B_", 0), 0u) << status;
  }
  EXPECT_EQ(DeviceTypeName(B_KEYBOARD_DEVICE), "keyboard");
  // A device type outside the named ones is written as its number, as an unnamed status is.
  EXPECT_EQ(DeviceTypeName(static_cast<input_device_type>(9)), "9");
}

}  // namespace
}  // namespace trace
