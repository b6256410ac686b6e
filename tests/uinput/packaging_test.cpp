// What packaging/ ships for delivery through uinput: the files the error messages point users to
// exist and do what they say, and the X11 snippet matches the device by the name it really has.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <errno.h>

#include <gtest/gtest.h>

#include "platform/uinput/VirtualPointer.h"

namespace {

const std::filesystem::path kPackaging = SCROLLWICK_PACKAGING_DIR;

// A file that cannot be opened reads as an empty string, so a missing file shows up in the tests
// below as text not found or as a rule count of 0.
std::string Read(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

TEST(UinputPackaging, EveryPackagingFileTheMessagesNameIsShipped) {
  // The last character must be a letter or digit, so the full stop of a sentence stays out of the
  // name: "packaging/a.rules." gives "a.rules".
  static const std::regex named(R"(packaging/([A-Za-z0-9_.-]+[A-Za-z0-9]))");
  for (const int error : {ENOENT, EACCES}) {
    const std::string message = platform::uinput::NodeAccessMessage("/dev/uinput", error);
    int found = 0;
    for (std::sregex_iterator it(message.begin(), message.end(), named), end; it != end; ++it) {
      EXPECT_TRUE(std::filesystem::is_regular_file(kPackaging / (*it)[1].str())) << (*it)[0];
      ++found;
    }
    // Without this count a message that names no file would pass, since the loop would have
    // nothing to check.
    EXPECT_GT(found, 0) << message;
  }
}

TEST(UinputPackaging, TheUdevRuleGivesTheSeatsUserTheUinputNodeOnly) {
  const std::string rule = Read(kPackaging / "71-scrollwick-uinput.rules");
  int rules = 0;
  std::istringstream lines(rule);
  for (std::string line; std::getline(lines, line);) {
    // What is neither blank nor a comment is compared as a whole line, so an extra match key or a
    // second rule fails the test.
    if (line.empty() || line[0] == '#') continue;
    ++rules;
    EXPECT_EQ(line, R"(KERNEL=="uinput", SUBSYSTEM=="misc", TAG+="uaccess", )"
                    R"(OPTIONS+="static_node=uinput")");
  }
  EXPECT_EQ(rules, 1);
  // The newline on both sides asks for a line holding the module name alone; a mention inside a
  // comment does not count.
  EXPECT_NE(Read(kPackaging / "scrollwick-uinput.conf").find("\nuinput\n"), std::string::npos);
}

TEST(UinputPackaging, TheX11SnippetTurnsAccelerationOffForTheVirtualPointerByItsName) {
  const std::string snippet = Read(kPackaging / "50-scrollwick-virtual-pointer.conf");
  // Built from the constant in the code, so renaming the device without changing the snippet fails
  // here.
  const std::string match =
      std::string("MatchProduct \"") + platform::uinput::kVirtualPointerName + "\"";
  EXPECT_NE(snippet.find(match), std::string::npos) << snippet;
  EXPECT_NE(snippet.find(R"(Option "AccelProfile" "flat")"), std::string::npos);
  EXPECT_NE(snippet.find(R"(Option "AccelerationProfile" "-1")"), std::string::npos);
  EXPECT_NE(snippet.find("Section \"InputClass\""), std::string::npos);
  EXPECT_NE(snippet.find("EndSection"), std::string::npos);
}

}  // namespace
