/*
 * Checks how a window's instance and class names become an application signature, and which of
 * them mark a browser.
 */
#include <gtest/gtest.h>

#include "platform/x11/Signatures.h"

namespace {

using platform::x11::ClassSignature;
using platform::x11::DefaultBrowserClasses;
using platform::x11::IsBrowserClass;

TEST(Signatures, ComeFromTheClass) {
  EXPECT_EQ(ClassSignature("xterm", "XTerm"), "application/x-vnd.x11-xterm");
  EXPECT_EQ(ClassSignature("gimp", "Gimp-2.10"), "application/x-vnd.x11-gimp-2.10");
  // The instance name stands in when the class is empty.
  EXPECT_EQ(ClassSignature("only", ""), "application/x-vnd.x11-only");
  EXPECT_EQ(ClassSignature("", ""), "application/x-vnd.x11-unknown");
  // The space, the slash and both bytes of the accented letter each become a dash.
  EXPECT_EQ(ClassSignature("a", "My App/\xC3\xA9"), "application/x-vnd.x11-my-app---");
}

TEST(Signatures, BrowsersByClassIgnoringCase) {
  const auto defaults = DefaultBrowserClasses();
  EXPECT_TRUE(IsBrowserClass("Navigator", "firefox-esr", defaults));
  EXPECT_TRUE(IsBrowserClass("chromium", "Chromium", defaults));
  EXPECT_FALSE(IsBrowserClass("xterm", "XTerm", defaults));
  // The class decides when there is one; the instance counts only without it.
  EXPECT_FALSE(IsBrowserClass("firefox", "Thunderbird", defaults));
  EXPECT_TRUE(IsBrowserClass("netsurf", "", {"NetSurf"}));
  EXPECT_FALSE(IsBrowserClass("", "", defaults));
}

}  // namespace
