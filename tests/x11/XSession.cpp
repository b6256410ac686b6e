/*
 * Runs a private X server, and openbox on it if asked, for as long as the object lives. The
 * constructor makes a scratch directory, starts Xvfb and learns its display number through a pipe,
 * then starts openbox and waits until it really manages windows. A failure at any of these steps
 * leaves the display name empty and a reason in error_, which callers check before connecting. The
 * destructor ends the processes and removes the directory.
 */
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
#include <string_view>
#include <vector>

#include "platform/x11/Ewmh.h"
#include "platform/x11/XConnection.h"

namespace x11_testing {
namespace {

// Bounds each wait on its own, not the whole start: the server, openbox's announcements, the
// probe's mapping and its removal may each take this long.
constexpr std::chrono::milliseconds kStartLimit{10000};
constexpr int kEndLimitMs = 5000;
constexpr std::chrono::milliseconds kProbeWait{250};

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

// Starts a program found on PATH, with its standard streams on /dev/null, and returns its pid or
// -1. A `keep_fd` of 0 or more becomes fd 3 in the child; a negative one passes nothing on.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            int keep_fd) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    // Keeps the equals sign, so "DISPLAY=:0" is replaced by an own "DISPLAY=:99" while a longer
    // name that merely starts with DISPLAY is not.
    const std::string_view name = variable.substr(0, variable.find('=') + 1);
    // The test's own settings replace the inherited ones of the same name.
    bool replaced = false;
    for (const std::string& own : environment) replaced = replaced || own.starts_with(name);
    if (!replaced) variables.emplace_back(variable);
  }
  variables.insert(variables.end(), environment.begin(), environment.end());
  // Pointers are taken only now that `variables` is complete; growing it further could move the
  // strings.
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Close-on-exec drops this descriptor in the child, while the copies made by dup2 on 0, 1 and 2
  // stay open.
  const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  posix_spawn_file_actions_adddup2(&actions, quiet, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, quiet, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, quiet, STDERR_FILENO);
  // dup2 onto the same number would keep close-on-exec; fd 3 is where the child finds it.
  if (keep_fd >= 0) posix_spawn_file_actions_adddup2(&actions, keep_fd, 3);
  pid_t pid = -1;
  // The result is an error number, not -1 with errno, and the pid is unspecified after a failure,
  // so it is set back.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(quiet);
  return pid;
}

// Ends the process, asking first, and reaps it; bounded by a pidfd wait.
void End(pid_t pid) {
  // Also a guard for kill: a pid of 0 would signal the test's own process group, and -1 nearly all
  // the user's processes.
  if (pid <= 0) return;
  // A pidfd turns readable when its process exits, which gives the wait a time limit that waitpid
  // lacks.
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ::kill(pid, SIGTERM);
  if (handle >= 0) {
    pollfd exited{handle, POLLIN, 0};
    // Zero means that the process outlived the limit after SIGTERM.
    if (::poll(&exited, 1, kEndLimitMs) <= 0) ::kill(pid, SIGKILL);
    ::close(handle);
  }
  int status;
  // Collects the exit status so that no zombie stays behind; a signal that interrupts the wait
  // only starts it again.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

XSession::XSession(Manager manager) {
  // A writable array, because mkdtemp puts the directory's real name over the X's.
  char scratch[] = "/tmp/scrollwick-x11-XXXXXX";
  if (::mkdtemp(scratch) == nullptr) {
    error_ = "no scratch directory";
    return;
  }
  scratch_ = scratch;
  StartServer();
  if (!display_.empty() && manager == Manager::kOpenbox) StartManager();
}

XSession::~XSession() {
  // The manager goes first, being a client of the server, and the directory last, as openbox has
  // its configuration and cache paths there.
  End(manager_);
  End(server_);
  if (!scratch_.empty()) {
    // Taking an error code keeps remove_all from throwing file system errors out of the
    // destructor.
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
  // With -displayfd Xvfb picks a free display itself and writes its number to fd 3 once it is
  // ready, so sessions running side by side do not collide.
  server_ = Spawn(
      {"Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
      {}, ready[1]);
  ::close(ready[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  // The number may arrive in pieces, such as "9" and then "9\n"; only the newline shows that it is
  // complete.
  while (server_ > 0 && number.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{ready[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[16];
    const ssize_t count = ::read(ready[0], buffer, sizeof buffer);
    // Zero means that Xvfb closed its end before finishing the line, usually by exiting. This is
    // seen at once only because the parent closed its own write end above.
    if (count <= 0) break;
    number.append(buffer, static_cast<size_t>(count));
  }
  ::close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb did not start";
    return;
  }
  // Turns "99\n" into ":99".
  display_ = ":" + number.substr(0, number.find('\n'));
}

void XSession::StartManager() {
  const std::string config = scratch_ + "/rc.xml";
  std::ofstream(config) << kOpenboxConfig;
  std::string why;
  auto watcher = platform::x11::XConnection::Open(display_.c_str(), &why);
  if (watcher == nullptr) {
    error_ = why;
    // An empty display is how the session reports failure; the server itself runs on until the
    // destructor.
    display_.clear();
    return;
  }
  // Watching before the manager starts, so no announcement is missed.
  XSelectInput(watcher->display(), watcher->root(), PropertyChangeMask);
  // The round trip makes sure the server has the event selection before openbox starts.
  XSync(watcher->display(), False);
  manager_ = Spawn({"openbox", "--config-file", config},
                   {"DISPLAY=" + display_, "XDG_CONFIG_HOME=" + scratch_ + "/config",
                    "XDG_CACHE_HOME=" + scratch_ + "/cache"},
                   -1);
  platform::x11::Ewmh ewmh(*watcher);
  // The client list comes last of what openbox publishes as it starts.
  const bool ready = watcher->WaitUntil(kStartLimit, [&] {
    return ewmh.MissingManager().empty() && ewmh.NumberOfDesktops() == 4 &&
           watcher->Longs(watcher->root(), "_NET_CLIENT_LIST", XA_WINDOW).has_value();
  });
  // Even then a window mapped while openbox finishes its start can go unmanaged, so it is ready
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
    // Mapping a window that is already mapped does nothing, so it is unmapped first to make a new
    // request that openbox can pick up.
    XUnmapWindow(watcher->display(), probe);
    XMapWindow(watcher->display(), probe);
    managing = watcher->WaitUntil(kProbeWait, listed);
  }
  XDestroyWindow(watcher->display(), probe);
  // Waits for the probe to leave the client list as well, so that tests do not find a window they
  // never opened.
  const bool cleared = managing && watcher->WaitUntil(kStartLimit, [&] { return !listed(); });
  if (!cleared) {
    error_ = ready ? "openbox did not manage a window" : "openbox did not get ready";
    display_.clear();
  }
}

}  // namespace x11_testing
