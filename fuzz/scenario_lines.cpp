/*
 * Makes random script lines for fuzzing and mends scripts that mutation has broken. GenerateLines
 * rolls one command and fills its arguments from small tables, where a repeated entry is drawn
 * more often. GenerateSettings builds the file content that some of those lines carry in quotes.
 * RepairScript works on a whole script: it has script::CompileScript check the text, drops the
 * lines named in the errors and tries again. Each draw advances the generator the caller passes
 * in, so adding, removing or reordering draws changes what a given seed yields.
 */
#include "scenario_lines.h"

#include <algorithm>
#include <array>
#include <set>

#include <fmt/format.h>

#include "script/lexer.h"
#include "script/parser.h"

namespace fuzzing {
namespace {

using script::Quote;

// N must not be zero: N - 1 would wrap to the largest size_t and the index would run off the
// array.
template <typename T, size_t N>
const T& Pick(std::mt19937& random, const std::array<T, N>& choices) {
  return choices[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
}

int Between(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

bool OneIn(std::mt19937& random, int n) {
  return Between(random, 1, n) == 1;
}

constexpr std::array<std::string_view, 5> kDeviceIds = {"m1", "m2", "m3", "mouse.4", "kbd:5"};
// Repeats act as weights: the plain settings path fills three of the six slots and a fourth
// reaches it through "..", so two thirds of the draws name that file.
constexpr std::array<std::string_view, 6> kPaths = {
    "/boot/home/config/settings/intelliMouse",         "/boot/home/config/settings/intelliMouse",
    "/boot/home/config/settings/intelliMouse",         "/boot/home/Desktop/notes",
    "/boot/home/../home/config/settings/intelliMouse", "/boot/home/intelli.log"};
constexpr std::array<std::string_view, 4> kSignatures = {
    "application/x-vnd.Be-NPOS", "application/x-vnd.Be-TSKB", "application/x-vnd.fuzz-editor", ""};
constexpr std::array<std::string_view, 4> kWindowNames = {"NetPositive", "Home page", "",
                                                          "caf\xE9 \"menu\""};
constexpr std::array<std::string_view, 9> kTexts = {"Kind regards",
                                                    "echo hi | wc -c",
                                                    "/boot/home/Desktop/notes",
                                                    "caf\xE9",
                                                    "",
                                                    "a\tb\x01\x7f",
                                                    "/boot/home/config/bin/clr",
                                                    "-x --y",
                                                    "$(true) `x` ; \\"};
// Every action code, and codes of no action.
constexpr std::array<int, 43> kCodes = {0,  1,  2,  4,  5,  6,  8,  9,  11, 12, 13, 15, 16, 18, 19,
                                        21, 22, 23, 24, 25, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37,
                                        38, 39, 40, 41, 43, 3,  7,  14, 44, -1, 99, 8,  13};
constexpr std::array<std::string_view, 10> kPlugOptions = {
    "vendor=0x046D", "vendor=0x0461",  "vendor=0x1234", "init=fail", "config=none",
    "config=fail",   "interface=none", "endpoint=none", "type=bulk", "dir=out"};
constexpr std::array<std::string_view, 9> kPreferenceValues = {
    "0", "1", "-1", "4096", "8192", "65536", "500000", "-2147483648", "2147483647"};

std::string DeviceId(std::mt19937& random) {
  return std::string(Pick(random, kDeviceIds));
}

int Team(std::mt19937& random) {
  return Between(random, 1, 4);
}

std::string Duration(std::mt19937& random) {
  constexpr std::array<std::string_view, 3> kUnits = {"us", "ms", "s"};
  return fmt::format("{}{}", Between(random, 0, 1000), Pick(random, kUnits));
}

std::string Frame(int left, int top, int right, int bottom) {
  return fmt::format("{} {} {} {}", left, top, right, bottom);
}

// Options are drawn while a one-in-three roll holds, so two times in three none comes from the
// table. A draw whose key is already on the line is dropped: after vendor=0x046D, vendor=0x1234
// adds nothing, while init=fail still goes in.
std::string Plug(std::mt19937& random) {
  std::string line = "plug " + DeviceId(random);
  std::set<std::string_view> keys;
  while (OneIn(random, 3)) {
    const std::string_view option = Pick(random, kPlugOptions);
    if (keys.insert(option.substr(0, option.find('='))).second) line += fmt::format(" {}", option);
  }
  if (OneIn(random, 8)) line += fmt::format(" packet={}", Between(random, 0, 9));
  if (OneIn(random, 8)) line += " control=fail";
  return line;
}

std::string Report(std::mt19937& random) {
  // Mostly whole reports: a short one costs the reader a pause.
  const int count = OneIn(random, 10) ? Between(random, 1, 3) : 4;
  std::string line = "report " + DeviceId(random);
  for (int i = 0; i < count; ++i) {
    const int byte = OneIn(random, 2) ? Between(random, 0, 0x1F) : Between(random, 0, 0xFF);
    // Both spellings of a byte are used: 10 comes out as 0xa one time in four, otherwise as 0a.
    line += OneIn(random, 4) ? fmt::format(" 0x{:x}", byte) : fmt::format(" {:02x}", byte);
  }
  return line;
}

// One roll of team, name and outer frame serves all the lines, which ties the scripting window to
// the desktop one. One time in five its name gains a "?", so the two differ by name.
std::vector<std::string> BrowserWindows(std::mt19937& random) {
  const int team = Team(random);
  const std::string name(Pick(random, kWindowNames));
  const int left = Between(random, -20, 100), top = Between(random, -20, 100);
  const int right = left + Between(random, 0, 300), bottom = top + Between(random, 0, 300);
  // The scripting frame sits inside the server's border and title tab; a nudge makes it miss.
  const int nudge = OneIn(random, 4) ? 1 : 0;
  constexpr std::array<std::string_view, 4> kAnswers = {"", "", " noresult", " noreply"};
  // An outer frame of 10 20 110 120 gives the scripting frame 15 44 105 115; a nudge makes its
  // left edge 16 and leaves the rest.
  return {fmt::format("app {} {}", team, Quote("application/x-vnd.Be-NPOS")),
          fmt::format("window {} {} {}", team, Quote(name), Frame(left, top, right, bottom)),
          fmt::format("script-window {} {} {}{}", team, Quote(OneIn(random, 5) ? name + "?" : name),
                      Frame(left + 5 + nudge, top + 24, right - 5, bottom - 5),
                      Pick(random, kAnswers))};
}

}  // namespace

std::string GenerateSettings(std::mt19937& random) {
  std::string content;
  const int entries = OneIn(random, 6) ? Between(random, 0, 7) : 5;
  for (int i = 0; i < entries; ++i) {
    const int code = Pick(random, kCodes);
    content += std::to_string(code);
    // These three codes are followed by a text. One time in three the separator is two line feeds,
    // which put an empty line between code and text.
    if (code == 8 || code == 9 || code == 13) {
      content += OneIn(random, 3) ? "\n\n" : " ";
      content += Pick(random, kTexts);
    }
    content += OneIn(random, 6) ? " " : "\n";
  }
  if (OneIn(random, 8)) content += std::string(Between(random, 1, 3100), 'x');
  return content;
}

// Each number from 0 to 24 is equally likely, so a command with two labels comes up twice as often
// as one with a single label. The default takes 20 to 24, which makes one call in five a report.
std::vector<std::string> GenerateLines(std::mt19937& random) {
  switch (Between(random, 0, 24)) {
    case 0:
    case 1: {
      constexpr std::array<std::string_view, 3> kNames = {"click_speed", "mouse_speed",
                                                          "mouse_accel"};
      return {fmt::format("pref {} {}", Pick(random, kNames),
                          OneIn(random, 4) ? "fail" : Pick(random, kPreferenceValues))};
    }
    case 2:
      return {fmt::format("modifiers 0x{:x}", Between(random, 0, 0xFF))};
    case 3:
      return {"advance " + Duration(random)};
    case 4:
    case 5:
      // The content can hold line feeds, so it has to go through Quote to stay one argument of a
      // single script line.
      return {fmt::format("file {} {}", Pick(random, kPaths), Quote(GenerateSettings(random)))};
    case 6:
      return {fmt::format("remove {}", Pick(random, kPaths))};
    case 7: {
      // The index is drawn below the count just drawn: a count of 1 allows only index 0.
      const int count = Between(random, 1, 32);
      return {fmt::format("workspaces {} {}", count, Between(random, 0, count - 1))};
    }
    case 8:
      return {fmt::format("app {} {}", Team(random), Quote(Pick(random, kSignatures)))};
    case 9:
      return {fmt::format("quit {}", Team(random))};
    case 10:
      return {OneIn(random, 3) ? "active none" : fmt::format("active {}", Team(random))};
    case 11:
      return BrowserWindows(random);
    case 12: {
      constexpr std::array<std::string_view, 5> kCalls = {"load", "start", "stop", "shutdown",
                                                          "unload"};
      return {std::string(Pick(random, kCalls))};
    }
    case 13:
      return {fmt::format("control {}", OneIn(random, 4) ? Between(random, 0, 12) : 9)};
    case 14:
    case 15:
      return {Plug(random)};
    case 16:
      return {"unplug " + DeviceId(random)};
    case 17:
      return {"fail " + DeviceId(random)};
    case 18:
      return {OneIn(random, 2) ? "sync" : "sync " + DeviceId(random)};
    case 19:
      return {OneIn(random, 2)
                  ? "sleep 0us"
                  : fmt::format("refuse {} {}", DeviceId(random), Between(random, 1, 3))};
    default:
      return {Report(random)};
  }
}

// A final line feed opens no new line: "a\n\nb\n" gives a, an empty line and b. Empty lines are
// kept, so positions agree with the line numbers in diagnostics.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    // Without the npos case, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

std::string RepairScript(std::string_view text) {
  std::vector<std::string> lines = SplitLines(text);
  // Each round drops the lines refused; a line refused only for an earlier one goes the next
  // round, so the rounds are few.
  for (int round = 0; round < 16; ++round) {
    const script::ParsedScript parsed = script::CompileScript(JoinLines(lines));
    if (parsed.errors.empty()) return JoinLines(lines);
    std::set<int> refused;
    for (const script::Diagnostic& error : parsed.errors) refused.insert(error.line);
    std::vector<std::string> kept;
    for (size_t i = 0; i < lines.size(); ++i) {
      // Diagnostics count lines from 1 and the vector from 0, hence the + 1. Moving strings out is
      // fine, as lines is replaced right after the loop.
      if (refused.count(static_cast<int>(i) + 1) == 0) kept.push_back(std::move(lines[i]));
    }
    lines = std::move(kept);
  }
  // Reached when the sixteenth round still had errors. What its drop left has not been compiled
  // again, so an empty script is returned instead.
  return {};
}

}  // namespace fuzzing
