// What every desktop backend shares about the windows of its applications as the add-on's
// browser actions see them: the frame they expect around a window's content, the scripting
// answers for an application's windows, and the browser's own shortcut for each command the
// add-on addresses to one window.
//
// A backend gives a window's content area (what the application draws, without decoration); the
// frame is that area grown by a decorator's border (5 on the left, right and bottom) and title tab
// (24 above), whatever the desktop's own decoration is, so the add-on's search for a window by its
// frame and content finds it on every desktop alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/Message.h"
#include "platform/SupportDefs.h"
#include "platform/desktop/WindowManagerBackend.h"

namespace platform::desktop {

struct ContentArea {
  int32 x = 0, y = 0;
  int32 width = 0, height = 0;
};

// The area as a rectangle whose right and bottom are its last column and row.
BRect ContentRect(const ContentArea& area);

// The server's record of a window whose content is `area`: its frame is the area grown as above.
ServerWindow WindowRecord(int32 token, team_id team, std::string name, const ContentArea& area);

struct ScriptedWindow {
  std::string title;
  ContentArea content;
};

// Answers a scripting message sent to an application whose windows are `windows` (index 0 first,
// in the order they were mapped), filling `reply` when it is not null. Returns the index of the
// window the message commands, when it is a command addressed to one window (the add-on's browser
// commands, which are answered with no reply); nullopt for a query or a window past the last.
std::optional<size_t> AnswerWindows(const BMessage& message,
                                    const std::vector<ScriptedWindow>& windows, BMessage* reply);

struct BrowserShortcut {
  uint32 what;               // the add-on's command ('NPFW', ...)
  std::vector<uint16> keys;  // the kernel's key codes, modifiers first
  const char* name;          // "Alt+Right"
};

// The browsers' own keys for forward (Alt+Right), back (Alt+Left), stop (Escape), reload (F5) and
// home (Alt+Home); null for any other command.
const BrowserShortcut* BrowserShortcutFor(uint32 what);

}  // namespace platform::desktop
