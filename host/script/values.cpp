/*
 * Turns single words into checked values, with ParseInteger doing the overflow-proof work that
 * ParseDuration builds on. Bad input gives an empty result and an error that quotes the offending
 * word through MentionWord. IsDeviceId only answers yes or no and leaves the message to its
 * caller.
 */
#include "script/values.h"

#include <limits>

#include <fmt/format.h>

#include "script/commands.h"
#include "script/lexer.h"

namespace script {
namespace {

// A letter that is a digit only in a higher base is turned down by the final comparison: 'a' is
// 10, so it gives -1 in base 10.
int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

bool HasHexPrefix(std::string_view digits) {
  return digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
}

}  // namespace

std::optional<int64> ParseInteger(std::string_view word, int64 min, int64 max, std::string& error) {
  std::string_view digits = word;
  // The sign comes before the prefix, so -0x10 is -16, while in 0x-10 the minus is a bad digit. A
  // leading plus is not accepted.
  const bool negative = digits.starts_with('-');
  if (negative) digits.remove_prefix(1);
  int base = 10;
  if (HasHexPrefix(digits)) {
    base = 16;
    digits.remove_prefix(2);
  }
  if (digits.empty()) {
    error = fmt::format("{} is not a number", MentionWord(word));
    return std::nullopt;
  }
  // Accumulated as a negative value, whose range holds every int64 including the lowest.
  int64 value = 0;
  // Remembered rather than returned at once, so that a bad character further on still makes the
  // word "not a number" instead of out of range.
  bool overflow = false;
  constexpr int64 kLowest = std::numeric_limits<int64>::min();
  for (const char c : digits) {
    const int digit = DigitValue(c, base);
    if (digit < 0) {
      error = fmt::format("{} is not a number", MentionWord(word));
      return std::nullopt;
    }
    // Tests whether value * base - digit would pass the lowest int64 without computing it.
    // Division rounds toward zero, which is up for a negative number, so the bound is exact: at
    // -922337203685477580 in base 10, a digit 8 still fits and reaches the lowest value, while a 9
    // overflows.
    if (value < (kLowest + digit) / base) {
      overflow = true;
    } else {
      value = value * base - digit;
    }
  }
  if (!negative) {
    // The lowest int64 has no positive counterpart, so 9223372036854775808 without a minus is an
    // overflow, and negating it would be undefined.
    if (value == kLowest) {
      overflow = true;
    } else {
      value = -value;
    }
  }
  if (overflow || value < min || value > max) {
    error = fmt::format("{} is out of range ({} to {})", MentionWord(word), min, max);
    return std::nullopt;
  }
  return value;
}

std::optional<bigtime_t> ParseDuration(std::string_view word, std::string& error) {
  std::string_view number = word;
  int64 unit = 0;
  // The two-letter units are tried first because both also end in s; otherwise 5us would leave 5u
  // as the number.
  if (number.ends_with("us")) {
    unit = 1;
    number.remove_suffix(2);
  } else if (number.ends_with("ms")) {
    unit = 1000;
    number.remove_suffix(2);
  } else if (number.ends_with('s')) {
    unit = 1'000'000;
    number.remove_suffix(1);
  }
  if (unit == 0) {
    error = fmt::format("{} is not a duration (a number with us, ms or s)", MentionWord(word));
    return std::nullopt;
  }
  // Discarded, so that the message names the whole word with its unit rather than the number
  // alone.
  std::string number_error;
  const std::optional<int64> count = ParseInteger(number, std::numeric_limits<int64>::min(),
                                                  std::numeric_limits<int64>::max(), number_error);
  if (!count) {
    error = fmt::format("{} is not a duration (a number with us, ms or s)", MentionWord(word));
    return std::nullopt;
  }
  if (*count < 0) {
    error = fmt::format("the duration {} is negative", MentionWord(word));
    return std::nullopt;
  }
  // Dividing the limit keeps the later multiplication from overflowing. For ms the count may be at
  // most 1000000000, for s at most 1000000.
  if (*count > kMaxDuration / unit) {
    error = fmt::format("the duration {} is too long (at most {}s)", MentionWord(word),
                        kMaxDuration / 1'000'000);
    return std::nullopt;
  }
  return *count * unit;
}

std::optional<uint8> ParseHexByte(std::string_view word, std::string& error) {
  std::string_view digits = word;
  if (HasHexPrefix(digits)) digits.remove_prefix(2);
  int value = 0;
  // The length is judged after the prefix is gone, so 0x alone and 0x100 are both refused. A bad
  // digit ends the loop, and the value it spoiled is not used.
  bool valid = !digits.empty() && digits.size() <= 2;
  for (size_t i = 0; valid && i < digits.size(); ++i) {
    const int digit = DigitValue(digits[i], 16);
    valid = digit >= 0;
    value = value * 16 + digit;
  }
  if (!valid) {
    error = fmt::format("{} is not a hex byte (00 to ff)", MentionWord(word));
    return std::nullopt;
  }
  return static_cast<uint8>(value);
}

// None of the allowed characters is a blank, a quote or #, so an id can stand in a script as a
// bare word.
bool IsDeviceId(std::string_view word) {
  if (word.empty() || word.size() > 64) return false;
  for (const char c : word) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '.' || c == ':' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace script
