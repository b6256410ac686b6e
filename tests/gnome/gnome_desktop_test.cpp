// The GNOME desktop and its extension on a private GNOME Shell: what opening it says when the
// extension is not enabled, the extension refusing another user, and a Shell that goes away.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include "GnomeAddonTest.h"
#include "GnomeSession.h"

namespace gnome_testing {
namespace {

// The tests start a private Shell, with or without the extension enabled, and look at how a
// connection to it succeeds, is refused or is lost. They reach the session in two ways:
// ConnectAsUser goes in as the session's user, while CallAsThisUser and a direct
// GnomeDesktop::Open use the test process's own identity. Each test checks session.error() before
// using the session, so a Shell that did not start is reported as that and not as a wrong answer.
TEST(GnomeDesktopTest, WithoutTheExtensionEnabledOpeningSaysHowToEnableIt) {
  SKIP_WITHOUT_GNOME_SHELL();
  GnomeSession session(false);
  ASSERT_EQ(session.error(), "");
  std::string error;
  EXPECT_EQ(session.ConnectAsUser({}, error), nullptr);
  EXPECT_NE(error.find("gnome-extensions enable scrollwick@scrollwick.invalid"), std::string::npos)
      << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// The extension's ListWindows called on `address` by this process, as itself.
std::string CallAsThisUser(const std::string& address, const char* method) {
  sd_bus* bus = nullptr;
  sd_bus_new(&bus);
  sd_bus_set_address(bus, address.c_str());
  // Marks the connection as one to a message bus, so that starting it performs the Hello exchange
  // which a bus requires before other calls.
  sd_bus_set_bus_client(bus, 1);
  if (sd_bus_start(bus) < 0) {
    sd_bus_unref(bus);
    return "no connection";
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int result =
      sd_bus_call_method(bus, platform::gnome::kShellBusName, platform::gnome::kShellObjectPath,
                         "org.scrollwick.GnomeShell1", method, &error, &reply, "");
  // A refusal is reported by its D-Bus error name, which the caller compares; "failed" covers an
  // error without a name. The name is copied into the string here because the next line frees it.
  std::string answer = result >= 0 ? "answered" : (error.name != nullptr ? error.name : "failed");
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return answer;
}

TEST(GnomeDesktopTest, TheExtensionAnswersOnlyTheUserWhoRunsTheShell) {
  SKIP_WITHOUT_GNOME_SHELL();
  GnomeSession session(true);
  ASSERT_EQ(session.error(), "");
  // This process is root; the session's bus admits it, the extension does not.
  ASSERT_NE(::geteuid(), session.uid());
  for (const char* method : {"ListWindows", "GetWorkspaces"}) {
    EXPECT_EQ(CallAsThisUser(session.bus_address(), method),
              "org.freedesktop.DBus.Error.AccessDenied")
        << method;
  }
  std::string error;
  platform::gnome::GnomeOptions options;
  options.bus_address = session.bus_address();
  EXPECT_EQ(platform::gnome::GnomeDesktop::Open(options, error), nullptr);
  EXPECT_NE(error.find(fmt::format("only user {}", session.uid())), std::string::npos) << error;
  // The same session accepts its own user, so the refusals above come from who is asking and not
  // from an extension that fails to run.
  EXPECT_NE(session.ConnectAsUser({}, error), nullptr) << error;
}

TEST(GnomeDesktopTest, AShellThatWentAwayLeavesOneWorkspaceAndNoApplications) {
  SKIP_WITHOUT_GNOME_SHELL();
  GnomeSession session(true);
  ASSERT_EQ(session.error(), "");
  std::mutex mutex;
  std::vector<std::string> lost;
  platform::gnome::GnomeOptions options;
  // The callback holds references to mutex and lost. Both are declared before desktop and so
  // outlive it.
  options.lost = [&](const std::string& why) {
    std::lock_guard lock(mutex);
    lost.push_back(why);
  };
  std::string error;
  std::unique_ptr<platform::gnome::GnomeDesktop> desktop = session.ConnectAsUser(options, error);
  ASSERT_NE(desktop, nullptr) << error;
  session.OpenWindow("notes", "notes");
  // An application and three workspaces are seen first, so the empty list and the count of 1 below
  // can be put down to the Shell's end.
  ASSERT_TRUE(Eventually([&] { return desktop->ListApps().size() == 1; })) << session.ShellLog();
  ASSERT_EQ(desktop->CountWorkspaces(), 3);

  session.EndShell();
  EXPECT_EQ(desktop->ListApps(), std::vector<team_id>{});
  EXPECT_EQ(desktop->CountWorkspaces(), 1);
  EXPECT_EQ(desktop->CurrentWorkspace(), 0);
  EXPECT_FALSE(desktop->ActiveApp().has_value());
  // One more request after the loss: it has to return without a Shell, and it must not add a
  // second entry to lost.
  desktop->ActivateWorkspace(1);
  // Locked after the last call on desktop, because a callback made on this thread while the lock
  // was held would deadlock.
  std::lock_guard lock(mutex);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_NE(lost[0].find("went away"), std::string::npos) << lost[0];
}

}  // namespace
}  // namespace gnome_testing
