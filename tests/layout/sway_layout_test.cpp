// sway's layout in use, over a fake of its IPC socket: the request it is asked, which keyboard
// counts, the description turned back into XKB names, and answers that are no answer.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeSway.h"
#include "platform/desktop/I3Ipc.h"
#include "platform/uinput/SwayLayout.h"

namespace {

using layout_testing::FakeSway;
using layout_testing::SwayKeyboard;
using platform::uinput::LayoutChoice;
using platform::uinput::LayoutNames;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr const char* kVirtualPointer = "scrollwick virtual pointer";

std::string List(const std::vector<std::string>& inputs) {
  std::string list = "[";
  for (const std::string& input : inputs) list += (list.size() > 1 ? "," : "") + input;
  return list + "]";
}

const std::string kPointerOnly =
    R"({"identifier":"2:10:TPPS/2_Mouse","name":"TPPS/2 Mouse","type":"pointer"})";

struct SwayCase {
  const char* name;
  std::vector<std::string> inputs;
  LayoutNames names;
  const char* identifier;
};

class SwayLayoutTest : public testing::TestWithParam<SwayCase> {};

TEST_P(SwayLayoutTest, TakesTheKeyboardsLayoutInUse) {
  const SwayCase& c = GetParam();
  FakeSway sway;
  sway.SetInputs(List(c.inputs));
  std::string why;
  const std::optional<LayoutChoice> choice =
      platform::uinput::SwayLayout(sway.Path())->Current(why);
  ASSERT_TRUE(choice.has_value()) << why;
  EXPECT_EQ(choice->names, c.names);
  EXPECT_THAT(choice->origin, HasSubstr(c.identifier));
  EXPECT_THAT(sway.Requests(), ElementsAre(platform::desktop::kI3IpcGetInputs));
}

INSTANTIATE_TEST_SUITE_P(
    Keyboards, SwayLayoutTest,
    testing::Values(SwayCase{"one_layout",
                             {kPointerOnly,
                              SwayKeyboard("1:1:AT_Keyboard", "AT Keyboard", {"French"}, 0)},
                             {"", "", "fr", "", ""},
                             "1:1:AT_Keyboard"},
                    SwayCase{"second_of_two",
                             {SwayKeyboard("1:1:AT_Keyboard", "AT Keyboard",
                                           {"English (US)", "English (Dvorak)"}, 1)},
                             {"", "", "us", "dvorak", ""},
                             "1:1:AT_Keyboard"},
                    SwayCase{"the_virtual_pointer_before_any_other",
                             {SwayKeyboard("1:1:AT_Keyboard", "AT Keyboard", {"German"}, 0),
                              SwayKeyboard("21335:1:scrollwick_virtual_pointer", kVirtualPointer,
                                           {"German", "French (AZERTY)"}, 1)},
                             {"", "", "fr", "azerty", ""},
                             "21335:1:scrollwick_virtual_pointer"}),
    [](const testing::TestParamInfo<SwayCase>& info) { return std::string(info.param.name); });

TEST(SwayLayout, EachQuestionIsAskedAgain) {
  FakeSway sway;
  const auto source = platform::uinput::SwayLayout(sway.Path());
  std::string why;
  sway.SetInputs(List({SwayKeyboard("1:1:kb", "kb", {"English (US)", "German"}, 0)}));
  EXPECT_EQ(source->Current(why)->names.layout, "us");
  sway.SetInputs(List({SwayKeyboard("1:1:kb", "kb", {"English (US)", "German"}, 1)}));
  EXPECT_EQ(source->Current(why)->names.layout, "de");
  EXPECT_EQ(sway.Requests().size(), 2u);
}

struct BadCase {
  const char* name;
  std::string inputs;  // the reply's payload
  std::string raw;     // or a whole reply of its own
  const char* why;
};

class SwayBadAnswerTest : public testing::TestWithParam<BadCase> {};

TEST_P(SwayBadAnswerTest, GivesNoLayoutAndSaysWhy) {
  const BadCase& c = GetParam();
  FakeSway sway;
  sway.SetInputs(c.inputs);
  sway.SetRawReply(c.raw);
  std::string why;
  EXPECT_FALSE(platform::uinput::SwayLayout(sway.Path())->Current(why).has_value());
  EXPECT_THAT(why, HasSubstr(c.why));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SwayBadAnswerTest,
    testing::Values(BadCase{"not_json", "{not json", "", "not a JSON array"},
                    BadCase{"no_keyboard", List({kPointerOnly}), "", "no keyboard with a layout"},
                    BadCase{"unknown_description",
                            List({SwayKeyboard("1:1:kb", "kb", {"Klingon (\x1b[31mred)"}, 0)}), "",
                            "\"Klingon (?[31mred)\" is not one xkb-data describes"},
                    BadCase{"another_magic", "", std::string("i3-ipX\x02\0\0\0d\0\0\0[]", 16),
                            "not an i3-ipc reply"},
                    BadCase{"another_type", "", std::string("i3-ipc\x02\0\0\0\x65\0\0\0[]", 16),
                            "not an i3-ipc reply"},
                    BadCase{"cut_short", "", std::string("i3-ipc\x40\0\0\0d\0\0\0[]", 16),
                            "cannot ask sway"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(SwayLayout, NoSocketIsSaid) {
  host_testing::TempDir dir;
  std::string why;
  EXPECT_FALSE(
      platform::uinput::SwayLayout((dir / "gone.sock").string())->Current(why).has_value());
  EXPECT_THAT(why, HasSubstr("cannot ask sway on"));
}

}  // namespace
