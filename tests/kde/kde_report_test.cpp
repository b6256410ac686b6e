// Reading the bridge script's reports, and the names its text is given: no KWin needed.
#include <gtest/gtest.h>

#include "BridgeScript.h"
#include "WindowReport.h"

namespace platform::kde {
namespace {

constexpr const char* kOneWindow =
    R"({"active":"{b}","windows":[{"id":"{b}","pid":77,"cls":"firefox","name":"Navigator",)"
    R"("caption":"Start Page","x":10.4,"y":-20,"w":640,"h":480,"minimized":false,)"
    R"("minimizable":true,"dock":false,"focus":3}]})";

TEST(WindowReport, ReadsEveryFieldOfAWindow) {
  const std::optional<WindowReport> report = ParseWindowReport(kOneWindow);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->active, "{b}");
  ASSERT_EQ(report->windows.size(), 1u);
  const KwinWindow& window = report->windows[0];
  EXPECT_EQ(window.id, "{b}");
  EXPECT_EQ(window.pid, 77);
  EXPECT_EQ(window.window_class, "firefox");
  EXPECT_EQ(window.instance, "Navigator");
  EXPECT_EQ(window.caption, "Start Page");
  EXPECT_EQ(window.content.x, 10);
  EXPECT_EQ(window.content.y, -20);
  EXPECT_EQ(window.content.width, 640);
  EXPECT_EQ(window.content.height, 480);
  EXPECT_FALSE(window.minimized);
  EXPECT_TRUE(window.minimizable);
  EXPECT_FALSE(window.dock);
  EXPECT_EQ(window.focus_serial, 3);
}

TEST(WindowReport, RefusesWhatIsNotAReport) {
  const char* const texts[] = {
      "",
      "[]",
      "{\"windows\":[]}",
      "{\"active\":1,\"windows\":[]}",
      "{\"active\":\"\",\"windows\":[{\"id\":\"a\"}]}",
      "{\"active\":\"\",\"windows\":[{\"id\":\"a\",\"pid\":\"77\",\"cls\":\"c\",\"name\":\"n\","
      "\"caption\":\"t\",\"x\":0,\"y\":0,\"w\":1,\"h\":1,\"minimized\":false,"
      "\"minimizable\":true,\"dock\":false,\"focus\":0}]}",
      "{\"active\":\"\",\"windows\":[",
  };
  for (const char* text : texts) EXPECT_FALSE(ParseWindowReport(text).has_value()) << text;
  EXPECT_TRUE(ParseWindowReport("{\"active\":\"\",\"windows\":[]}").has_value());
}

TEST(BridgeScript, CallsBackTheUniqueNameItIsGivenAndNothingElse) {
  struct Case {
    const char* name;
    bool unique;
  };
  const Case cases[] = {{":1.42", true},         {":1.2.3", true},   {":", false},
                        {"org.kde.KWin", false}, {":1.4\"x", false}, {"", false}};
  for (const Case& test : cases) EXPECT_EQ(IsUniqueBusName(test.name), test.unique) << test.name;
  const std::string script = BridgeScript(":1.42");
  EXPECT_NE(script.find("\":1.42\""), std::string::npos);
  EXPECT_NE(script.find(kBridgePath), std::string::npos);
  EXPECT_EQ(script.find('@'), std::string::npos);
}

}  // namespace
}  // namespace platform::kde
