// One request to a window manager speaking i3's IPC (sway, i3) and its reply: "i3-ipc", the
// payload's length and the message type as 32-bit numbers in the machine's order, then the payload.
// Plain sockets, for every backend that asks such a window manager (the sway desktop, sway's
// keyboard layout).
//
// The socket must belong to this user (or root): the replies decide how text is typed and which
// window gets a key, so a socket someone else put at $SWAYSOCK is not believed. The socket file
// must be this user's or root's, and so must the process answering on it, unless root owns the
// file: root has handed another account's window manager over (as a test running as root does).
// Every wait is bounded.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::desktop {

inline constexpr uint32_t kI3IpcRunCommand = 0;
inline constexpr uint32_t kI3IpcGetWorkspaces = 1;
inline constexpr uint32_t kI3IpcGetTree = 4;
inline constexpr uint32_t kI3IpcGetVersion = 7;
inline constexpr uint32_t kI3IpcGetInputs = 100;  // sway's own

// The reply's payload; nothing, with `error`, when the socket cannot be reached, is not the
// user's, or answers with something else than a reply of `type`.
std::optional<std::string> I3IpcRequest(const std::string& socket_path, uint32_t type,
                                        std::string_view payload, std::string& error,
                                        std::chrono::milliseconds limit = std::chrono::seconds(1));

}  // namespace platform::desktop
