// Reading words out of the lines of a settings file: blanks trimmed, a word taken as a number
// only when the whole of it is one.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

// Without the blanks (spaces, tabs, CR, VT, FF) at either end.
std::string_view TrimBlanks(std::string_view text);

// `text` as a number of this type, when all of it is one (from_chars' syntax: no sign but '-', no
// blanks); none otherwise, and none when it does not fit.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text) {
  Number number{};
  const char* const end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, number);
  if (failure != std::errc() || stop != end) return std::nullopt;
  return number;
}
