/*
 * Turns the preferences file's words into Follow values and back, and settles `auto` into one
 * desktop with the reason for it. Both name lookups scan the same table, so a word and its value
 * cannot drift apart. The decision reads the environment through a function it is given; the
 * one-argument overload passes getenv and the build's X11 flag.
 */
#include "follow_choice.h"

#include <array>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

namespace preferences {
namespace {

constexpr std::array<std::pair<Follow, const char*>, 5> kNames = {{
    {Follow::kNone, "none"},
    {Follow::kAuto, "auto"},
    {Follow::kGnome, "gnome"},
    {Follow::kKde, "kde"},
    {Follow::kX11, "x11"},
}};

// The desktop one entry of XDG_CURRENT_DESKTOP names. Desktops built on GNOME say so in an entry
// of their own ("ubuntu:GNOME", "Budgie:GNOME") or a GNOME- one ("GNOME-Classic",
// "GNOME-Flashback").
Follow DesktopOfEntry(std::string_view entry) {
  // The hyphen is part of the prefix, so a longer word that merely begins with GNOME does not
  // count. Case matters too.
  if (entry == "GNOME" || entry.starts_with("GNOME-")) return Follow::kGnome;
  if (entry == "KDE") return Follow::kKde;
  return Follow::kNone;
}

}  // namespace

const char* FollowName(Follow follow) {
  for (const auto& [which, name] : kNames) {
    if (which == follow) return name;
  }
  return "none";
}

const char* DesktopName(Follow follow) {
  switch (follow) {
    case Follow::kGnome:
      return "GNOME";
    case Follow::kKde:
      return "KDE Plasma";
    case Follow::kX11:
      return "the X server";
    case Follow::kNone:
    case Follow::kAuto:
      break;
  }
  return "no desktop";
}

std::optional<Follow> FollowNamed(std::string_view name) {
  for (const auto& [which, known] : kNames) {
    if (name == known) return which;
  }
  return std::nullopt;
}

FollowResolved ResolveFollow(Follow asked, const Environment& environment, bool have_x11) {
  // An explicit choice goes back as it is, without a look at the environment or have_x11.
  if (asked != Follow::kAuto) return {asked, ""};
  const char* current = environment("XDG_CURRENT_DESKTOP");
  if (current != nullptr) {
    std::string_view list = current;
    while (!list.empty()) {
      const size_t colon = list.find(':');
      const std::string_view entry = list.substr(0, colon);
      if (const Follow desktop = DesktopOfEntry(entry); desktop != Follow::kNone) {
        return {desktop, fmt::format("XDG_CURRENT_DESKTOP is {}", current)};
      }
      // With "ubuntu:GNOME" the colon is at 6: "ubuntu" matches nothing and the list becomes
      // "GNOME". The last entry has no colon, and npos + 1 would wrap to 0 and read it again
      // forever, so the list is emptied instead.
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
  }
  const std::string desktops =
      current == nullptr
          ? std::string("XDG_CURRENT_DESKTOP is unset")
          : fmt::format("XDG_CURRENT_DESKTOP ({}) names neither GNOME nor KDE", current);
  const char* display = environment("DISPLAY");
  if (!have_x11) return {Follow::kNone, desktops + " and this host was built without X11"};
  // An empty DISPLAY counts as unset.
  if (display == nullptr || *display == '\0') {
    return {Follow::kNone, desktops + " and DISPLAY is unset"};
  }
  return {Follow::kX11, fmt::format("{} and DISPLAY is {}", desktops, display)};
}

FollowResolved ResolveFollow(Follow asked) {
#ifdef SCROLLWICK_HAVE_X11
  constexpr bool kHaveX11 = true;
#else
  constexpr bool kHaveX11 = false;
#endif
  return ResolveFollow(
      asked, [](const char* name) { return std::getenv(name); }, kHaveX11);
}

}  // namespace preferences
