// The KWin script that is the backend's eyes and hands inside KWin: run once, it reports every
// managed window to the backend's object and asks it for the next request, which it carries out
// (activate one window, minimise one process) before reporting and asking again.
//
// Reports are whole lists, sent on every change KWin signals (a window added, removed, activated,
// minimised or restored, retitled, moved or resized), so the backend never has to merge. A request
// is a long poll: the backend answers "NextRequest" when it has something to ask, or "idle" well
// within D-Bus's reply timeout, since a failed call would end the script's loop for good.
//
// It runs on KWin 5.27 (clientList, activeClient, frameGeometry) and on Plasma 6 (windowList,
// activeWindow, clientGeometry), whichever the workspace offers.
#pragma once

#include <string>
#include <string_view>

namespace platform::kde {

// The object and interface on the backend's own connection that the script calls.
inline constexpr const char* kBridgePath = "/org/scrollwick/KWinBridge";
inline constexpr const char* kBridgeInterface = "org.scrollwick.KWinBridge";

// The script's source, calling back to `service` (the backend connection's unique name, which the
// caller has checked holds only ':', '.' and digits).
std::string BridgeScript(std::string_view service);

// Whether `name` is a unique bus name as the bus daemon hands them out (":1.42").
bool IsUniqueBusName(std::string_view name);

}  // namespace platform::kde
