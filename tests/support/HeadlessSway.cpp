/*
 * Runs a private sway for a test and talks to it through swaymsg. The constructor picks an
 * account, builds a scratch directory owned by it, starts sway there and polls until its sockets
 * exist and it answers a version request. Later requests go through Message, which runs swaymsg on
 * the socket found at startup, and window waits repeatedly parse the tree it returns. A failed
 * start leaves the IPC socket path empty and a reason in error_, so callers check these before
 * using the object. The destructor ends sway before it deletes the scratch directory.
 */
#include "support/HeadlessSway.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/ChildProcesses.h"
#include "support/Eventually.h"

extern char** environ;

namespace test_support {
namespace {

constexpr const char* kAccountName = "wltest";
constexpr std::chrono::milliseconds kStartLimit{10000};
constexpr std::chrono::milliseconds kPoll{20};

// No bar, no background, no nag: nothing but windows. New windows take the focus, and an
// activation request (a pager's, a protocol's) is carried out, not just flagged.
constexpr const char* kConfig = R"(xwayland disable
swaybg_command -
swaynag_command -
output HEADLESS-1 resolution 1280x720 position 0 0
default_border normal
focus_on_window_activation focus
)";

// Runs a program to its end and returns its standard output, or nothing unless it exits with
// status 0. A program that cannot be executed exits with 127 and so gives nothing as well.
std::optional<std::string> Run(const std::vector<std::string>& arguments) {
  int out[2];
  // Close-on-exec keeps these descriptors out of other programs the test starts; a stray copy of
  // the write end would keep the read loop below from seeing the end of the output. The dup2 copy
  // in the child does not inherit the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int quiet = ::open("/dev/null", O_RDWR);
    ::dup2(quiet, STDIN_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  // The output is drained before waitpid, since a child with more to print than the pipe holds
  // would block and never exit. After a failed fork no writer is left, so the loop ends at once.
  for (ssize_t count; (count = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(count));
  }
  ::close(out[0]);
  if (pid < 0) return std::nullopt;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// Starts the program as `account`, with exactly `environment`; -1 when it cannot be started.
pid_t SpawnAs(const Account& account, const std::vector<std::string>& arguments,
              std::vector<std::string> environment) {
  // Both pointer arrays are built before the fork because allocating memory is not
  // async-signal-safe. They point into `arguments` and `environment`, which must stay unchanged
  // until the exec.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const bool change = account.uid != ::geteuid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec: the test has threads.
    const int quiet = ::open("/dev/null", O_RDWR);
    ::dup2(quiet, STDIN_FILENO);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    // The order matters: groups go first, because after setuid gives up root the process may no
    // longer change them. A failure exits with 126 rather than running the program with the wrong
    // rights.
    if (change && (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 ||
                   ::setuid(account.uid) != 0)) {
      ::_exit(126);
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // This is -1 only when fork fails. A program that could not be executed shows up later as an
  // exited child, which the constructor notices while it waits.
  return pid;
}

template <typename Predicate>
bool WaitUntil(std::chrono::milliseconds limit, Predicate done) {
  return Eventually(done, limit, kPoll);
}

// Walks the tree recursively and adds to `count`, which the caller sets to zero. Nodes without a
// pid, such as workspaces, are not counted themselves but are still searched for children, both
// tiled and floating.
void CountWindows(const nlohmann::json& node, const std::string& app_id, size_t& count) {
  if (node.contains("pid")) {
    const auto id = node.find("app_id");
    const auto properties = node.find("window_properties");
    // Native Wayland windows are matched by app_id, X11 ones by their class. The is_string test
    // skips an app_id that is null.
    if ((id != node.end() && id->is_string() && *id == app_id) ||
        (properties != node.end() && properties->value("class", "") == app_id)) {
      ++count;
    }
  }
  for (const char* children : {"nodes", "floating_nodes"}) {
    const auto list = node.find(children);
    if (list == node.end()) continue;
    for (const auto& child : *list) CountWindows(child, app_id, count);
  }
}

}  // namespace

bool Installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= folders.size();) {
    // With "/usr/bin:/bin", the colon at 8 gives "/usr/bin"; start becomes 9, no further colon is
    // found, so end is the size, 13, and "/bin" is tried. Start is then 14 and the loop ends.
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::optional<Account> CompositorAccount(std::string& error) {
  const bool root = ::geteuid() == 0;
  // useradd runs only for root and only when the lookup finds no account, so later calls reuse the
  // one already made.
  if (root && ::getpwnam(kAccountName) == nullptr &&
      !Run({"useradd", "--create-home", "--shell", "/bin/sh", kAccountName})) {
    error = std::string("cannot make the account ") + kAccountName + " (useradd failed)";
    return std::nullopt;
  }
  const passwd* entry = root ? ::getpwnam(kAccountName) : ::getpwuid(::geteuid());
  if (entry == nullptr) {
    error = "no account for the compositor";
    return std::nullopt;
  }
  // The passwd entry lives in storage that later lookups may overwrite, so its fields are copied
  // out here.
  return Account{entry->pw_name, entry->pw_uid, entry->pw_gid};
}

HeadlessSway::HeadlessSway(const std::string& extra_config) {
  const std::optional<Account> account = CompositorAccount(error_);
  if (!account) return;
  char scratch[] = "/tmp/scrollwick-sway-XXXXXX";
  if (::mkdtemp(scratch) == nullptr) {
    error_ = "no scratch directory";
    return;
  }
  // Recorded as soon as the directory exists, so the destructor removes it even when a later step
  // returns early.
  scratch_ = scratch;
  runtime_dir_ = scratch_ + "/runtime";
  const std::string home = scratch_ + "/home";
  const std::string config = scratch_ + "/config";
  std::filesystem::create_directories(runtime_dir_);
  std::filesystem::create_directories(home);
  // The temporary stream closes at the end of this statement, so the configuration is fully
  // written before sway reads it.
  std::ofstream(config) << kConfig << extra_config << "\n";
  // The scratch directory is the compositor's; its runtime directory its alone.
  for (const std::string& path : {scratch_, runtime_dir_, home, config}) {
    if (::chown(path.c_str(), account->uid, account->gid) != 0) {
      error_ = "cannot give " + path + " to " + account->name;
      return;
    }
  }
  ::chmod(runtime_dir_.c_str(), 0700);
  ::chmod(scratch_.c_str(), 0755);

  // This is sway's whole environment; nothing is inherited, so the display variables of the
  // session running the test do not reach it.
  std::vector<std::string> environment = {
      "PATH=/usr/local/bin:/usr/bin:/bin",
      "HOME=" + home,
      "USER=" + account->name,
      "XDG_RUNTIME_DIR=" + runtime_dir_,
      "XDG_CONFIG_HOME=" + home + "/.config",
      "WLR_BACKENDS=headless",
      "WLR_LIBINPUT_NO_DEVICES=1",
      "WLR_RENDERER=pixman",
      "LANG=C.UTF-8",
  };
  sway_ = SpawnAs(*account, {"sway", "-c", config}, environment);
  if (sway_ <= 0) {
    error_ = "cannot start sway";
    return;
  }
  // The socket names are found by looking, not chosen here: "wayland-1" would be taken and
  // "wayland-1.lock" skipped. The sockets can exist before sway serves them, so the wait also
  // needs an answer from swaymsg.
  const bool started = WaitUntil(kStartLimit, [&] {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_dir_, ignored)) {
      const std::string name = entry.path().filename();
      if (name.starts_with("sway-ipc.") && name.ends_with(".sock")) ipc_socket_ = entry.path();
      if (name.starts_with("wayland-") && !name.ends_with(".lock")) wayland_display_ = name;
    }
    int status;
    // An early exit is reaped here and returns true just to stop the polling. Setting sway_ to -1
    // marks the failure and keeps the destructor from signalling a pid that is no longer ours.
    if (::waitpid(sway_, &status, WNOHANG) == sway_) {
      sway_ = -1;
      return true;
    }
    return !ipc_socket_.empty() && !wayland_display_.empty() &&
           Run({"swaymsg", "-s", ipc_socket_, "-t", "get_version"}).has_value();
  });
  if (!started || sway_ < 0) {
    error_ = sway_ < 0 ? "sway exited at start" : "sway did not start within 10 s";
    ipc_socket_.clear();
    return;
  }
  // A backend believes only its own user's socket, or root's.
  if (::geteuid() == 0 && ::chown(ipc_socket_.c_str(), 0, 0) != 0) {
    error_ = "cannot hand the IPC socket to root";
    ipc_socket_.clear();
  }
}

HeadlessSway::~HeadlessSway() {
  if (sway_ > 0) {
    // sway is first asked to exit over IPC. Until End reaps it the pid stays reserved, so the
    // signal End sends cannot reach an unrelated process.
    if (!ipc_socket_.empty()) Run({"swaymsg", "-s", ipc_socket_, "exit"});
    End(sway_);
  }
  if (!scratch_.empty()) {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }
}

std::vector<std::string> HeadlessSway::ClientEnvironment() const {
  return {"WAYLAND_DISPLAY=" + wayland_display_, "XDG_RUNTIME_DIR=" + runtime_dir_,
          "SWAYSOCK=" + ipc_socket_};
}

std::optional<std::string> HeadlessSway::Message(const std::vector<std::string>& arguments) {
  if (ipc_socket_.empty()) return std::nullopt;
  std::vector<std::string> command = {"swaymsg", "-s", ipc_socket_};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return Run(command);
}

bool HeadlessSway::Exec(const std::string& command_line) {
  // Success means sway accepted the command, not that the program has opened a window;
  // WaitForWindows is for that.
  return Message({"exec", command_line}).has_value();
}

std::string HeadlessSway::Tree() {
  return Message({"-r", "-t", "get_tree"}).value_or("");
}

bool HeadlessSway::WaitForWindows(const std::string& app_id, size_t count,
                                  std::chrono::milliseconds limit) {
  return WaitUntil(limit, [&] {
    // Exceptions are turned off, so the empty text of a failed Tree call becomes a discarded value
    // and simply leads to another try.
    const nlohmann::json tree = nlohmann::json::parse(Tree(), nullptr, false);
    if (tree.is_discarded()) return false;
    size_t found = 0;
    CountWindows(tree, app_id, found);
    // More windows than asked for also satisfy the wait, so this cannot prove that a window has
    // gone.
    return found >= count;
  });
}

void HeadlessSway::Kill() {
  if (sway_ <= 0) return;
  ::kill(sway_, SIGKILL);
  int status;
  while (::waitpid(sway_, &status, 0) < 0 && errno == EINTR) {
  }
  // With the pid cleared, a second Kill does nothing and the destructor only removes the scratch
  // directory. The socket path stays set, so ipc_socket() still names the dead sway's socket.
  sway_ = -1;
}

}  // namespace test_support
