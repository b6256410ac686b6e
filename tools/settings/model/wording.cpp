/*
 * Turns message fragments into the text a person reads.
 */
#include "wording.h"

#include <cctype>

#include <fmt/format.h>

namespace settings_model {

std::string Capitalised(std::string text) {
  // toupper is undefined for negative values, which a plain char can hold, hence the cast.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (const std::string& part : parts) {
    // Empty parts at the start add no separator: "", "a" gives "a".
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

std::string WarningText(const settings_check::Warning& warning) {
  if (warning.line > 0) return fmt::format("Line {}: {}", warning.line, warning.message);
  return Capitalised(warning.message);
}

}  // namespace settings_model
