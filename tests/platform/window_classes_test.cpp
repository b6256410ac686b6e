/*
 * Checks what is decided from a window's WM_CLASS pair, instance and class: the signature made for
 * its program, and whether it counts as a browser or a terminal.
 */
#include <gtest/gtest.h>

#include "platform/desktop/WindowClasses.h"

namespace {

using platform::desktop::ClassIsOneOf;
using platform::desktop::ClassSignature;
using platform::desktop::DefaultBrowserClasses;
using platform::desktop::DefaultTerminalClasses;

// The class is used in lower case, the instance stands in when the class is empty, and "unknown"
// when both are.
TEST(Signatures, ComeFromTheClass) {
  EXPECT_EQ(ClassSignature("xterm", "XTerm"), "application/x-vnd.x11-xterm");
  EXPECT_EQ(ClassSignature("gimp", "Gimp-2.10"), "application/x-vnd.x11-gimp-2.10");
  EXPECT_EQ(ClassSignature("only", ""), "application/x-vnd.x11-only");
  EXPECT_EQ(ClassSignature("", ""), "application/x-vnd.x11-unknown");
  // Space, slash and each of the two bytes of the accented letter become a hyphen, hence three at
  // the end.
  EXPECT_EQ(ClassSignature("a", "My App/\xC3\xA9"), "application/x-vnd.x11-my-app---");
}

// The class decides: an instance "firefox" under the class "Thunderbird" is no browser. With an
// empty class the instance is compared instead, as "netsurf" shows.
TEST(Signatures, BrowsersByClassIgnoringCase) {
  const auto defaults = DefaultBrowserClasses();
  EXPECT_TRUE(ClassIsOneOf("Navigator", "firefox-esr", defaults));
  EXPECT_TRUE(ClassIsOneOf("chromium", "Chromium", defaults));
  EXPECT_FALSE(ClassIsOneOf("xterm", "XTerm", defaults));
  EXPECT_FALSE(ClassIsOneOf("firefox", "Thunderbird", defaults));
  EXPECT_TRUE(ClassIsOneOf("netsurf", "", {"NetSurf"}));
  EXPECT_FALSE(ClassIsOneOf("", "", defaults));
}

TEST(Signatures, TerminalsByClassIgnoringCase) {
  const auto defaults = DefaultTerminalClasses();
  // Each as its windows say it in WM_CLASS: instance, then class.
  const std::pair<const char*, const char*> terminals[] = {
      {"xterm", "XTerm"},
      {"gnome-terminal-server", "Gnome-terminal"},
      {"urxvt", "URxvt"},
      {"konsole", "konsole"},
      {"xfce4-terminal", "Xfce4-terminal"},
      {"Alacritty", "Alacritty"},
      {"st-256color", "st-256color"},
      {"org.wezfurlong.wezterm", "org.wezfurlong.wezterm"}};
  for (const auto& [instance, name] : terminals) {
    EXPECT_TRUE(ClassIsOneOf(instance, name, defaults)) << name;
  }
  // The last pair has a terminal-like instance, which must not outweigh its class.
  for (const auto& [instance, name] :
       {std::pair{"Navigator", "firefox"}, {"gedit", "Gedit"}, {"terminal", "Editor"}}) {
    EXPECT_FALSE(ClassIsOneOf(instance, name, defaults)) << name;
  }
}

}  // namespace
