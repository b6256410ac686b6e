// One request to a compositor speaking i3's IPC (sway) and its reply: "i3-ipc", the payload's
// length and the message type as 32-bit numbers in the machine's order, then the payload.
//
// The socket must belong to this user (or root): the reply decides how text is typed, so a
// socket someone else put at $SWAYSOCK is not believed. Every wait is bounded.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::uinput {

inline constexpr uint32_t kI3IpcGetInputs = 100;

// The reply's payload; nothing, with `error`, when the socket cannot be reached, is not the
// user's, or answers with something else than a reply of `type`.
std::optional<std::string> I3IpcRequest(const std::string& socket_path, uint32_t type,
                                        std::string_view payload, std::string& error,
                                        std::chrono::milliseconds limit = std::chrono::seconds(1));

}  // namespace platform::uinput
