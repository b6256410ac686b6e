/*
 * Presents browser windows to the add-on in the platform's terms: as frames, as answers to
 * scripting messages, and as key shortcuts for browser commands. AnswerWindows builds a scripting
 * record for each window, lets AnswerMessage do the work, and tells the caller which window a
 * command was meant for.
 */
#include "platform/desktop/BrowserWindows.h"

#include <linux/input-event-codes.h>

#include <algorithm>

#include "platform/desktop/Messenger.h"
#include "platform/desktop/ScriptedApplication.h"

namespace platform::desktop {
namespace {

constexpr int32 kBorder = 5;
constexpr int32 kTitleTab = 24;

}  // namespace

// BRect edges are inclusive, hence the minus one: x 10 with width 100 spans 10 to 109.
BRect ContentRect(const ContentArea& area) {
  return BRect(static_cast<float>(area.x), static_cast<float>(area.y),
               static_cast<float>(area.x + area.width - 1),
               static_cast<float>(area.y + area.height - 1));
}

// Grows the content by the border, and by the title tab at the top. Content at y 100 with height
// 50 gives top 76 and bottom 154.
ServerWindow WindowRecord(int32 token, team_id team, std::string name, const ContentArea& area) {
  return ServerWindow{token,
                      team,
                      std::move(name),
                      area.x - kBorder,
                      area.y - kTitleTab,
                      area.x + area.width - 1 + kBorder,
                      area.y + area.height - 1 + kBorder};
}

std::optional<size_t> AnswerWindows(const BMessage& message,
                                    const std::vector<ScriptedWindow>& windows, BMessage* reply) {
  std::vector<ScriptWindowRecord> records;
  records.reserve(windows.size());
  for (const ScriptedWindow& window : windows) {
    records.push_back({window.title, ContentRect(window.content), ScriptAnswer::kNormal});
  }
  std::vector<const ScriptWindowRecord*> pointers;
  // These pointers refer into records, which must not grow from here on.
  for (const auto& record : records) pointers.push_back(&record);
  BMessage answer;
  AnswerMessage(message, pointers, &answer);
  if (reply != nullptr) *reply = answer;

  // A command for one window is answered with no reply.
  if (message.CountSpecifiers() != 1 || answer.what != B_NO_REPLY) return std::nullopt;
  const Specifier window = message.SpecifierAt(0);
  // The index comes from the message, so it is checked: with two windows, index 2 selects none.
  if (window.index < 0 || static_cast<size_t>(window.index) >= windows.size()) return std::nullopt;
  return static_cast<size_t>(window.index);
}

const BrowserShortcut* BrowserShortcutFor(uint32 what) {
  // Static, so the returned pointer stays valid after the call; an unknown command gives null.
  static const std::vector<BrowserShortcut> shortcuts = {
      {'NPFW', {KEY_LEFTALT, KEY_RIGHT}, "Alt+Right"},
      {'NPBK', {KEY_LEFTALT, KEY_LEFT}, "Alt+Left"},
      {'NPST', {KEY_ESC}, "Escape"},
      {'NPRL', {KEY_F5}, "F5"},
      {'NPHM', {KEY_LEFTALT, KEY_HOME}, "Alt+Home"},
  };
  const auto found = std::find_if(shortcuts.begin(), shortcuts.end(),
                                  [&](const BrowserShortcut& known) { return known.what == what; });
  return found == shortcuts.end() ? nullptr : &*found;
}

}  // namespace platform::desktop
