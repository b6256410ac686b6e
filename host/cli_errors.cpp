/*
 * Rewrites the parser's messages by matching their whole text against known patterns and putting
 * the captured pieces into new sentences. A message that matches none passes through unchanged, so
 * a change of wording in CLI11 costs the plain sentence but not the message.
 */
#include "cli_errors.h"

#include <regex>

#include <fmt/format.h>

namespace {

// "{sim,libusb}" as "sim or libusb".
std::string Choices(std::string list) {
  if (!list.empty() && list.front() == '{') list = list.substr(1, list.size() - 2);
  // For "sim,libusb" the last comma is at 3 and the second word starts at 4, past it, so " or "
  // goes before that word; words between the first and the last get ", ".
  const size_t last = list.rfind(',');
  std::string words;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = list.find(',', start);
    const std::string word = list.substr(start, comma == std::string::npos ? comma : comma - start);
    if (!words.empty()) words += start > last ? " or " : ", ";
    words += word;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return words;
}

}  // namespace

std::string PlainParseError(const CLI::ParseError& error) {
  // The match results hold iterators into `text`, so it must be a named string that outlives them.
  const std::string text = error.what();
  std::smatch match;
  // The type name is matched lazily so that it leaves a list in braces to the third group: "--usb:
  // 1 required TEXT:{sim,libusb} missing" becomes "--usb needs a value: sim or libusb".
  static const std::regex kMissingValue(R"(^(\S+): \d+ required (\S*?)(?::(\{.*\}))? missing$)");
  static const std::regex kTooMany(R"(^(\S+): At Most (\d+) required but received (\d+)$)");
  static const std::regex kNotAChoice(R"(^(\S+): (.*) not in (\{.*\})$)");
  static const std::regex kUnexpected(
      R"(^The following arguments? (?:was|were) not expected: (.*)$)");
  static const std::regex kExcludes(R"(^(\S+) excludes (\S+)$)");
  if (std::regex_match(text, match, kMissingValue)) {
    if (match[3].matched)
      return fmt::format("{} needs a value: {}", match[1].str(), Choices(match[3]));
    return fmt::format("{} needs a value", match[1].str());
  }
  if (std::regex_match(text, match, kTooMany)) {
    return fmt::format("{} takes one value, but was given {}", match[1].str(), match[3].str());
  }
  if (std::regex_match(text, match, kNotAChoice)) {
    return fmt::format("{} cannot be {}: it is {}", match[1].str(), match[2].str(),
                       Choices(match[3]));
  }
  if (std::regex_match(text, match, kUnexpected)) {
    const std::string what = match[1];
    if (!what.empty() && what.front() == '-') return fmt::format("unknown option {}", what);
    return fmt::format("unexpected argument {}: one SCRIPT or FILE at most", what);
  }
  if (std::regex_match(text, match, kExcludes)) {
    return fmt::format("{} and {} cannot be given together", match[1].str(), match[2].str());
  }
  // Our own checks (CLI::ValidationError with a sentence of ours) and anything else CLI11 says.
  return text;
}
