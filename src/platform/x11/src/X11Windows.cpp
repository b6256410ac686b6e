// The X desktop's windows: minimising a process, the window server's records, and the scripting
// answers and commands of the browser's windows.
#include <X11/keysym.h>

#include <algorithm>

#include <fmt/format.h>

#include "platform/desktop/Messenger.h"
#include "platform/desktop/ScriptedApplication.h"
#include "platform/x11/X11Desktop.h"

namespace platform::x11 {
namespace {

// The decorator's geometry the browser actions expect around a client area.
constexpr int kBorder = 5;
constexpr int kTitleTab = 24;

struct Shortcut {
  uint32 what;
  std::vector<KeySym> modifiers;
  KeySym key;
  const char* name;
};

// The browsers' own keys for forward, back, stop, reload and home.
const std::vector<Shortcut>& BrowserShortcuts() {
  static const std::vector<Shortcut> shortcuts = {
      {'NPFW', {XK_Alt_L}, XK_Right, "Alt+Right"}, {'NPBK', {XK_Alt_L}, XK_Left, "Alt+Left"},
      {'NPST', {}, XK_Escape, "Escape"},           {'NPRL', {}, XK_F5, "F5"},
      {'NPHM', {XK_Alt_L}, XK_Home, "Alt+Home"},
  };
  return shortcuts;
}

// A client area as a rectangle whose right and bottom are its last column and row.
BRect AreaRect(const ClientArea& area) {
  return BRect(static_cast<float>(area.x), static_cast<float>(area.y),
               static_cast<float>(area.x + static_cast<int>(area.width) - 1),
               static_cast<float>(area.y + static_cast<int>(area.height) - 1));
}

}  // namespace

std::vector<Window> X11Desktop::WindowsOf(team_id team, const std::vector<Window>& order) {
  std::vector<Window> windows;
  for (const Window window : order) {
    if (ewmh_.ProcessOf(window) == static_cast<pid_t>(team)) windows.push_back(window);
  }
  return windows;
}

status_t X11Desktop::MinimizeTeam(team_id team, BRect, bool) {
  std::lock_guard lock(mutex_);
  std::vector<Window> windows = WindowsOf(team, ewmh_.ClientList());
  if (windows.empty()) return B_BAD_TEAM_ID;
  // A dock cannot be iconified; it stays whatever its process.
  std::erase_if(windows, [&](Window window) { return ewmh_.IsDock(window); });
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

std::optional<desktop::ServerWindow> X11Desktop::Describe(Window window) {
  const std::optional<ClientArea> area = ewmh_.ClientAreaOf(window);
  const std::optional<pid_t> pid = ewmh_.ProcessOf(window);
  if (!area || !pid) return std::nullopt;
  const BRect inside = AreaRect(*area);
  return desktop::ServerWindow{static_cast<int32>(window),
                               static_cast<team_id>(*pid),
                               ewmh_.TitleOf(window),
                               static_cast<int32>(inside.left) - kBorder,
                               static_cast<int32>(inside.top) - kTitleTab,
                               static_cast<int32>(inside.right) + kBorder,
                               static_cast<int32>(inside.bottom) + kBorder};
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
  const auto window = static_cast<Window>(static_cast<uint32>(token));
  if (std::find(managed.begin(), managed.end(), window) == managed.end()) return std::nullopt;
  return Describe(window);
}

status_t X11Desktop::DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                                    bigtime_t) {
  std::lock_guard lock(mutex_);
  const std::vector<Window> windows = WindowsOf(team, ewmh_.ClientList());
  if (windows.empty()) return B_BAD_PORT_ID;

  std::vector<desktop::ScriptWindowRecord> records;
  for (const Window window : windows) {
    const std::optional<ClientArea> area = ewmh_.ClientAreaOf(window);
    records.push_back(
        {ewmh_.TitleOf(window), area ? AreaRect(*area) : BRect(), desktop::ScriptAnswer::kNormal});
  }
  std::vector<const desktop::ScriptWindowRecord*> pointers;
  for (const auto& record : records) pointers.push_back(&record);
  BMessage answer;
  desktop::AnswerMessage(message, pointers, &answer);
  if (reply != nullptr) *reply = answer;

  // A command for one window: the answer is no reply, and the window gets the browser's key.
  if (message.CountSpecifiers() == 1 && answer.what == B_NO_REPLY) {
    const Specifier window = message.SpecifierAt(0);
    Command(windows[static_cast<size_t>(window.index)], message.what);
  }
  return B_OK;
}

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
  XSelectInput(display, window, NoEventMask);
  XSelectInput(display, x_->root(), NoEventMask);
  return done;
}

void X11Desktop::Command(Window window, uint32 what) {
  const auto& shortcuts = BrowserShortcuts();
  const auto shortcut = std::find_if(shortcuts.begin(), shortcuts.end(),
                                     [&](const Shortcut& known) { return known.what == what; });
  if (shortcut == shortcuts.end()) return;
  std::string why;
  if (!Activate(window, why)) {
    // A key pressed anyway would reach whichever window has the focus.
    if (detail_ && !x_->Lost()) {
      detail_(fmt::format("browser window 0x{:x}: {} within {} ms; {} not pressed", window, why,
                          wait_.count(), shortcut->name));
    }
    return;
  }
  keys_.Chord(shortcut->modifiers, shortcut->key);
}

}  // namespace platform::x11
