// Where the keyboard layout the desktop types in is found: the X server's map, a compositor, a
// desktop's settings, the system's console setting. A virtual keyboard's key codes are read by
// the desktop through that layout, so a text must be typed in it, not in the layout of this
// process' environment.
//
// A source is asked again each time a text begins, so it follows the user switching layouts;
// what it reads must be cheap (a small file, a round trip to a local server).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/uinput/KeyboardLayout.h"

namespace platform::uinput {

struct LayoutChoice {
  LayoutNames names;   // one layout, when the source names it
  std::string keymap;  // or a whole keymap in xkbcommon's text form, when it has one
  uint32_t group = 0;  // the keymap's layout in use
  std::string origin;  // where it came from, for messages: "the X server's keyboard map on :0"

  bool operator==(const LayoutChoice&) const = default;
};

class LayoutSource {
 public:
  virtual ~LayoutSource() = default;
  // The layout in use now; nothing, with `why` (empty when there is nothing to say), when this
  // source cannot tell. Called from any thread, one call at a time.
  virtual std::optional<LayoutChoice> Current(std::string& why) = 0;
};

// A source made only when first asked (a connection to a server, a library's start), so that the
// sources after the one followed cost nothing; `open` says why it cannot be had.
std::unique_ptr<LayoutSource> OpenedWhenAsked(
    std::function<std::unique_ptr<LayoutSource>(std::string& why)> open);

// Whether a name read from a desktop's settings may go to libxkbcommon, which looks names up as
// files of its data directory: letters, digits and "_-+:,." only, so no path leads elsewhere.
bool IsPlainXkbName(std::string_view name);
// What another program sent, fit for a message: at most a line of it, and what is not printable
// ASCII (a terminal's control sequence, say) as '?'.
std::string ShownText(std::string_view text);
// The first item of a comma-separated list ("us,fr" gives "us").
std::string FirstOfList(std::string_view list);
// Names read from elsewhere, kept only when every one is plain; nothing without a layout.
std::optional<LayoutNames> CheckedNames(LayoutNames names, std::string& why);

}  // namespace platform::uinput
