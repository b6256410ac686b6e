// The udev rules that let a user run live mode without root: the USB one must open the devices of
// every vendor whose mice the add-on reads, and only the USB device nodes; the input one the event
// nodes of mice, and never a keyboard's. The user unit runs live mode with the graphical session.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_support.h"
#include "udev_rules.h"

namespace host_testing {
namespace {

using ::testing::IsSupersetOf;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

const std::filesystem::path kRule = kPackagingDir / "70-scrollwick.rules";

// The vendors the rule tags for the seat's user, as udev spells them.
std::vector<std::string> TaggedVendors(const std::string& rules) {
  static const std::regex tagged(R"re(^ATTR\{idVendor\}=="([0-9a-f]{4})", TAG\+="uaccess"$)re");
  std::vector<std::string> vendors;
  for (const std::string& line : Lines(rules)) {
    std::smatch match;
    if (std::regex_match(line, match, tagged)) vendors.push_back(match[1]);
  }
  return vendors;
}

TEST(UdevRuleTest, TagsTheUsbDeviceNodesOfTheThreeVendors) {
  const std::string rules = ReadFile(kRule);
  EXPECT_THAT(TaggedVendors(rules), UnorderedElementsAre("045e", "046d", "0461")) << rules;
  // Interfaces and other subsystems are passed over before any tag.
  EXPECT_NE(rules.find(R"(SUBSYSTEM!="usb", GOTO="scrollwick_end")"), std::string::npos);
  EXPECT_NE(rules.find(R"(ENV{DEVTYPE}!="usb_device", GOTO="scrollwick_end")"), std::string::npos);
  EXPECT_NE(rules.find("\nLABEL=\"scrollwick_end\""), std::string::npos);
}

TEST(UdevRuleTest, EveryVendorItOpensIsOneWhoseMiceTheAddOnReads) {
  std::string script = "load\nstart\n";
  for (const std::string& vendor : TaggedVendors(ReadFile(kRule))) {
    script += "plug m" + vendor + " vendor=0x" + vendor + "\n";
  }
  const ChildResult result = RunChild({kHostPath, "-"}, script);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_THAT(LinesStartingWith(result.out, "thread    start"), SizeIs(3)) << result.out;
}

TEST(UdevRuleTest, GivesTheSeatTheEventNodesOfMiceAndOfNoKeyboard) {
  const std::string rules = ReadFile(kPackagingDir / "71-scrollwick-input.rules");
  const std::vector<std::string> lines = Lines(rules);
  auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  const auto tag = at(R"(ENV{ID_INPUT_MOUSE}=="1", TAG+="uaccess")");
  ASSERT_LT(tag, static_cast<long>(lines.size())) << rules;
  // Every other device is passed over before the tag, keyboards above all.
  for (const char* guard : {R"(SUBSYSTEM!="input", GOTO="scrollwick_input_end")",
                            R"(KERNEL!="event[0-9]*", GOTO="scrollwick_input_end")",
                            R"(ENV{ID_INPUT_KEYBOARD}=="1", GOTO="scrollwick_input_end")"}) {
    EXPECT_LT(at(guard), tag) << guard;
  }
  EXPECT_GT(at(R"(LABEL="scrollwick_input_end")"), tag);
  long tags = 0;
  for (const std::string& line : lines) tags += line.find("TAG+=") != std::string::npos;
  EXPECT_EQ(tags, 1) << rules;
  // It runs after udev has said what a device is, and before the seat turns tags into access.
  EXPECT_LT(std::string("60-input-id.rules"), "71-scrollwick-input.rules");
  EXPECT_LT(std::string("71-scrollwick-input.rules"), "73-seat-late.rules");
}

// Which devices each rule file gives the seat's user, by the properties udev knows them by.
struct RuleCase {
  const char* name;
  const char* file;
  UdevDevice device;
  bool tagged;
};

class UdevGrantTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(UdevGrantTest, GivesTheSeatOnlyWhatItNeeds) {
  const UdevOutcome outcome =
      ApplyUdevRules(ReadFile(kPackagingDir / GetParam().file), GetParam().device);
  EXPECT_EQ(outcome.tags.count("uaccess"), GetParam().tagged ? 1u : 0u);
}

UdevDevice UsbDevice(const char* vendor, const char* interfaces) {
  return {{"ACTION", "add"},
          {"SUBSYSTEM", "usb"},
          {"ENV{DEVTYPE}", "usb_device"},
          {"ATTR{idVendor}", vendor},
          {"ENV{ID_USB_INTERFACES}", interfaces}};
}

UdevDevice InputNode(const char* kernel, bool mouse, bool keyboard) {
  UdevDevice node = {{"ACTION", "add"}, {"SUBSYSTEM", "input"}, {"KERNEL", kernel}};
  if (mouse) node["ENV{ID_INPUT_MOUSE}"] = "1";
  if (keyboard) node["ENV{ID_INPUT_KEYBOARD}"] = "1";
  return node;
}

UdevDevice Removed(UdevDevice device) {
  device["ACTION"] = "remove";
  return device;
}

UdevDevice Interface(UdevDevice device) {
  device["ENV{DEVTYPE}"] = "usb_interface";
  return device;
}

constexpr const char* kUsb = "70-scrollwick.rules";
constexpr const char* kInput = "71-scrollwick-input.rules";
constexpr const char* kUinput = "71-scrollwick-uinput.rules";

INSTANTIATE_TEST_SUITE_P(
    Devices, UdevGrantTest,
    ::testing::Values(
        RuleCase{"MicrosoftWheelMouse", kUsb, UsbDevice("045e", ":030102:"), true},
        RuleCase{"LogitechMouseWithAVendorInterface", kUsb, UsbDevice("046d", ":030102:030000:"),
                 true},
        RuleCase{"PrimaxMouse", kUsb, UsbDevice("0461", ":030102:"), true},
        RuleCase{"LogitechKeyboard", kUsb, UsbDevice("046d", ":030101:"), false},
        RuleCase{"ReceiverWithAKeyboard", kUsb, UsbDevice("046d", ":030101:030102:030000:"), false},
        RuleCase{"Webcam", kUsb, UsbDevice("046d", ":0e0100:0e0200:010100:010200:"), false},
        RuleCase{"HeadsetWithHidControls", kUsb, UsbDevice("045e", ":010100:010200:030000:"),
                 false},
        RuleCase{"OtherVendorsMouse", kUsb, UsbDevice("1532", ":030102:"), false},
        RuleCase{"AMouseInterfaceNode", kUsb, Interface(UsbDevice("045e", ":030102:")), false},
        RuleCase{"AMouseGoing", kUsb, Removed(UsbDevice("045e", ":030102:")), false},
        RuleCase{"MouseEventNode", kInput, InputNode("event5", true, false), true},
        RuleCase{"KeyboardAndMouseEventNode", kInput, InputNode("event6", true, true), false},
        RuleCase{"KeyboardEventNode", kInput, InputNode("event7", false, true), false},
        RuleCase{"LegacyMouseNode", kInput, InputNode("mouse0", true, false), false},
        RuleCase{"Uinput", kUinput, {{"SUBSYSTEM", "misc"}, {"KERNEL", "uinput"}}, true},
        RuleCase{"OtherMiscNode", kUinput, {{"SUBSYSTEM", "misc"}, {"KERNEL", "fuse"}}, false}),
    [](const auto& info) { return info.param.name; });

// The user unit's settings, the comments left out, as "Key=value" lines.
std::vector<std::string> UnitSettings() {
  std::vector<std::string> settings;
  for (const std::string& line : Lines(ReadFile(kPackagingDir / "scrollwick-live.service.in"))) {
    if (line.find('=') != std::string::npos && !line.starts_with('#')) settings.push_back(line);
  }
  return settings;
}

TEST(UserUnitTest, RunsLiveModeWithoutATraceForAsLongAsTheGraphicalSessionRuns) {
  EXPECT_THAT(UnitSettings(),
              IsSupersetOf({"ExecStart=@bindir@/input_server live --trace none", "Type=notify",
                            "ExecReload=/bin/kill -HUP $MAINPID", "Restart=on-failure",
                            "PartOf=graphical-session.target", "After=graphical-session.target",
                            "WantedBy=graphical-session.target", "NoNewPrivileges=no"}));
}

struct Breaking {
  const char* key;
  const char* breaks;
};

void PrintTo(const Breaking& b, std::ostream* os) {
  *os << b.key;
}

class UserUnitSettingTest : public ::testing::TestWithParam<Breaking> {};

// The display comes from the session, and no restriction that the buttons' programs would inherit
// is set (in a user unit each of these also sets NoNewPrivileges=yes).
TEST_P(UserUnitSettingTest, IsNotSetSinceItWouldBreakTheButtons) {
  for (const std::string& setting : UnitSettings()) {
    EXPECT_FALSE(setting.starts_with(std::string(GetParam().key) + "="))
        << setting << " " << GetParam().breaks;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, UserUnitSettingTest,
    ::testing::Values(Breaking{"Environment", "fixes a display the session should give"},
                      Breaking{"RestrictRealtime", "keeps the readers from real time"},
                      Breaking{"MemoryDenyWriteExecute", "breaks launched JIT programs"},
                      Breaking{"SystemCallArchitectures", "kills launched 32-bit programs"},
                      Breaking{"SystemCallFilter", "filters the user's programs"},
                      Breaking{"LockPersonality", "breaks setuid programs (no new privileges)"},
                      Breaking{"RestrictSUIDSGID", "breaks setuid programs (no new privileges)"},
                      Breaking{"PrivateUsers", "maps no root: setuid programs fail"},
                      Breaking{"PrivateDevices", "hides the mice and /dev/uinput"},
                      Breaking{"PrivateTmp", "hides the X server's socket"}),
    [](const auto& info) { return std::string(info.param.key); });

}  // namespace
}  // namespace host_testing
