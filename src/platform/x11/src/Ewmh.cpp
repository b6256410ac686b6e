/*
 * Answers questions about the windows of an X display from the properties that clients and an EWMH
 * window manager publish, with core protocol and XRes requests where a property cannot tell.
 * Nothing is cached between calls, so two answers may stem from different moments. A failed or
 * absent read becomes an empty value, None or false rather than an error. The desktop, client list
 * and active window answers rest on a manager keeping those properties up to date, so
 * MissingManager is the check to make first.
 */
#include "platform/x11/Ewmh.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <algorithm>
#include <limits>
#include <map>

#include "platform/desktop/WindowClasses.h"

namespace platform::x11 {

// An empty result means that a manager runs and supports what is needed; otherwise the text is a
// message naming the first thing found missing.
std::string Ewmh::MissingManager() {
  const std::optional<unsigned long> check =
      x_.Long(x_.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  // The check window names itself while its manager lives; a stale one from a manager that ended
  // is gone or names nothing.
  if (!check || x_.Long(*check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) != check) {
    return "no EWMH window manager runs on X display " + x_.name();
  }
  const auto supported = x_.Longs(x_.root(), "_NET_SUPPORTED", XA_ATOM);
  for (const char* needed : {"_NET_CURRENT_DESKTOP", "_NET_NUMBER_OF_DESKTOPS", "_NET_CLIENT_LIST",
                             "_NET_ACTIVE_WINDOW"}) {
    if (!supported ||
        std::find(supported->begin(), supported->end(), x_.atom(needed)) == supported->end()) {
      return std::string("the window manager on X display ") + x_.name() + " does not support " +
             needed;
    }
  }
  return "";
}

std::optional<long> Ewmh::CurrentDesktop() {
  const auto value = x_.Long(x_.root(), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  if (!value) return std::nullopt;
  return static_cast<long>(*value);
}

std::optional<long> Ewmh::NumberOfDesktops() {
  const auto value = x_.Long(x_.root(), "_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL);
  if (!value) return std::nullopt;
  return static_cast<long>(*value);
}

std::vector<Window> Ewmh::ClientList() {
  const auto windows = x_.Longs(x_.root(), "_NET_CLIENT_LIST", XA_WINDOW);
  if (!windows) return {};
  return std::vector<Window>(windows->begin(), windows->end());
}

// None stands for a failed query as well as for the root's own parent, so the loops that climb
// with it end in both cases.
Window Ewmh::ParentOf(Window window) {
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x_.display(), window, &root, &parent, &children, &count) == 0) return None;
  if (children != nullptr) XFree(children);
  return parent;
}

// XQueryTree lists the root's children from bottom to top, but a managed client often sits inside
// a frame, so a window is ranked by its ancestor directly under the root. With root children A, F,
// B and a client C inside F, B ranks 3, C 2 and A 1, which gives B, C, A.
std::vector<Window> Ewmh::FrontFirst(std::vector<Window> windows) {
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x_.display(), x_.root(), &root, &parent, &children, &count) == 0) return windows;
  std::map<Window, size_t> height;  // 0 at the bottom
  for (unsigned i = 0; i < count; ++i) height[children[i]] = i;
  if (children != nullptr) XFree(children);

  std::map<Window, size_t> place;
  for (const Window window : windows) {
    // A frame nests the client a level or two deep; a deeper tree than this is no frame.
    Window top = window;
    for (int depth = 0; depth < 16 && top != None && !height.contains(top); ++depth) {
      top = ParentOf(top);
    }
    const auto found = height.find(top);
    // One is added so that the bottom window, at height 0, stays apart from the rank 0 of a window
    // not found.
    if (found != height.end()) place[window] = found->second + 1;
  }
  const auto rank = [&](Window window) {
    const auto found = place.find(window);
    return found == place.end() ? 0 : found->second;
  };
  // Highest first; the ones not found (0) last, in the order given.
  std::stable_sort(windows.begin(), windows.end(),
                   [&](Window a, Window b) { return rank(a) > rank(b); });
  return windows;
}

Window Ewmh::ActiveWindow() {
  return x_.Long(x_.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW).value_or(None);
}

// EWMH uses 0xFFFFFFFF for a window shown on all desktops; it is passed on unchanged, so test for
// it before using the result as an index.
std::optional<unsigned long> Ewmh::DesktopOf(Window window) {
  return x_.Long(window, "_NET_WM_DESKTOP", XA_CARDINAL);
}

Window Ewmh::CurrentFocus() {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(x_.display(), &focus, &revert);
  return focus;
}

// The focus may be on an inner window without a class, so the climb stops at the nearest one that
// has WM_CLASS. When 16 steps find none, the manager's active window answers, which may be None.
Window Ewmh::FocusedClient() {
  Window window = CurrentFocus();
  // PointerRoot and None are no window; neither is the root.
  for (int depth = 0; depth < 16 && window != None && window != PointerRoot && window != x_.root();
       ++depth) {
    if (x_.Bytes(window, "WM_CLASS", XA_STRING)) return window;
    window = ParentOf(window);
  }
  return ActiveWindow();
}

bool Ewmh::FocusedClassIsOneOf(const std::vector<std::string>& classes) {
  const Window focused = FocusedClient();
  if (focused == None) return false;
  const WindowClass window_class = ClassOf(focused);
  return desktop::ClassIsOneOf(window_class.instance, window_class.name, classes);
}

// True for the window itself and for a focus nested in it, up to 16 levels counting the focus. The
// comparison comes before the root test, so the root can be asked about too.
bool Ewmh::HasFocus(Window window) {
  Window focus = CurrentFocus();
  for (int depth = 0; depth < 16 && focus != None && focus != PointerRoot; ++depth) {
    if (focus == window) return true;
    if (focus == x_.root()) return false;
    focus = ParentOf(focus);
  }
  return false;
}

// The client's own property goes first; XRes, where the server itself names the process behind the
// connection, is asked when that gives nothing usable.
std::optional<pid_t> Ewmh::ProcessOf(Window window) {
  // The property is a CARDINAL a client sets as it likes; a number past the process ids (a -5
  // written as 32 bits is 0xFFFFFFFB) is taken as no answer.
  if (const auto pid = x_.Long(window, "_NET_WM_PID", XA_CARDINAL);
      pid && *pid > 0 && *pid <= static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) {
    return static_cast<pid_t>(*pid);
  }
  XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  if (XResQueryClientIds(x_.display(), 1, &spec, &count, &ids) != Success) return std::nullopt;
  std::optional<pid_t> found;
  for (long i = 0; i < count && !found; ++i) {
    const pid_t pid = XResGetClientPid(&ids[i]);
    if (pid > 0) found = pid;
  }
  XResClientIdsDestroy(count, ids);
  return found;
}

// The bytes xterm, NUL, XTerm, NUL give instance xterm and name XTerm. Without a NUL the whole
// text is the instance and the name stays empty.
WindowClass Ewmh::ClassOf(Window window) {
  WindowClass result;
  const std::optional<std::string> bytes = x_.Bytes(window, "WM_CLASS", XA_STRING);
  if (!bytes) return result;
  // Two NUL-terminated strings, back to back.
  const size_t split = bytes->find('\0');
  result.instance = bytes->substr(0, split);
  if (split != std::string::npos) {
    const std::string rest = bytes->substr(split + 1);
    result.name = rest.substr(0, rest.find('\0'));
  }
  return result;
}

std::string Ewmh::TitleOf(Window window) {
  if (auto title = x_.Bytes(window, "_NET_WM_NAME", x_.atom("UTF8_STRING"))) return *title;
  return x_.Bytes(window, "WM_NAME", XA_STRING).value_or("");
}

bool Ewmh::HasAtom(Window window, const char* property, const char* value) {
  const auto atoms = x_.Longs(window, property, XA_ATOM);
  return atoms && std::find(atoms->begin(), atoms->end(), x_.atom(value)) != atoms->end();
}

bool Ewmh::IsDock(Window window) {
  return HasAtom(window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK");
}

bool Ewmh::IsHidden(Window window) {
  return HasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN");
}

std::optional<ClientArea> Ewmh::ClientAreaOf(Window window) {
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  if (XGetGeometry(x_.display(), window, &root, &x, &y, &width, &height, &border, &depth) == 0) {
    return std::nullopt;
  }
  // XGetGeometry's x and y are relative to the parent, often a frame, so the place on the screen
  // comes from translating the window's own corner 0, 0 to the root.
  Window child;
  int root_x, root_y;
  if (!XTranslateCoordinates(x_.display(), window, x_.root(), 0, 0, &root_x, &root_y, &child)) {
    return std::nullopt;
  }
  return ClientArea{root_x, root_y, width, height};
}

}  // namespace platform::x11
