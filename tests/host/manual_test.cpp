// The manuals against the programs: every option and command that input_server's help names is in
// input_server(1), and every example of every manual (its literal blocks) reads, rendered, as it is
// to be typed.
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_table.h"
#include "child_process.h"
#include "host_test_support.h"

namespace host_testing {
namespace {

const std::filesystem::path kManualSources = MANUAL_SOURCE_DIR;
const std::filesystem::path kManualPages = MANUAL_PAGE_DIR;

// The options a help text names: "--word", and the short flags -v and -q.
std::set<std::string> OptionsNamed(const std::string& help) {
  static const std::regex option(R"((?:^|[\s,\[(])(--[a-z][a-z-]*[a-z]|-[vq])\b)");
  std::set<std::string> options;
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert((*it)[1]);
  }
  return options;
}

TEST(ManualTest, EveryOptionAndCommandOfTheHelpIsInTheManual) {
  const std::string manual = ReadFile(kManualSources / "input_server.1.scd");
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {}, {"run"}, {"replay"}, {"live"}, {"devices"}, {"check"}}) {
    std::vector<std::string> arguments = {kHostPath};
    arguments.insert(arguments.end(), command.begin(), command.end());
    arguments.push_back("--help");
    const ChildResult help = RunChild(arguments);
    ASSERT_EQ(help.exit_status, 0) << help.err;
    if (!command.empty()) {
      EXPECT_NE(manual.find("*" + command[0] + "*"), std::string::npos)
          << "the command " << command[0] << " is not in the manual";
    }
    for (const std::string& option : OptionsNamed(help.out)) {
      EXPECT_NE(manual.find("*" + option + "*"), std::string::npos)
          << (command.empty() ? "input_server" : command[0]) << " --help names " << option
          << ", which the manual does not";
    }
  }
}

// The manual's list of each choice is the backend table's: a new backend's row shows there.
template <typename Row>
std::string Choices(const std::vector<Row>& rows, bool with_auto) {
  std::string choices;
  for (const Row& row : rows) choices += (choices.empty() ? "" : "|") + std::string(row.name);
  return with_auto ? choices + "|auto" : choices;
}

TEST(ManualTest, EachChoiceListsTheBackendsOfItsTable) {
  const std::string manual = ReadFile(kManualSources / "input_server.1.scd");
  for (const std::string& entry :
       {"*--usb* " + Choices(BusRows(), false), "*--desktop* " + Choices(DesktopRows(), true),
        "*--deliver* " + Choices(SinkRows(), true)}) {
    EXPECT_NE(manual.find("\n" + entry + "\n"), std::string::npos) << entry;
  }
}

// The lines of the page's literal blocks, as the reader is to type them: scdoc passes a backslash
// to roff, so the source doubles it.
std::vector<std::string> ExampleLines(const std::string& source) {
  std::vector<std::string> lines;
  bool in_block = false;
  for (std::string line : Lines(source)) {
    if (line.starts_with("```")) {
      in_block = !in_block;
      continue;
    }
    if (!in_block || line.empty()) continue;
    for (size_t at = 0; (at = line.find("\\\\", at)) != std::string::npos; ++at) {
      line.erase(at, 1);
    }
    lines.push_back(line);
  }
  return lines;
}

class ManualExamplesTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ManualExamplesTest, RenderAsTyped) {
  const std::string page = GetParam();
  const std::vector<std::string> examples =
      ExampleLines(ReadFile(kManualSources / (page + ".scd")));
  ASSERT_FALSE(examples.empty()) << page << " has no examples";
  const ChildResult rendered =
      RunChild({"/bin/sh", "-c", "gzip -dc \"$1\" | groff -man -Tutf8 -P-cbou 2>&1", "sh",
                (kManualPages / (page + ".gz")).string()});
  ASSERT_EQ(rendered.exit_status, 0) << rendered.err;
  for (const std::string& example : examples) {
    EXPECT_NE(rendered.out.find(example), std::string::npos)
        << page << " renders \"" << example << "\" otherwise:\n"
        << rendered.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualExamplesTest,
                         ::testing::Values("input_server.1", "scrollwick-settings.5",
                                           "scrollwick-settings.1", "clr.1", "spctrl.1"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '.' || c == '-' || c == '_') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace host_testing
