/*
 * Brings up a GNOME Shell session in stages, each needing the one before: user, scratch folder,
 * bus configuration, Shell process, bus address, then the Shell or its extension on that bus. A
 * stage that fails leaves its reason in error_ and ends the constructor, so the destructor still
 * runs and ends what had started. Processes go through Start, which makes each one a group leader,
 * and EndGroup depends on that to signal whole groups. Connections for the user are opened under a
 * brief switch of the effective user id, which needs root.
 */
#include "GnomeSession.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "support/Eventually.h"

extern char** environ;

namespace gnome_testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUser = "wltest";
// EndGroup may spend this twice, on the leader and then on the rest of its group: about ten
// seconds at worst.
constexpr int kEndLimitMs = 5000;

bool Have(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// True only for exit status 0. The text goes through a shell, so redirections work and a pipeline
// counts by its last command.
bool Succeeds(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// Ends the process group `pid` leads, asking first, and reaps its leader; bounded by a pidfd
// wait.
void EndGroup(pid_t pid) {
  // A failed Start leaves -1, and kill(-pid) would then signal process 1; with 0 it would signal
  // the test's own group.
  if (pid <= 0) return;
  // A pidfd turns readable when the process exits, so poll() can wait with a limit, which
  // waitpid() has no argument for.
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ::kill(-pid, SIGTERM);
  if (handle >= 0) {
    pollfd exited{handle, POLLIN, 0};
    if (::poll(&exited, 1, kEndLimitMs) <= 0) ::kill(-pid, SIGKILL);
    ::close(handle);
  }
  // Reaping has to precede the check below: an unreaped leader still counts as a member, and the
  // group would never seem gone.
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // What the Shell started (ibus, the portals) may outlive the leader for a moment, and write
  // into the scratch home meanwhile.
  const auto group_gone = [&] { return ::kill(-pid, 0) != 0 && errno == ESRCH; };
  // Signal 0 delivers nothing and only asks whether the group has members; ESRCH means none are
  // left.
  if (!Eventually(group_gone, std::chrono::milliseconds(kEndLimitMs))) ::kill(-pid, SIGKILL);
}

// Gives the tree to the user, who runs the Shell in it.
void Chown(const fs::path& root, uid_t uid, gid_t gid) {
  ::lchown(root.c_str(), uid, gid);
  // The iterator leaves out the root itself, hence the separate call above. lchown changes a
  // symbolic link and not its target.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    ::lchown(entry.path().c_str(), uid, gid);
  }
}

// Runs `connect` with the process's effective user id `uid`. The bus takes the connecting
// process's credentials as they are at connect time: the connection stays the user's once root is
// back.
template <typename Connect>
auto AsUserId(uid_t uid, Connect connect) {
  // Only the effective id changes; the real id stays root's, which permits the switch back.
  // Aborting keeps later code from running under the wrong id.
  if (::seteuid(uid) != 0) std::abort();
  auto connection = connect();
  if (::seteuid(0) != 0) std::abort();
  return connection;
}

}  // namespace

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return test_support::Eventually(done, limit, std::chrono::milliseconds(50));
}

std::string GnomeSession::Unavailable() {
  if (::geteuid() != 0) return "runs GNOME Shell as the user wltest, which needs root";
  for (const char* program : {"gnome-shell", "dbus-daemon", "dbus-run-session", "foot", "gsettings",
                              "unshare", "runuser"}) {
    if (!Have(program))
      return fmt::format("{} is not installed (scripts/install-deps.sh)", program);
  }
  return "";
}

GnomeSession::GnomeSession(bool extension_enabled) {
  // Another desktop's tests, running beside these, may be making the same user: its useradd
  // wins, and ours fails, which is fine when the user is there afterwards.
  if (::getpwnam(kUser) == nullptr) Succeeds(fmt::format("useradd -m {}", kUser));
  const passwd* user = ::getpwnam(kUser);
  if (user == nullptr) {
    error_ = fmt::format("cannot make the user {}", kUser);
    return;
  }
  // getpwnam() returns static storage that a later call may overwrite, so the ids are copied out
  // now.
  uid_ = user->pw_uid;
  gid_ = user->pw_gid;
  std::string scratch = (fs::temp_directory_path() / "scrollwick-gnome-XXXXXX").string();
  if (::mkdtemp(scratch.data()) == nullptr) {
    error_ = "cannot make a scratch folder";
    return;
  }
  // Set only once the folder exists: the destructor takes a non-empty workdir_ as a folder to
  // delete.
  workdir_ = scratch;
  // The folder's unique suffix keeps parallel sessions' sockets apart: scrollwick-gnome-a1B2c3
  // gives wayland-scrollwick-gnome-a1B2c3.
  wayland_ = "wayland-" + fs::path(workdir_).filename().string();
  const fs::path extension = fs::path(workdir_) / "home/.local/share/gnome-shell/extensions" /
                             platform::gnome::kExtensionId;
  fs::create_directories(extension);
  fs::copy(SCROLLWICK_GNOME_EXTENSION_DIR, extension, fs::copy_options::recursive);
  fs::create_directories(fs::path(workdir_) / "run");
  // The extra policy follows the include because later rules win; it lets root, not just the bus's
  // owner, connect. The temporary stream closes at the end of the statement, so the file is
  // complete before the Shell starts.
  std::ofstream(fs::path(workdir_) / "session.conf")
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <include>/usr/share/dbus-1/session.conf</include>\n"
         "  <policy context=\"default\"><allow user=\"*\"/></policy>\n"
         "</busconfig>\n";
  // Comes after the last file made above, as root created them all. The runtime folder must be
  // private to its user (0700), while the scratch folder is opened for others to enter.
  Chown(workdir_, uid_, gid_);
  ::chmod(workdir_.c_str(), 0755);
  ::chmod((workdir_ + "/run").c_str(), 0700);

  const std::string enabled =
      extension_enabled ? fmt::format("['{}']", platform::gnome::kExtensionId) : "[]";
  // `unshare -m` gives the script its own mount namespace, so its mounts stay out of the
  // machine's.
  shell_ = Start(
      {"unshare", "-m", "sh", SCROLLWICK_GNOME_SESSION_SCRIPT, kUser, workdir_, wayland_, enabled},
      workdir_ + "/shell.log");
  if (shell_ < 0 || !WaitForBus()) {
    error_ = "GNOME Shell's session bus did not come up:\n" + ShellLog();
    return;
  }
  if (!extension_enabled) {
    // Started as far as a user could enable the extension.
    if (!Eventually(
            [&] {
              // GetNameOwner fails until some process owns org.gnome.Shell, so the exit status
              // alone is the answer.
              return Succeeds(
                  fmt::format("DBUS_SESSION_BUS_ADDRESS='{}' gdbus call --session "
                              "-d org.freedesktop.DBus -o /org/freedesktop/DBus -m "
                              "org.freedesktop.DBus.GetNameOwner org.gnome.Shell "
                              ">/dev/null 2>&1",
                              bus_address_));
            },
            kStartLimit)) {
      error_ = "GNOME Shell did not start:\n" + ShellLog();
    }
    return;
  }
  std::string why;
  // Each successful connection is dropped at once; this only proves that one can be made.
  if (!Eventually([&] { return ConnectAsUser({}, why) != nullptr; }, kStartLimit)) {
    error_ = fmt::format("the extension did not come on the bus ({}):\n{}", why, ShellLog());
    return;
  }
  // The Shell starts in the overview, which keeps the focus while it animates away: a test's
  // first activation would race it.
  const std::string overview = fmt::format(
      "runuser -u {} -- env DBUS_SESSION_BUS_ADDRESS='{}' gdbus call --session -d org.gnome.Shell "
      "-o /org/gnome/Shell -m org.freedesktop.DBus.Properties.",
      kUser, bus_address_);
  // Asked again until it holds: while the Shell is still starting up it shows the overview at
  // the end, whatever it was asked before.
  if (!Eventually(
          [&] {
            // The prefix ends in "Properties.", so "Set" and "Get" complete the method name. The
            // value is read back because an accepted Set does not prove that the overview is
            // closed.
            return Succeeds(overview +
                            "Set org.gnome.Shell OverviewActive '<false>' >/dev/null "
                            "2>&1") &&
                   Succeeds(overview +
                            "Get org.gnome.Shell OverviewActive 2>/dev/null | grep -q false");
          },
          kStartLimit)) {
    error_ = "GNOME Shell did not leave its overview:\n" + ShellLog();
  }
}

GnomeSession::~GnomeSession() {
  // Windows go before the Shell they are shown on, and the folder last, once nothing should be
  // writing to it. Entries of -1 are skipped by EndGroup.
  for (const pid_t client : clients_) EndGroup(client);
  EndGroup(server_);
  EndGroup(shell_);
  if (!workdir_.empty()) {
    std::error_code ignored;
    fs::remove_all(workdir_, ignored);
  }
}

pid_t GnomeSession::Start(const std::vector<std::string>& arguments, const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Appending lets several clients share one log without overwriting each other.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  // File actions run in the order added, so stderr is duplicated after stdout points to the log.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // A group of its own, so that its children end with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered as the child's own pid, the number EndGroup negates.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  // posix_spawnp returns an error number rather than -1, so any nonzero result is mapped to -1 for
  // the callers.
  if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool GnomeSession::WaitForBus() {
  const fs::path file = fs::path(workdir_) / "run/bus";
  if (!Eventually([&] { return fs::exists(file); }, kStartLimit)) return false;
  // >> stops at whitespace, which drops the trailing newline.
  std::ifstream(file) >> bus_address_;
  return !bus_address_.empty();
}

std::string GnomeSession::ShellLog() const {
  std::ifstream file(workdir_ + "/shell.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  std::string tail;
  // Compares before subtracting, since size_t would wrap: 45 lines start at 15, while 30 or fewer
  // start at 0. A missing log gives an empty string.
  for (size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i) {
    tail += lines[i] + "\n";
  }
  return tail;
}

std::unique_ptr<platform::gnome::GnomeDesktop> GnomeSession::ConnectAsUser(
    platform::gnome::GnomeOptions options, std::string& error) {
  // Replaces any address the caller set; `options` is a copy, so the caller's own stays unchanged.
  options.bus_address = bus_address_;
  return AsUserId(uid_, [&] { return platform::gnome::GnomeDesktop::Open(options, error); });
}

std::unique_ptr<platform::gnome::ShellBridge> GnomeSession::ObserveAsUser(std::string& error) {
  return AsUserId(uid_,
                  [&] { return platform::gnome::ShellBridge::Open(bus_address_, {}, error); });
}

// Only builds the argument list; Start runs it. WAYLAND_DISPLAY is a socket name looked up in
// XDG_RUNTIME_DIR, so a client needs both to find this Shell.
std::vector<std::string> GnomeSession::AsUser(const std::vector<std::string>& command) const {
  std::vector<std::string> arguments = {"runuser",
                                        "-u",
                                        kUser,
                                        "--",
                                        "env",
                                        "XDG_RUNTIME_DIR=" + workdir_ + "/run",
                                        "WAYLAND_DISPLAY=" + wayland_,
                                        "HOME=" + workdir_ + "/home"};
  arguments.insert(arguments.end(), command.begin(), command.end());
  return arguments;
}

void GnomeSession::OpenWindow(const std::string& app_id, const std::string& title) {
  clients_.push_back(Start(AsUser({"foot", "-a", app_id, "-T", title}), workdir_ + "/clients.log"));
}

void GnomeSession::OpenSharedWindow(const std::string& app_id, const std::string& title) {
  const std::string socket = workdir_ + "/run/foot-server.sock";
  if (server_ < 0) {
    server_ = Start(AsUser({"foot", "--server=" + socket}), workdir_ + "/clients.log");
    // footclient needs the server's socket to exist, so the first call waits for it; later calls
    // reuse the server.
    Eventually([&] { return fs::exists(socket); });
  }
  clients_.push_back(
      Start(AsUser({"footclient", "--server-socket=" + socket, "-a", app_id, "-T", title}),
            workdir_ + "/clients.log"));
}

void GnomeSession::EndShell() {
  EndGroup(shell_);
  // Keeps the destructor from signalling a reaped pid, which the system may have given to another
  // process.
  shell_ = -1;
}

}  // namespace gnome_testing
