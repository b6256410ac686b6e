// The X desktop's windows: minimising a process, the window server's records, and the scripting
// answers and commands of the browser's windows.
#include <algorithm>

#include <fmt/format.h>

#include "platform/desktop/BrowserWindows.h"
#include "platform/desktop/Messenger.h"
#include "platform/x11/X11Desktop.h"

namespace platform::x11 {
namespace {

// The casts are needed because braces refuse a narrowing conversion from the area's own width and
// height types.
desktop::ContentArea Content(const ClientArea& area) {
  return {area.x, area.y, static_cast<int32>(area.width), static_cast<int32>(area.height)};
}

}  // namespace

// Keeps the order it is given, so callers choose between client list order and front first. A
// window without a known process compares unequal to every team and is left out.
std::vector<Window> X11Desktop::WindowsOf(team_id team, const std::vector<Window>& order) {
  std::vector<Window> windows;
  for (const Window window : order) {
    if (ewmh_.ProcessOf(window) == static_cast<pid_t>(team)) windows.push_back(window);
  }
  return windows;
}

// Fails only when the team has no managed window at all. A team whose windows are all docks gets
// B_OK at once, as the wait's condition holds for an empty list.
status_t X11Desktop::MinimizeTeam(team_id team, BRect, bool) {
  std::lock_guard lock(mutex_);
  std::vector<Window> windows = WindowsOf(team, ewmh_.ClientList());
  if (windows.empty()) return B_BAD_TEAM_ID;
  // A dock cannot be iconified; it stays whatever its process.
  std::erase_if(windows, [&](Window window) { return ewmh_.IsDock(window); });
  // Watched before the first IsHidden check: a change made between the check and the wait then
  // still queues an event. Without it the wait would sleep until its timeout.
  for (const Window window : windows) XSelectInput(x_->display(), window, PropertyChangeMask);
  x_->DrainEvents();
  for (const Window window : windows) {
    if (!ewmh_.IsHidden(window)) {
      XIconifyWindow(x_->display(), window, DefaultScreen(x_->display()));
    }
  }
  XFlush(x_->display());
  // A window manager that does not hide them in time is left to it; the team runs either way.
  x_->WaitUntil(wait_, [&] {
    return std::all_of(windows.begin(), windows.end(),
                       [&](Window window) { return ewmh_.IsHidden(window); });
  });
  for (const Window window : windows) XSelectInput(x_->display(), window, NoEventMask);
  return B_OK;
}

// Windows can vanish between two requests, so a missing area or process gives no record instead of
// a half-filled one.
std::optional<desktop::ServerWindow> X11Desktop::Describe(Window window) {
  const std::optional<ClientArea> area = ewmh_.ClientAreaOf(window);
  const std::optional<pid_t> pid = ewmh_.ProcessOf(window);
  if (!area || !pid) return std::nullopt;
  return desktop::WindowRecord(static_cast<int32>(window), static_cast<team_id>(*pid),
                               ewmh_.TitleOf(window), Content(*area));
}

std::vector<int32> X11Desktop::WindowTokens(team_id team) {
  std::lock_guard lock(mutex_);
  std::vector<int32> tokens;
  for (const Window window : ewmh_.FrontFirst(WindowsOf(team, ewmh_.ClientList()))) {
    tokens.push_back(static_cast<int32>(window));
  }
  return tokens;
}

std::optional<desktop::ServerWindow> X11Desktop::FindWindow(int32 token) {
  std::lock_guard lock(mutex_);
  const std::vector<Window> managed = ewmh_.ClientList();
  // Through uint32 first, or a negative token would be sign-extended: window 0x80000001 has the
  // token -2147483647, which would become 0xffffffff80000001 where Window has 64 bits.
  const auto window = static_cast<Window>(static_cast<uint32>(token));
  // A token from outside may be stale or name a window nobody manages; only those in the current
  // client list are described.
  if (std::find(managed.begin(), managed.end(), window) == managed.end()) return std::nullopt;
  return Describe(window);
}

status_t X11Desktop::DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                                    bigtime_t) {
  std::lock_guard lock(mutex_);
  const std::vector<Window> windows = WindowsOf(team, ewmh_.ClientList());
  if (windows.empty()) return B_BAD_PORT_ID;

  std::vector<desktop::ScriptedWindow> scripted;
  for (const Window window : windows) {
    const std::optional<ClientArea> area = ewmh_.ClientAreaOf(window);
    // A window without an area still gets an entry, an empty one, because the index that
    // AnswerWindows returns is used on `windows` below.
    scripted.push_back({ewmh_.TitleOf(window), area ? Content(*area) : desktop::ContentArea{}});
  }
  if (const auto commanded = desktop::AnswerWindows(message, scripted, reply)) {
    Command(windows[*commanded], message.what);
  }
  // The status says that the team had windows to ask, not that a command's shortcut was pressed.
  return B_OK;
}

// Brings up the window's workspace first, then asks for the focus, and waits for each to happen.
// `why` is set only when the result is false. The caller holds mutex_.
bool X11Desktop::Activate(Window window, std::string& why) {
  Display* display = x_->display();
  XSelectInput(display, x_->root(), PropertyChangeMask);
  XSelectInput(display, window, FocusChangeMask | PropertyChangeMask);
  x_->DrainEvents();
  bool done = true;
  const std::optional<unsigned long> workspace = ewmh_.DesktopOf(window);
  if (workspace && *workspace != Ewmh::kAllDesktops &&
      ewmh_.CurrentDesktop() != static_cast<long>(*workspace)) {
    done = ShowWorkspace(static_cast<long>(*workspace));
    if (!done) why = fmt::format("its workspace {} did not show", *workspace);
  }
  if (done && !ewmh_.HasFocus(window)) {
    // Source 2: a pager's request, which window managers carry out rather than just flag.
    x_->SendToRoot(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0, 0, 0});
    done = x_->WaitUntil(wait_, [&] { return ewmh_.HasFocus(window); });
    if (!done) why = "it did not get the input focus";
  }
  // Reached on success and failure alike, which is why the steps above record `done` instead of
  // returning early.
  XSelectInput(display, window, NoEventMask);
  XSelectInput(display, x_->root(), NoEventMask);
  return done;
}

// Carries a command out as a key chord to the focused window, so the window must have the focus
// first. A command without a shortcut does nothing.
void X11Desktop::Command(Window window, uint32 what) {
  const desktop::BrowserShortcut* shortcut = desktop::BrowserShortcutFor(what);
  if (shortcut == nullptr) return;
  std::string why;
  if (!Activate(window, why)) {
    // A key pressed anyway would reach whichever window has the focus.
    if (detail_ && !x_->Lost()) {
      detail_(fmt::format("browser window 0x{:x}: {} within {} ms; {} not pressed", window, why,
                          wait_.count(), shortcut->name));
    }
    return;
  }
  keys_.Chord(shortcut->keys);
}

}  // namespace platform::x11
