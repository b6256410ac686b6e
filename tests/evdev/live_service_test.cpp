// Live mode's service on a session bus of the test's own, with the host in process over mocked
// input devices: a press reaches a subscribed client with the action it ran, Apply writes the
// settings file in its place and the add-on reads it again, Validate and the properties give the
// checker's words, another user is refused, and live mode goes on without a bus.
#include <csignal>
#include <future>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include "LiveClient.h"
#include "PrivateBus.h"
#include "child_process.h"
#include "evdev/mock/MockInputBus.h"
#include "host_session.h"
#include "host_test_support.h"
#include "live_service.h"
#include "support/InotifyWait.h"
#include "support/PreloadedAddon.h"

namespace {

using live_testing::Button;
using live_testing::LiveClient;
using live_testing::Mouse;
using live_testing::Press;
using live_testing::Warning;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// This bounds how long EndHost waits for the live run to return after its signal; a run that takes
// longer aborts the whole test process.
constexpr std::chrono::seconds kRunLimit{60};

// The host runs on a second thread of this process while the test's own thread plugs mice, writes
// frames and talks over D-Bus. A test writes its settings and plugs its first mouse, then starts
// the host with StartServed, or with StartHost where no service is expected, and collects the
// run's result with EndHost.
class LiveServiceTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test's body but still call TearDown, which therefore
  // copes with a host that was never started.
  void SetUp() override {
    mock = std::make_unique<evdev_mock::MockInputBus>();
    bus = std::make_unique<live_testing::PrivateBus>(dir / "bus");
    ASSERT_FALSE(bus->Address().empty()) << bus->Error();
  }
  void TearDown() override {
    // The future is valid only between StartHost and EndHost, so a test that returned early still
    // has its run ended here, and one that called EndHost itself sends no second signal.
    if (run_.valid()) EndHost();
    // The run's thread uses the session, so it must have finished before this; the mocked devices
    // go after the session because the testbed has to outlast the backend that reads from it.
    session.reset();
    mock.reset();
    bus.reset();
  }

  // `input_server live --usb evdev --dry-run --boot DIR/boot --trace DIR/live.trace`, its
  // service on the test's bus.
  SessionSettings LiveSettings() const {
    SessionSettings settings;
    settings.addon_path = host_testing::kAddonPath;
    settings.boot = (dir / "boot").string();
    settings.trace_path = (dir / "live.trace").string();
    settings.dry_run = true;
    settings.usb = "evdev";
    settings.service = true;
    // The address is that of the private bus, so the service never appears on the session bus of
    // whoever runs the tests.
    settings.service_bus = bus->Address();
    return settings;
  }

  std::filesystem::path SettingsFile() const {
    return dir / "boot/home/config/settings/intelliMouse";
  }
  void WriteSettings(const std::string& content) const {
    std::filesystem::create_directories(SettingsFile().parent_path());
    host_testing::WriteFile(SettingsFile(), content);
  }

  // ASSERT_TRUE only returns from this function, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void StartHost(const SessionSettings& settings) {
    std::string error;
    int exit_code = 0;
    session = HostSession::Open(settings, error, exit_code);
    ASSERT_TRUE(session) << error;
    // The async policy forces a thread of its own; a deferred run would not begin until someone
    // asked for its result.
    run_ = std::async(std::launch::async, [this] { return session->RunLive(); });
  }

  // The host started, and a client of the test's own that has found the service.
  void StartServed() {
    ASSERT_NO_FATAL_FAILURE(StartHost(LiveSettings()));
    client = std::make_unique<LiveClient>(bus->Address());
    ASSERT_EQ(client->Error(), "");
    // Waiting here means that a test's first call or subscription cannot arrive before the service
    // is there.
    ASSERT_TRUE(client->WaitForService());
  }

  // The signal goes to the test process itself, so this may be called only while a run is under
  // way to take it, and once for each StartHost.
  LiveRun::Result EndHost() {
    kill(getpid(), SIGTERM);
    // A run that never ends would leave a thread nobody can join: fail loudly instead of hanging.
    if (run_.wait_for(kRunLimit) != std::future_status::ready) std::abort();
    // Taking the result leaves run_ invalid, which is how TearDown knows that nothing is left to
    // end.
    return run_.get();
  }

  // The whole trace is searched, so text written earlier in the run counts too. The result is
  // false if it has not come within ten seconds.
  bool WaitForTrace(const std::string& line) const {
    const std::filesystem::path trace = dir / "live.trace";
    return testing_support::WaitWatching(
        trace.string(), IN_MODIFY | IN_CLOSE_WRITE, std::chrono::seconds(10),
        [&] { return host_testing::ReadFile(trace).find(line) != std::string::npos; });
  }
  std::string LiveTrace() const { return host_testing::ReadFile(dir / "live.trace"); }

  // First of the members, so it is loaded before the mocks' threads start and unloaded last.
  testing_support::PreloadedAddon preloaded_addon{host_testing::kAddonPath};
  // Members are destroyed in reverse order, so the directory outlives the bus, the session and the
  // client declared below it.
  host_testing::TempDir dir;
  std::unique_ptr<evdev_mock::MockInputBus> mock;
  std::unique_ptr<live_testing::PrivateBus> bus;
  std::unique_ptr<HostSession> session;
  std::unique_ptr<LiveClient> client;

 private:
  // Declared last and so destroyed first: the destructor of a future from std::async waits for its
  // thread, which still needs the session.
  std::future<LiveRun::Result> run_;
};

TEST_F(LiveServiceTest, APressIsSignalledWithTheActionItRan) {
  // Each line is one button's action, counted from 0: the fourth line gives button 3 (BTN_SIDE)
  // code 22, the fifth gives button 4 (BTN_EXTRA) code 21.
  WriteSettings("0\n1\n2\n22\n21\n");
  evdev_mock::MockInputDevice& mouse = mock->Plug(evdev_mock::WheelMouse(5));
  ASSERT_NO_FATAL_FAILURE(StartServed());
  ASSERT_TRUE(client->Subscribe());
  mouse.Frame({{EV_REL, REL_X, 5}});  // no button changes: nothing to tell
  mouse.Frame({{EV_KEY, BTN_SIDE, 1}});
  mouse.Frame({{EV_KEY, BTN_SIDE, 0}});
  // Two buttons change in one frame, and each gets a signal of its own, the lower button first.
  // With the side button's press and release that makes the four awaited below.
  mouse.Frame({{EV_KEY, BTN_LEFT, 1}, {EV_KEY, BTN_EXTRA, 1}});
  ASSERT_TRUE(client->WaitUntil([&] { return client->presses.size() >= 4; }))
      << client->presses.size() << "\n"
      << LiveTrace();
  EXPECT_THAT(client->presses,
              ElementsAre(Press{"input/event5", 3, true, 22, "browser back"},
                          Press{"input/event5", 3, false, 22, "browser back"},
                          Press{"input/event5", 0, true, 0, "primary mouse button"},
                          Press{"input/event5", 4, true, 21, "browser forward"}));

  std::string error;
  EXPECT_THAT(client->Mice(error).value_or(std::vector<Mouse>{}),
              ElementsAre(Mouse{"input/event5", 0x046d, 0xc077, "/dev/input/event5", true,
                                "taken: a wheel mouse the add-on reads"}))
      << error;
  // A mouse plugged in is announced, with the roster's word on it.
  mock->Plug(evdev_mock::OtherVendorMouse(6));
  // The roster is read again only after the change is announced, since a read straight after Plug
  // could still give the old list.
  ASSERT_TRUE(client->WaitUntil([&] {
    return std::find(client->changed.begin(), client->changed.end(), "Mice") !=
           client->changed.end();
  }));
  const std::vector<Mouse> mice = client->Mice(error).value_or(std::vector<Mouse>{});
  ASSERT_THAT(mice, SizeIs(2)) << error;
  EXPECT_EQ(std::get<0>(mice[1]), "input/event6");
  EXPECT_FALSE(std::get<4>(mice[1]));
  EXPECT_THAT(std::get<5>(mice[1]), HasSubstr("not taken: vendor 1532"));
  EXPECT_TRUE(EndHost().ok);
}

TEST_F(LiveServiceTest, ApplyWritesTheFileInPlaceOfALinkAndTheAddOnReadsItAgain) {
  // The file's place holds a link out of the boot directory, which must lead nowhere.
  const std::filesystem::path outside = dir / "outside";
  // The target holds valid settings, so a host that followed the link would find a file and report
  // no missing one.
  host_testing::WriteFile(outside, "0\n1\n2\n43\n43\n");
  std::filesystem::create_directories(SettingsFile().parent_path());
  std::filesystem::create_symlink(outside, SettingsFile());
  evdev_mock::MockInputDevice& mouse = mock->Plug(evdev_mock::WheelMouse(5));
  ASSERT_NO_FATAL_FAILURE(StartServed());
  ASSERT_TRUE(client->Subscribe());
  std::string error;
  const std::vector<Warning> before = client->Warnings(error).value_or(std::vector<Warning>{});
  ASSERT_THAT(before, SizeIs(1)) << error;
  EXPECT_THAT(std::get<2>(before[0]), HasSubstr("no settings file"));

  const std::string applied = "0\n1\n2\n8 echo applied\n43\n";
  const std::optional<std::vector<Warning>> warnings = client->Apply(applied, error);
  ASSERT_TRUE(warnings) << error;
  EXPECT_THAT(*warnings, IsEmpty());
  struct stat info;
  // lstat looks at the name itself; stat would follow a link left in place and report its target
  // as a regular file.
  ASSERT_EQ(lstat(SettingsFile().c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // The mask keeps the permission bits along with set-user-ID, set-group-ID and sticky, so the
  // file must be readable and writable by its owner and carry nothing more.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(host_testing::ReadFile(SettingsFile()), applied);
  // The link's old target is unchanged, which shows that Apply replaced the link instead of
  // writing through it.
  EXPECT_EQ(host_testing::ReadFile(outside), "0\n1\n2\n43\n43\n");
  EXPECT_THAT(client->Buttons(error).value_or(std::vector<Button>{}),
              Contains(Button{3, 8, "run the text as a shell command", "echo applied"}))
      << error;

  // The add-on has read it again: the next press runs the new action.
  mouse.Frame({{EV_KEY, BTN_SIDE, 1}});
  // The trace shows the command's text, which the signal checked below does not carry: a press
  // gives only the code and its description.
  ASSERT_TRUE(WaitForTrace("system    \"echo applied\"")) << LiveTrace();
  ASSERT_TRUE(client->WaitUntil([&] { return !client->presses.empty(); }));
  EXPECT_EQ(client->presses[0],
            (Press{"input/event5", 3, true, 8, "run the text as a shell command"}));
  EXPECT_THAT(client->changed, Contains("Buttons"));
  EXPECT_THAT(client->changed, Contains("Warnings"));
  EXPECT_TRUE(EndHost().ok);
}

TEST_F(LiveServiceTest, ValidateAndThePropertiesGiveTheCheckersWarnings) {
  const std::string settings = "0\n# wheel\n2\n4\n5\n";
  WriteSettings(settings);
  mock->Plug(evdev_mock::WheelMouse(5));
  ASSERT_NO_FATAL_FAILURE(StartServed());
  std::string error;
  EXPECT_THAT(client->Warnings(error).value_or(std::vector<Warning>{}),
              ElementsAre(Warning{2, 1,
                                  "\"#\" is not a number: button 1 and every later one become "
                                  "primary mouse buttons"}))
      << error;
  const Button primary{0, 0, "primary mouse button", ""};
  EXPECT_THAT(client->Buttons(error).value_or(std::vector<Button>{}),
              ElementsAre(primary, Button{1, 0, "primary mouse button", ""},
                          Button{2, 0, "primary mouse button", ""},
                          Button{3, 0, "primary mouse button", ""},
                          Button{4, 0, "primary mouse button", ""}))
      << error;

  EXPECT_THAT(
      client->Validate("0\n1\n13\n\nKind regards\n15\n0\n", error).value_or(std::vector<Warning>{}),
      ElementsAre(Warning{5, 2,
                          "button 2: code 13 on line 3 has nothing after it, so its text "
                          "is taken from line 5"}))
      << error;
  // Optional tells a call that succeeded without warnings from one that failed; value_or with an
  // empty list would make the two look alike.
  EXPECT_THAT(client->Validate("0\n1\n2\n4\n5\n", error), testing::Optional(IsEmpty())) << error;
  // One character over the limit is enough for a refusal, which reaches the client as a D-Bus
  // error and no value.
  EXPECT_FALSE(client->Validate(std::string(LiveService::kLargestText + 1, '0'), error));
  EXPECT_THAT(error, HasSubstr("org.freedesktop.DBus.Error.InvalidArgs"));
  EXPECT_EQ(host_testing::ReadFile(SettingsFile()), settings);  // nothing written
  EXPECT_TRUE(EndHost().ok);
}

// The members of org.scrollwick.Live1 in introspection data, each with its arguments and the
// D-Bus annotations, whatever the order of attributes and members.
std::vector<std::string> Members(const std::string& xml) {
  const size_t begin = xml.find("<interface name=\"org.scrollwick.Live1\">");
  // The search starts at the interface's opening tag, so it finds that interface's end and not an
  // earlier one's. If the opening tag is missing, this search fails too and the result is empty.
  const size_t end = xml.find("</interface>", begin);
  if (begin == std::string::npos || end == std::string::npos) return {};
  const std::string interface = xml.substr(begin, end - begin);
  // Closing tags do not match, because a slash follows their opening bracket.
  const std::regex tag(R"(<(method|property|signal|arg|annotation)\b([^>]*)>)");
  // The pattern itself contains a parenthesis followed by a quote, which would end a raw string
  // without the extra delimiter.
  const std::regex attribute(R"re((\w+)="([^"]*)")re");
  std::vector<std::string> members;
  for (std::sregex_iterator found(interface.begin(), interface.end(), tag), last; found != last;
       ++found) {
    const std::string kind = (*found)[1];
    const std::string attributes = (*found)[2];
    std::vector<std::string> parts;
    for (std::sregex_iterator part(attributes.begin(), attributes.end(), attribute);
         part != std::sregex_iterator(); ++part) {
      parts.push_back((*part)[1].str() + "=" + (*part)[2].str());
    }
    // With the attributes sorted, an argument written type="s" name="text" and one written
    // name="text" type="s" both become "arg name=text type=s".
    std::sort(parts.begin(), parts.end());
    std::string described = kind;
    for (const std::string& part : parts) described += " " + part;
    if (kind == "method" || kind == "property" || kind == "signal") {
      members.push_back(described);
    } else if (!members.empty()) {
      // Arguments and annotations join the member before them in document order, so a changed
      // order of arguments still shows as a difference. One that comes before the first member is
      // left out.
      members.back() += "; " + described;
    }
  }
  std::sort(members.begin(), members.end());
  return members;
}

TEST_F(LiveServiceTest, TheObjectHasTheInterfaceThePackageInstalls) {
  mock->Plug(evdev_mock::WheelMouse(5));
  ASSERT_NO_FATAL_FAILURE(StartServed());
  std::string error;
  const std::optional<std::string> introspected = client->Introspect(error);
  ASSERT_TRUE(introspected) << error;
  const std::vector<std::string> installed =
      Members(host_testing::ReadFile(host_testing::kPackagingDir / "org.scrollwick.Live1.xml"));
  // The count guards the comparison below, which two empty lists would pass if the file were
  // missing or the parsing found nothing.
  ASSERT_THAT(installed, SizeIs(8));
  EXPECT_EQ(Members(*introspected), installed) << *introspected;
  EXPECT_TRUE(EndHost().ok);
}

// Another user's client, through dbus-send under setpriv (which sets the real, effective and saved
// user and group, and drops the groups), as root can make one.
host_testing::ChildResult CallAs(const std::string& user, const std::string& address,
                                 const std::vector<std::string>& call) {
  // The one id serves as both user and group. With --print-reply dbus-send waits for the answer,
  // so a refusal shows in its exit status and error output.
  std::vector<std::string> arguments = {live_testing::FindProgram("setpriv"),
                                        "--reuid=" + user,
                                        "--regid=" + user,
                                        "--clear-groups",
                                        live_testing::FindProgram("dbus-send"),
                                        "--bus=" + address,
                                        "--print-reply",
                                        "--dest=org.scrollwick.Live1",
                                        "/org/scrollwick/Live1"};
  arguments.insert(arguments.end(), call.begin(), call.end());
  return host_testing::RunChild(arguments);
}

TEST_F(LiveServiceTest, AnotherUsersCallsAreRefused) {
  // Skipping before the host starts leaves run_ invalid, so TearDown sends no signal.
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a client as another user";
  ASSERT_NE(live_testing::FindProgram("setpriv"), "") << "setpriv (util-linux) is not installed";
  ASSERT_NE(live_testing::FindProgram("dbus-send"), "")
      << "dbus-send is not installed (scripts/install-deps.sh installs dbus)";
  const std::string settings = "0\n1\n2\n22\n21\n";
  WriteSettings(settings);
  mock->Plug(evdev_mock::WheelMouse(5));
  ASSERT_NO_FATAL_FAILURE(StartServed());

  // The same call as the host's own user goes through: the bus lets the client in.
  const host_testing::ChildResult own =
      CallAs("0", bus->Address(), {"org.scrollwick.Live1.Validate", "string:0"});
  ASSERT_EQ(own.exit_status, 0) << own.err;
  // Methods and property reads are both tried, so a check on only one of the two paths would fail
  // the test.
  const std::vector<std::vector<std::string>> calls = {
      {"org.scrollwick.Live1.Validate", "string:0"},
      {"org.scrollwick.Live1.Apply", "string:8 echo another user was here\n"},
      {"org.scrollwick.Live1.Reload"},
      {"org.freedesktop.DBus.Properties.Get", "string:org.scrollwick.Live1", "string:Buttons"},
      {"org.freedesktop.DBus.Properties.GetAll", "string:org.scrollwick.Live1"},
  };
  for (const std::vector<std::string>& call : calls) {
    const host_testing::ChildResult other = CallAs("65534", bus->Address(), call);
    EXPECT_NE(other.exit_status, 0) << call[0] << ": " << other.out;
    // The error's name tells a refusal from other failures, such as a bus that could not be
    // reached.
    EXPECT_THAT(other.err, HasSubstr("org.freedesktop.DBus.Error.AccessDenied")) << call[0];
  }
  EXPECT_EQ(host_testing::ReadFile(SettingsFile()), settings);
  EXPECT_TRUE(EndHost().ok);
}

TEST_F(LiveServiceTest, WithoutASessionBusLiveModeGoesOnAndSaysSo) {
  WriteSettings("0\n1\n2\n43\n43\n");
  evdev_mock::MockInputDevice& mouse = mock->Plug(evdev_mock::WheelMouse(5));
  SessionSettings settings = LiveSettings();
  // Nothing is listening at this path in the test's directory, so connecting to it fails.
  settings.service_bus = "unix:path=" + (dir / "no-bus").string();
  ::testing::internal::CaptureStderr();
  // StartHost is used because StartServed would wait for a service that is not going to appear.
  ASSERT_NO_FATAL_FAILURE(StartHost(settings));
  mouse.Frame({{EV_KEY, BTN_LEFT, 1}});
  const bool traced = WaitForTrace("_MDN");
  const LiveRun::Result result = EndHost();
  // The output is collected after the run has ended, so it holds what the host wrote up to its
  // end.
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(traced) << LiveTrace();
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_THAT(said, HasSubstr("the live service org.scrollwick.Live1 is not offered")) << said;
}

}  // namespace
