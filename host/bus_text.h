// Text for the session bus, which takes only valid UTF-8 without NUL: a settings file, a warning
// that quotes it, a device's name or a path on this machine may hold any bytes.
#pragma once

#include <string>
#include <string_view>

// `text` with each byte that is not part of a valid UTF-8 sequence, and each NUL, replaced by
// U+FFFD, so that the bus never refuses it and a reader sees where the bytes were.
std::string BusText(std::string_view text);
