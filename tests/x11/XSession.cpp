#include "XSession.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/x11/Ewmh.h"
#include "platform/x11/XConnection.h"
#include "support/ChildProcesses.h"

namespace x11_testing {
namespace {

using test_support::End;
using test_support::ReadLine;
using test_support::Spawn;
using test_support::Succeeds;

constexpr std::chrono::milliseconds kStartLimit{10000};
constexpr std::chrono::milliseconds kProbeWait{250};
// Where the daemon is, as the package tells D-Bus; the folder differs between architectures.
constexpr const char* kXfconfService = "/usr/share/dbus-1/services/org.xfce.Xfconf.service";

// StartManager waits for exactly the 4 desktops set here, so the two numbers change together. The
// empty keyboard and mouse sections bind nothing, which leaves keys and clicks to the tests.
constexpr const char* kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><animateIconify>no</animateIconify></theme>
  <desktops><number>4</number><firstdesk>1</firstdesk><popupTime>0</popupTime></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
)";

constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Four workspaces, and an activated window of another workspace brought over (xfwm4's default,
// said here since tests depend on it).
constexpr const char* kXfwm4Channel = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="workspace_count" type="int" value="4"/>
    <property name="activate_action" type="string" value="bring"/>
    <property name="focus_new" type="bool" value="true"/>
  </property>
</channel>
)";

// A configuration version, or fluxbox writes its defaults over the files.
constexpr const char* kFluxboxInit = R"(session.configVersion: 13
session.screen0.workspaces: 4
session.screen0.toolbar.visible: false
session.screen0.focusNewWindows: true
session.keyFile: ~/.fluxbox/keys
session.menuFile: ~/.fluxbox/menu
session.appsFile: ~/.fluxbox/apps
)";

constexpr const char* kIcewmPreferences = R"(ShowTaskBar=0
WorkspaceNames=" 1 ", " 2 ", " 3 ", " 4 "
)";

void WriteFile(const std::filesystem::path& path, const std::string& text,
               bool executable = false) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
  if (executable) {
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
  }
}

}  // namespace

const char* NameOf(XSession::Manager manager) {
  switch (manager) {
    case XSession::Manager::kNone:
      return "none";
    case XSession::Manager::kOpenbox:
      return "openbox";
    case XSession::Manager::kXfwm4:
      return "xfwm4";
    case XSession::Manager::kFluxbox:
      return "fluxbox";
    case XSession::Manager::kIcewm:
      return "icewm";
  }
  return "?";
}

XSession::XSession(Manager manager) {
  char scratch[] = "/tmp/scrollwick-x11-XXXXXX";
  if (::mkdtemp(scratch) == nullptr) {
    error_ = "no scratch directory";
    return;
  }
  scratch_ = scratch;
  StartServer();
  if (display_.empty() || manager == Manager::kNone) return;
  Launch launch;
  if (Prepare(manager, launch)) {
    StartManager(manager, launch);
  } else {
    display_.clear();
  }
}

XSession::~XSession() {
  // The server first: a window manager that lost it ends at once, where fluxbox, asked to end
  // while a window of another workspace had the focus, takes its time.
  End(server_);
  End(manager_);
  for (auto helper = helpers_.rbegin(); helper != helpers_.rend(); ++helper) End(*helper);
  if (!scratch_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }
}

void XSession::StartServer() {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return;
  }
  server_ = Spawn(
      {"Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
      {}, ready[1]);
  ::close(ready[1]);
  const std::optional<std::string> number =
      server_ > 0 ? ReadLine(ready[0], kStartLimit) : std::nullopt;
  ::close(ready[0]);
  if (!number) {
    error_ = "Xvfb did not start";
    return;
  }
  display_ = ":" + *number;
}

void XSession::KillServer() {
  if (server_ <= 0) return;
  ::kill(server_, SIGKILL);
  End(server_);
  server_ = -1;
}

bool XSession::Prepare(Manager manager, Launch& launch) {
  const std::string home = scratch_ + "/home";
  launch.environment = {"DISPLAY=" + display_,
                        "HOME=" + home,
                        "XDG_CONFIG_HOME=" + scratch_ + "/config",
                        "XDG_CACHE_HOME=" + scratch_ + "/cache",
                        "XDG_DATA_HOME=" + scratch_ + "/data",
                        "NO_AT_BRIDGE=1"};
  switch (manager) {
    case Manager::kOpenbox:
      WriteFile(scratch_ + "/rc.xml", kOpenboxConfig);
      launch.arguments = {"openbox", "--config-file", scratch_ + "/rc.xml"};
      return true;
    case Manager::kXfwm4:
      WriteFile(scratch_ + "/config/xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml", kXfwm4Channel);
      launch.arguments = {"xfwm4", "--compositor=off"};
      return StartXfconf(launch);
    case Manager::kFluxbox:
      WriteFile(home + "/.fluxbox/init", kFluxboxInit);
      for (const char* empty : {"keys", "menu", "apps"}) WriteFile(home + "/.fluxbox/" + empty, "");
      // It sets the background at start; the real tool would open a window of its own.
      WriteFile(scratch_ + "/bin/fbsetbg", "#!/bin/sh\nexit 0\n", true);
      launch.environment.push_back("PATH=" + scratch_ + "/bin:" +
                                   (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
      launch.arguments = {"fluxbox", "-rc", home + "/.fluxbox/init"};
      return true;
    case Manager::kIcewm:
      WriteFile(scratch_ + "/icewm/preferences", kIcewmPreferences);
      launch.environment.push_back("ICEWM_PRIVCFG=" + scratch_ + "/icewm");
      launch.arguments = {"icewm"};
      return true;
    case Manager::kNone:
      break;
  }
  return false;
}

// xfwm4 reads its settings from the xfconf daemon and exits without one. Both go on a session bus
// of their own, which starts no service by itself, so the daemon stays this session's child.
bool XSession::StartXfconf(Launch& launch) {
  WriteFile(scratch_ + "/bus.conf", kBusConfig);
  int address[2];
  if (::pipe2(address, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return false;
  }
  const pid_t bus = Spawn(
      {"dbus-daemon", "--config-file", scratch_ + "/bus.conf", "--nofork", "--print-address=3"},
      launch.environment, address[1]);
  ::close(address[1]);
  if (bus > 0) helpers_.push_back(bus);
  const std::optional<std::string> bus_address =
      bus > 0 ? ReadLine(address[0], kStartLimit) : std::nullopt;
  ::close(address[0]);
  if (!bus_address) {
    error_ = "the session bus for xfconfd did not start";
    return false;
  }
  launch.environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + *bus_address);
  std::ifstream service(kXfconfService);
  std::string line, daemon;
  while (daemon.empty() && std::getline(service, line)) {
    if (line.starts_with("Exec=")) daemon = line.substr(5);
  }
  if (daemon.empty()) {
    error_ = std::string("no xfconfd named in ") + kXfconfService + " (install xfconf)";
    return false;
  }
  const pid_t xfconfd = Spawn({daemon}, launch.environment, -1);
  if (xfconfd > 0) helpers_.push_back(xfconfd);
  const std::string limit =
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kStartLimit).count());
  // Returns as soon as the daemon has its name on the bus.
  if (xfconfd <= 0 ||
      !Succeeds(Spawn({"gdbus", "wait", "--session", "--timeout", limit, "org.xfce.Xfconf"},
                      launch.environment, -1))) {
    error_ = "xfconfd did not start";
    return false;
  }
  return true;
}

void XSession::StartManager(Manager manager, const Launch& launch) {
  std::string why;
  auto watcher = platform::x11::XConnection::Open(display_.c_str(), why);
  if (watcher == nullptr) {
    error_ = why;
    display_.clear();
    return;
  }
  // Watching before the manager starts, so no announcement is missed.
  XSelectInput(watcher->display(), watcher->root(), PropertyChangeMask);
  XSync(watcher->display(), False);
  manager_ = Spawn(launch.arguments, launch.environment, -1);
  platform::x11::Ewmh ewmh(*watcher);
  // openbox publishes an empty client list last as it starts; icewm and xfwm4 publish none until
  // they manage a window, which the probe below waits for.
  const bool ready = watcher->WaitUntil(kStartLimit, [&] {
    return ewmh.MissingManager().empty() && ewmh.NumberOfDesktops() == 4 &&
           (manager != Manager::kOpenbox ||
            watcher->Longs(watcher->root(), "_NET_CLIENT_LIST", XA_WINDOW).has_value());
  });
  // Even then a window mapped while it finishes its start can go unmanaged, so it is ready
  // once it manages a probe, which is mapped again each time a short wait for it runs out.
  const Window probe =
      XCreateSimpleWindow(watcher->display(), watcher->root(), 0, 0, 10, 10, 0, 0, 0);
  const auto listed = [&] {
    const std::vector<Window> clients = ewmh.ClientList();
    return std::find(clients.begin(), clients.end(), probe) != clients.end();
  };
  bool managing = false;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (ready && !managing && std::chrono::steady_clock::now() < deadline) {
    XUnmapWindow(watcher->display(), probe);
    XMapWindow(watcher->display(), probe);
    managing = watcher->WaitUntil(kProbeWait, listed);
  }
  XDestroyWindow(watcher->display(), probe);
  const bool cleared = managing && watcher->WaitUntil(kStartLimit, [&] { return !listed(); });
  if (!cleared) {
    error_ = launch.arguments[0] + (ready ? " did not manage a window" : " did not get ready");
    display_.clear();
  }
}

}  // namespace x11_testing
