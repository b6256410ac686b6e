// The desktop contract seen from the platform's calls: with a desktop of the test's own installed,
// every call the add-on makes reaches it (and the simulated desktop is not asked), its answers
// come back through the platform's structures, and the effects still go to the observer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/control/Backends.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/DryRunPrograms.h"
#include "platform/desktop/Messenger.h"
#include "platform/desktop/Roster.h"
#include "platform/desktop/Shell.h"
#include "platform/desktop/WindowServer.h"
#include "platform/desktop/Workspaces.h"
#include "support/DesktopTest.h"

namespace {

using platform::desktop::RunningApp;
using platform::desktop::ServerWindow;
using ::testing::ElementsAre;

// A desktop with one application (team 7) and one of its windows (token 3), that answers every
// scripting message with `reply_status` and writes down each request it gets.
class FakeDesktop final : public platform::desktop::DesktopBackend {
 public:
  // The answers here are fixed and unlike each other, so a test can tell which call a value came
  // from.
  int32 CurrentWorkspace() override { return 2; }
  int32 CountWorkspaces() override { return 4; }
  void ActivateWorkspace(int32 index) override { Note("activate " + std::to_string(index)); }
  std::vector<team_id> ListApps() override { return {7}; }
  std::optional<RunningApp> ActiveApp() override { return kApp; }
  std::optional<RunningApp> FindApp(team_id team) override {
    return team == kApp.team ? std::optional(kApp) : std::nullopt;
  }
  std::optional<RunningApp> FindApp(std::string_view signature) override {
    return signature == kApp.signature ? std::optional(kApp) : std::nullopt;
  }
  std::vector<int32> WindowTokens(team_id team) override {
    return team == kApp.team ? std::vector<int32>{3} : std::vector<int32>{};
  }
  std::optional<ServerWindow> FindWindow(int32 token) override {
    if (token != 3) return std::nullopt;
    return ServerWindow{3, 7, "Notes", 10, 20, 110, 220};
  }
  status_t MinimizeTeam(team_id team, BRect, bool zoom) override {
    // Written down before the team is checked, so a request for an unknown team shows up in the
    // list too.
    Note("minimize " + std::to_string(team) + (zoom ? " zoom" : ""));
    return team == kApp.team ? B_OK : B_BAD_TEAM_ID;
  }
  status_t DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                          bigtime_t reply_timeout) override {
    // A null reply pointer is what marks a message nobody waits for, and the timeout is noted only
    // when there is a reply to wait for.
    Note("deliver " + std::to_string(team) + " " + WhatToString(message.what) +
         (reply != nullptr ? " timeout=" + std::to_string(reply_timeout) : " no-reply"));
    // The reply is filled in only on success, so a test can see from an untouched reply that a
    // failure handed nothing back.
    if (reply != nullptr && reply_status == B_OK) *reply = BMessage('RPLY');
    return reply_status;
  }
  status_t Launch(const entry_ref& entry) override {
    Note("launch " + entry.path);
    // A failure on purpose: a caller that gets this status back got it from here, not from a
    // program that really started.
    return B_LAUNCH_FAILED;
  }
  int RunShellCommand(const char* command_line) override {
    Note(std::string("shell ") + command_line);
    return 256;  // the wait status of "exit 1"
  }

  std::vector<std::string> requests;
  status_t reply_status = B_OK;

 private:
  // The one application this desktop knows. Both lookups, the window tokens and the minimising
  // compare against it, so any other team or signature is unknown.
  inline static const RunningApp kApp{7, "application/x-vnd.Fake"};
  void Note(std::string request) { requests.push_back(std::move(request)); }
};

// Puts the fake in front of the simulated desktop for each test. Team 99 exists only in the
// simulated one, so finding it means that a call went to the wrong desktop.
class DesktopBackendTest : public testing_support::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    // The simulated desktop has an application of its own, which must never show through.
    desktop().AddApp(99, "application/x-vnd.Simulated");
    platform::desktop::SetDesktopBackend(&fake);
  }

  // Installed by address, so it has to be a member that lives as long as the test body runs.
  FakeDesktop fake;
};

// One call must show up twice: as a request to the installed desktop and as an effect told to the
// observer.
TEST_F(DesktopBackendTest, WorkspacesComeFromTheInstalledDesktop) {
  EXPECT_EQ(current_workspace(), 2);
  activate_workspace(3);
  EXPECT_THAT(fake.requests, ElementsAre("activate 3"));
  EXPECT_THAT(DesktopEffects(), ElementsAre("workspace 3"));
}

TEST_F(DesktopBackendTest, TheRosterAnswersWithTheInstalledDesktopsApplications) {
  BList list;
  be_roster->GetAppList(&list);
  ASSERT_EQ(list.CountItems(), 1);
  // The list's pointer slots hold the team numbers themselves, so the item is cast back to an
  // integer and there is nothing to free.
  EXPECT_EQ(reinterpret_cast<intptr_t>(list.ItemAt(0)), 7);

  app_info info;
  ASSERT_EQ(be_roster->GetActiveAppInfo(&info), B_OK);
  EXPECT_EQ(info.team, 7);
  EXPECT_STREQ(info.signature, "application/x-vnd.Fake");
  // Team 99 and the simulated signature are unknown to the fake, and the two lookups fail with
  // different statuses: a bad team id for a number, a general error for a signature.
  EXPECT_EQ(be_roster->GetRunningAppInfo(99, &info), B_BAD_TEAM_ID);
  EXPECT_EQ(be_roster->GetAppInfo("application/x-vnd.Simulated", &info), B_ERROR);
  ASSERT_EQ(be_roster->GetAppInfo("application/x-vnd.Fake", &info), B_OK);
  EXPECT_EQ(info.team, 7);
}

TEST_F(DesktopBackendTest, WindowsAndMinimisingGoThroughTheInstalledDesktop) {
  int32 count = -1;
  // The token array and the window record below are both handed to the caller, who releases them
  // with free.
  int32* tokens = get_token_list(7, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(tokens[0], 3);
  std::free(tokens);
  window_info* window = get_window_info(3);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->team, 7);
  EXPECT_EQ(window->window_right, 110);
  EXPECT_STREQ(window->name, "Notes");
  std::free(window);

  EXPECT_EQ(do_minimize_team(BRect(), 7, true), B_OK);
  EXPECT_EQ(do_minimize_team(BRect(), 99, false), B_BAD_TEAM_ID);
  EXPECT_THAT(fake.requests, ElementsAre("minimize 7 zoom", "minimize 99"));
  // Both calls are reported, the one that failed for team 99 as well as the one that worked.
  EXPECT_EQ(DesktopEffects().size(), 2u);
}

// What the desktop says of a scripting message, and what the messenger makes of it.
struct DeliveryCase {
  // The status the fake returns from DeliverMessage, before the messenger translates it.
  status_t desktop_says;
  status_t send_returns;
  bool reported;  // the observer sees the message
};

// GoogleTest finds this by its name and argument types and uses it to describe the parameter when
// a case fails.
void PrintTo(const DeliveryCase& c, std::ostream* os) {
  *os << "desktop says " << c.desktop_says;
}

class MessengerDeliveryTest : public DesktopBackendTest,
                              public ::testing::WithParamInterface<DeliveryCase> {};

// Runs once for each row of the table below, each time with a fresh fixture and so with an empty
// request list.
TEST_P(MessengerDeliveryTest, MapsTheDesktopsAnswer) {
  fake.reply_status = GetParam().desktop_says;
  status_t status = B_ERROR;
  // A team of -1 leaves the signature to pick the target, which the fake resolves to team 7; that
  // is the team the delivery below must name.
  BMessenger messenger("application/x-vnd.Fake", -1, &status);
  ASSERT_EQ(status, B_OK);
  BMessage query(B_GET_PROPERTY);
  BMessage reply;
  // The two timeouts differ so that the request shows which one reaches the desktop: it is the
  // last, the wait for a reply, 500000 microseconds.
  EXPECT_EQ(messenger.SendMessage(&query, &reply, B_INFINITE_TIMEOUT, 500000),
            GetParam().send_returns);
  // A reply that was never filled in keeps the zero code it was constructed with.
  EXPECT_EQ(reply.what, GetParam().send_returns == B_OK ? 'RPLY' : 0u);
  EXPECT_THAT(fake.requests, ElementsAre("deliver 7 PGET timeout=500000"));
  EXPECT_EQ(DesktopEffects().size(), GetParam().reported ? 1u : 0u);
}

// A timeout counts as sent, because only the answer is lacking, so it is reported. A bad port and
// a general error both reach the caller as a bad port, and neither is reported.
INSTANTIATE_TEST_SUITE_P(Answers, MessengerDeliveryTest,
                         ::testing::Values(DeliveryCase{B_OK, B_OK, true},
                                           DeliveryCase{B_TIMED_OUT, B_TIMED_OUT, true},
                                           DeliveryCase{B_BAD_PORT_ID, B_BAD_PORT_ID, false},
                                           DeliveryCase{B_ERROR, B_BAD_PORT_ID, false}));

// Here the target is given by team number with no signature. Leaving out the reply argument must
// arrive at the desktop as a null reply.
TEST_F(DesktopBackendTest, AMessageWithoutAReplyIsNotWaitedFor) {
  BMessenger messenger(nullptr, 7);
  ASSERT_TRUE(messenger.IsValid());
  BMessage command('ZZZZ');
  EXPECT_EQ(messenger.SendMessage(&command), B_OK);
  EXPECT_THAT(fake.requests, ElementsAre("deliver 7 ZZZZ no-reply"));
}

// The status 256 and the launch failure are the fake's own answers and come back unchanged. The
// entry's first path, the one under /boot, is what the desktop is given, and the failed launch is
// still an effect.
TEST_F(DesktopBackendTest, ProgramsRunWhereTheInstalledDesktopRunsThem) {
  EXPECT_EQ(platform::RunShellCommand("exit 1"), 256);
  const entry_ref entry{"/boot/home/notes", "/nowhere/notes"};
  EXPECT_EQ(be_roster->Launch(&entry), B_LAUNCH_FAILED);
  EXPECT_THAT(fake.requests, ElementsAre("shell exit 1", "launch /boot/home/notes"));
  EXPECT_EQ(DesktopEffects().size(), 2u);
}

// A separate programs backend takes over shell lines and launches only. The workspace call still
// goes to the desktop, so each fake must hold its own requests and none of the other's.
TEST_F(DesktopBackendTest, ProgramsInstalledApartRunWhatTheWindowManagerDoesNot) {
  FakeDesktop programs;
  platform::desktop::SetProgramsBackend(&programs);
  EXPECT_EQ(platform::RunShellCommand("exit 1"), 256);
  const entry_ref entry{"/boot/home/notes", "/nowhere/notes"};
  EXPECT_EQ(be_roster->Launch(&entry), B_LAUNCH_FAILED);
  activate_workspace(1);
  EXPECT_THAT(programs.requests, ElementsAre("shell exit 1", "launch /boot/home/notes"));
  EXPECT_THAT(fake.requests, ElementsAre("activate 1"));
}

// A dry run's programs: every launch and shell command is reported, none is run, and a launch
// still says whether the entry could be opened.
TEST_F(DesktopBackendTest, DryRunProgramsReportButRunNothing) {
  platform::desktop::DryRunPrograms dry_run;
  platform::desktop::SetProgramsBackend(&dry_run);
  // Both the shell line and the script would create this file, so its absence at the end proves
  // that neither ran.
  const std::string marker = boot_directory + "/ran";
  // A shell line that is only reported counts as a success, with wait status 0.
  EXPECT_EQ(platform::RunShellCommand(("touch " + marker).c_str()), 0);
  const std::string script = boot_directory + "/touch-it";
  WriteBootFile("/boot/touch-it", "#!/bin/sh\ntouch " + marker + "\n");
  // The script must be executable, or its launch might fail for that reason and its not running
  // would prove nothing.
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  const entry_ref runs{"/boot/touch-it", script};
  EXPECT_EQ(be_roster->Launch(&runs), B_OK);
  const entry_ref missing{"/boot/home/none", boot_directory + "/none"};
  EXPECT_EQ(be_roster->Launch(&missing), B_ENTRY_NOT_FOUND);
  EXPECT_NE(::access(marker.c_str(), F_OK), 0);
  // One shell line, one launch that could start and one that could not: the failed launch is
  // reported as well.
  EXPECT_EQ(DesktopEffects().size(), 3u);
  // The fake is still the installed desktop, yet none of the program calls may fall back to it.
  EXPECT_TRUE(fake.requests.empty());
}

// With no desktop installed nothing answers, not even the simulated desktop: every call fails as
// a desktop's failing call does, and nothing is run.
TEST_F(DesktopBackendTest, WithoutAnInstalledDesktopEveryCallFails) {
  platform::desktop::SetDesktopBackend(nullptr);
  app_info info;
  // Team 99 and its signature do exist in the simulated desktop, so these failures show that it is
  // not used as a substitute.
  EXPECT_EQ(be_roster->GetRunningAppInfo(99, &info), B_BAD_TEAM_ID);
  EXPECT_EQ(be_roster->GetAppInfo("application/x-vnd.Simulated", &info), B_ERROR);
  EXPECT_EQ(be_roster->GetActiveAppInfo(&info), B_ERROR);
  BList list;
  be_roster->GetAppList(&list);
  EXPECT_EQ(list.CountItems(), 0);
  EXPECT_EQ(current_workspace(), 0);
  int32 count = -1;
  // The list may be null when there are no tokens, which free accepts; the count is what must be
  // set, from -1 to 0.
  std::free(get_token_list(99, &count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(get_window_info(3), nullptr);
  EXPECT_EQ(do_minimize_team(BRect(), 99, false), B_BAD_TEAM_ID);
  BMessenger messenger(nullptr, 99);
  BMessage command('ZZZZ');
  EXPECT_EQ(messenger.SendMessage(&command), B_BAD_PORT_ID);
  const std::string marker = boot_directory + "/ran";
  // Without a desktop the result is -1, unlike the 0 of a dry run, so a caller can tell that the
  // line was refused.
  EXPECT_EQ(platform::RunShellCommand(("touch " + marker).c_str()), -1);
  // The local path names a real program, so the launch fails for want of a desktop and not for
  // want of a file.
  const entry_ref entry{"/boot/home/notes", "/bin/true"};
  EXPECT_EQ(be_roster->Launch(&entry), B_LAUNCH_FAILED);
  EXPECT_NE(::access(marker.c_str(), F_OK), 0);
  EXPECT_TRUE(fake.requests.empty());
}

}  // namespace
