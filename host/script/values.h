// The value words of a scenario script: numbers, durations and report bytes. Each returns nothing
// for a word that is not of its form, and says why through `error`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/SupportDefs.h"

namespace script {

// Decimal or 0x hex, optionally negative, within [min, max].
std::optional<int64> ParseInteger(std::string_view word, int64 min, int64 max, std::string& error);
// A non-negative number with the unit us, ms or s, as microseconds up to kMaxDuration.
std::optional<bigtime_t> ParseDuration(std::string_view word, std::string& error);
// One or two hex digits, optionally after 0x.
std::optional<uint8> ParseHexByte(std::string_view word, std::string& error);
// A device name for the simulated bus: 1 to 64 letters, digits or _ . : -
bool IsDeviceId(std::string_view word);

}  // namespace script
