// Buttons that steer the NetPositive browser: forward, back, stop, reload and home.
//
// A command goes to the browser window that the window server lists first. The browser's scripting
// knows its windows only by index, so each press looks for the index whose title and frame match
// the server's record of that window.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "intelliDriver/action_codes.h"
#include "intelliDriver/button_action.h"
#include "intelliDriver/press_actions.h"
#include "platform/desktop/Messenger.h"
#include "platform/desktop/Roster.h"
#include "platform/desktop/WindowServer.h"

namespace {

constexpr const char* kBrowserSignature = "application/x-vnd.Be-NPOS";
constexpr bigtime_t kQueryReplyTimeout = 100000;

// The server's frame includes the window's border and, at the top, its title tab.
constexpr double kBorderMargin = 5;
constexpr double kTitleTabMargin = 24;

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};

// Asks window `index` for one property; false when no reply came in time.
bool Query(const BMessenger& browser, const char* property, int32 index, BMessage* reply) {
  BMessage query(B_GET_PROPERTY);
  query.AddSpecifier(property);
  query.AddSpecifier("Window", index);
  return browser.SendMessage(&query, reply, B_INFINITE_TIMEOUT, kQueryReplyTimeout) == B_OK;
}

bool FrameMatches(const window_info& window, const BRect& frame) {
  return static_cast<double>(window.window_left) ==
             static_cast<double>(frame.left) - kBorderMargin &&
         static_cast<double>(window.window_top) ==
             static_cast<double>(frame.top) - kTitleTabMargin &&
         static_cast<double>(window.window_right) ==
             static_cast<double>(frame.right) + kBorderMargin &&
         static_cast<double>(window.window_bottom) ==
             static_cast<double>(frame.bottom) + kBorderMargin;
}

}  // namespace

namespace press_actions {

uint32 BrowserCommand(int32 code) {
  switch (code) {
    case ACTION_BROWSER_FORWARD:
      return 'NPFW';
    case ACTION_BROWSER_BACK:
      return 'NPBK';
    case ACTION_BROWSER_STOP:
      return 'NPST';
    case ACTION_BROWSER_RELOAD:
      return 'NPRL';
    case ACTION_BROWSER_HOME:
      return 'NPHM';
    default:
      return 0;
  }
}

}  // namespace press_actions

void button_action::send_to_netp(long what) {
  BMessenger browser(kBrowserSignature, -1, nullptr);
  app_info info;
  if (be_roster->GetAppInfo(kBrowserSignature, &info) != B_OK) return;

  int32 count = 0;
  const std::unique_ptr<int32, FreeDeleter> tokens(get_token_list(info.team, &count));
  if (tokens == nullptr || count <= 0) return;
  const std::unique_ptr<window_info, FreeDeleter> window(get_window_info(tokens.get()[0]));
  if (window == nullptr) return;

  // Every index the browser has answers the title query, so the first that does not is past its
  // last window.
  for (int32 index = 0; index < INT32_MAX; ++index) {
    BMessage title_reply;
    std::string title;
    if (!Query(browser, "Title", index, &title_reply)) return;
    if (title_reply.FindString("result", &title) != B_OK) return;
    if (std::strcmp(title.c_str(), window->name) != 0) continue;

    BMessage frame_reply;
    BRect frame(0, 0, -1, -1);
    if (!Query(browser, "Frame", index, &frame_reply)) continue;
    if (frame_reply.FindRect("result", &frame) != B_OK) continue;
    if (!FrameMatches(*window, frame)) continue;

    std::printf("index: %d\n", static_cast<int>(index));
    // Flushed now, so the line keeps its place among whatever else the process writes.
    std::fflush(stdout);
    BMessage command(static_cast<uint32>(what));
    command.AddSpecifier("Window", index);
    browser.SendMessage(&command, static_cast<BHandler*>(nullptr), B_INFINITE_TIMEOUT);
    return;
  }
}
