// The udev rule that lets a user run live mode without root: it must open the devices of every
// vendor whose mice the add-on reads, and only the USB device nodes.
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_support.h"

namespace host_testing {
namespace {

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

}  // namespace
}  // namespace host_testing
