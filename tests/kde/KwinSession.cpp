/*
 * Runs a headless KWin on a D-Bus daemon of its own, both working out of a scratch directory, and
 * drives it over that bus. The constructor prepares the directory, starts the bus, reads its
 * address, starts KWin and waits for scripting to answer; bus_address_ is set last, so it being
 * filled means the session is up. Processes start through Spawn, and their pids are kept so that
 * End can stop and reap them. The D-Bus helpers open a connection per call and share none. Values
 * computed inside KWin come back through its log file, which Evaluate searches.
 */
#include "KwinSession.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kde_testing {
namespace {

constexpr const char* kKwin = "/usr/bin/kwin_wayland";
constexpr const char* kUser = "wltest";
// Given to KWin as its socket and to the windows as WAYLAND_DISPLAY. Both resolve it under the
// session's own XDG_RUNTIME_DIR, so the two must stay the same name.
constexpr const char* kSocket = "scrollwick-kwin";
constexpr std::chrono::seconds kStartLimit{15};
// How long End waits after SIGTERM before it turns to SIGKILL.
constexpr std::chrono::seconds kEndLimit{5};

// The session bus's own policy, and root let in besides the bus's user: the tests' backend runs as
// root on wltest's session.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <policy context="default"><allow user="root"/></policy>
</busconfig>
)";

// Closes before testing the stream, so that a failure to flush counts; chmod then sets the mode
// whatever the umask is.
bool WriteFile(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream out(path);
  out << text;
  out.close();
  return out.good() && chmod(path.c_str(), mode) == 0;
}

// A file that cannot be opened reads as empty text, so a wait may poll it before the child has
// created it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A negative result skips the remaining steps, here and in the calls below. Any answer counts as
// up; whether a script called "none" is loaded does not matter.
bool KwinServesScripting(const std::string& address) {
  sd_bus* bus = nullptr;
  int result = sd_bus_new(&bus);
  if (result >= 0) result = sd_bus_set_address(bus, address.c_str());
  if (result >= 0) result = sd_bus_set_bus_client(bus, 1);
  if (result >= 0) result = sd_bus_start(bus);
  // KWin takes its name before it serves scripting: it is up once scripting answers.
  if (result >= 0) {
    result = sd_bus_call_method(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                                "isScriptLoaded", nullptr, nullptr, "s", "none");
  }
  sd_bus_flush_close_unref(bus);
  return result >= 0;
}

}  // namespace

// A failing step sets error_ and returns instead of throwing, so the destructor still runs and
// ends whatever was started by then. missing_ marks just the absent program, which lets a test
// skip rather than fail.
KwinSession::KwinSession() {
  if (access(kKwin, X_OK) != 0) {
    missing_ = true;
    error_ = "kwin_wayland is not installed (scripts/install-deps.sh installs kwin-wayland)";
    return;
  }
  user_ = geteuid();
  group_ = getegid();
  if (user_ == 0) {
    // KWin refuses root; the tests' own user runs it.
    if (getpwnam(kUser) == nullptr && std::system("useradd -m wltest") != 0) {
      error_ = "cannot create the user wltest to run KWin as";
      return;
    }
    const passwd* entry = getpwnam(kUser);
    user_ = entry->pw_uid;
    group_ = entry->pw_gid;
  }
  char pattern[] = "/tmp/scrollwick-kwin-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error_ = std::string("cannot make a scratch directory: ") + std::strerror(errno);
    return;
  }
  // Set only once the directory exists, because the destructor removes whatever this names.
  scratch_ = pattern;
  runtime_ = scratch_ + "/runtime";
  const std::string home = scratch_ + "/home";
  std::error_code failed;
  std::filesystem::copy_file(kKwin, scratch_ + "/kwin_wayland", failed);
  // The build tree may be closed to wltest.
  if (!failed) std::filesystem::copy_file(KDE_TEST_WINDOW_SCRIPT, scratch_ + "/window.py", failed);
  // The chown calls hand the directories to the user that Spawn's child switches to; without root
  // they name the current user and change nothing.
  if (failed || chmod(scratch_.c_str(), 0755) != 0 || mkdir(runtime_.c_str(), 0700) != 0 ||
      mkdir(home.c_str(), 0700) != 0 || chown(runtime_.c_str(), user_, group_) != 0 ||
      chown(home.c_str(), user_, group_) != 0 ||
      !WriteFile(scratch_ + "/bus.conf", kBusConfig, 0644) ||
      chmod((scratch_ + "/kwin_wayland").c_str(), 0755) != 0 ||
      chmod((scratch_ + "/window.py").c_str(), 0644) != 0 ||
      chown(scratch_.c_str(), user_, group_) != 0) {
    error_ = "cannot prepare KWin's scratch directory " + scratch_;
    return;
  }
  // The bus and KWin are both the test's own children, each ended and reaped by itself: with
  // dbus-run-session between, KWin would outlive the wait for its parent and still write its
  // configuration while the scratch directory goes.
  const std::string bus_file = scratch_ + "/bus";
  bus_ = Spawn({"/usr/bin/dbus-daemon", "--config-file=" + scratch_ + "/bus.conf", "--nofork",
                "--print-address=1"},
               {}, bus_file);
  // The daemon's warnings share the file; the address is the line that is one.
  std::string address;
  Eventually([&] {
    std::istringstream lines(ReadFile(bus_file));
    for (std::string line; std::getline(lines, line) && address.empty();) {
      // The file may be read while the daemon is still writing. getline reaches the end of the
      // text on a line with no newline yet, so a half-written "unix:path=/tm" is left for the next
      // try.
      if (line.starts_with("unix:") && !lines.eof()) address = line;
    }
    return !address.empty();
  });
  if (!address.empty()) {
    // The copy of kwin_wayland carries no file capability, which an unprivileged user may not
    // take on.
    kwin_ = Spawn({scratch_ + "/kwin_wayland", "--virtual", "--no-lockscreen",
                   "--no-global-shortcuts", "--no-kactivities", "--socket", kSocket},
                  {"DBUS_SESSION_BUS_ADDRESS=" + address}, scratch_ + "/kwin.log");
  }
  const bool started =
      !address.empty() && Eventually([&] { return KwinServesScripting(address); }, kStartLimit);
  if (!started) {
    error_ = "KWin did not come up on its session bus: " + ReadFile(scratch_ + "/kwin.log");
    return;
  }
  bus_address_ = address;
}

// The windows go before KWin and KWin before the bus it talks to. End reaps its process before
// returning, so these have exited when the directory is removed.
KwinSession::~KwinSession() {
  for (pid_t& client : clients_) End(client);
  End(kwin_);
  End(bus_);
  if (!scratch_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }
}

// The child gets exactly the variables listed here, none of the test's own environment. Returns
// without waiting for the program to start; a failed fork gives -1, which End and Kill ignore.
pid_t KwinSession::Spawn(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const std::string& output) {
  std::vector<std::string> variables = {"XDG_RUNTIME_DIR=" + runtime_, "HOME=" + scratch_ + "/home",
                                        "XDG_CONFIG_HOME=" + scratch_ + "/home/.config",
                                        "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  variables.insert(variables.end(), environment.begin(), environment.end());
  // argv and envp point into the strings above, which must outlive execve. They are built before
  // fork, since the child of a process with several threads should not allocate memory.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& variable : variables) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  const pid_t child = fork();
  if (child != 0) return child;
  // The child: a process group of its own, so its whole tree ends together.
  setpgid(0, 0);
  // Opened before the change of user, while the child can still create files as root. The
  // descriptor itself closes on exec; the copies made by dup2 stay open as stdout and stderr.
  const int log = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log >= 0) {
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
  }
  const int null = open("/dev/null", O_RDONLY);
  if (null >= 0) dup2(null, STDIN_FILENO);
  if (geteuid() == 0 && user_ != 0) {
    // Groups and gid must go first: after setuid the child may no longer change them. If a step
    // fails the child exits rather than run the program as root.
    if (setgroups(0, nullptr) != 0 || setgid(group_) != 0 || setuid(user_) != 0) _exit(126);
  }
  if (chdir(scratch_.c_str()) != 0) _exit(126);
  execve(argv[0], argv.data(), envp.data());
  // Reached when execve fails. _exit leaves out the exit handlers and stdio buffers inherited from
  // the test.
  _exit(127);
}

void KwinSession::End(pid_t& process) {
  // Must come before the kill: -process would be 0 for 0, signalling the test's own group, and 1
  // for -1, naming process 1.
  if (process <= 0) return;
  kill(-process, SIGTERM);
  int status = 0;
  // waitpid gives 0 while the process runs and its pid once it is reaped, so the blocking wait
  // below is needed only after SIGKILL.
  const bool ended = Eventually([&] { return waitpid(process, &status, WNOHANG) == process; },
                                std::chrono::duration_cast<std::chrono::milliseconds>(kEndLimit));
  if (!ended) {
    kill(-process, SIGKILL);
    waitpid(process, &status, 0);
  }
  // Written through the reference into the caller's field or list, so ending the same process
  // twice does nothing.
  process = -1;
}

bool KwinSession::AddDesktop(const std::string& name) {
  sd_bus* bus = nullptr;
  int result = sd_bus_new(&bus);
  if (result >= 0) result = sd_bus_set_address(bus, bus_address_.c_str());
  if (result >= 0) result = sd_bus_set_bus_client(bus, 1);
  if (result >= 0) result = sd_bus_start(bus);
  // createDesktop takes a position, and the current count puts the new desktop last: with one
  // desktop, 1 is the place after it.
  uint32_t count = 0;
  if (result >= 0) {
    sd_bus_message* reply = nullptr;
    result =
        sd_bus_get_property(bus, "org.kde.KWin", "/VirtualDesktopManager",
                            "org.kde.KWin.VirtualDesktopManager", "count", nullptr, &reply, "u");
    if (result >= 0) result = sd_bus_message_read(reply, "u", &count);
    sd_bus_message_unref(reply);
  }
  if (result >= 0) {
    result = sd_bus_call_method(bus, "org.kde.KWin", "/VirtualDesktopManager",
                                "org.kde.KWin.VirtualDesktopManager", "createDesktop", nullptr,
                                nullptr, "us", count, name.c_str());
  }
  sd_bus_flush_close_unref(bus);
  return result >= 0;
}

// One process makes all the windows. Returns before they appear, so a caller has to wait for them.
// The log is named after app_id and truncated by Spawn, so a second client with the same app_id
// starts it over.
pid_t KwinSession::OpenWindows(const std::string& app_id, const std::string& title, int count) {
  const pid_t client =
      Spawn({"/usr/bin/python3", scratch_ + "/window.py", app_id, title, std::to_string(count)},
            {std::string("WAYLAND_DISPLAY=") + kSocket, "GSK_RENDERER=cairo"},
            scratch_ + "/client-" + app_id + ".log");
  clients_.push_back(client);
  return client;
}

void KwinSession::Close(pid_t client) {
  for (pid_t& process : clients_) {
    // The entry stays in the list as -1, which the destructor passes over; a pid not in the list
    // is ignored.
    if (process == client) End(process);
  }
}

// Ends KWin with no chance to clean up, as in a crash, while the bus keeps running. It is reaped
// and forgotten here so that the destructor does not signal a pid that may be in use again.
void KwinSession::Kill() {
  if (kwin_ <= 0) return;
  kill(kwin_, SIGKILL);
  int status = 0;
  waitpid(kwin_, &status, 0);
  kwin_ = -1;
}

// types picks the call's form: "ss" sends both strings, "s" the first, anything else none. answer
// may be null; it keeps the caller's starting value when the call fails or the reply holds neither
// an int nor a boolean.
bool KwinSession::CallKwin(const char* path, const char* interface, const char* method,
                           const char* types, const std::string& argument,
                           const std::string& second, int32_t* answer) {
  sd_bus* bus = nullptr;
  int result = sd_bus_new(&bus);
  if (result >= 0) result = sd_bus_set_address(bus, bus_address_.c_str());
  if (result >= 0) result = sd_bus_set_bus_client(bus, 1);
  if (result >= 0) result = sd_bus_start(bus);
  sd_bus_message* reply = nullptr;
  if (result >= 0) {
    const std::string signature(types);
    if (signature == "ss") {
      result = sd_bus_call_method(bus, "org.kde.KWin", path, interface, method, nullptr, &reply,
                                  "ss", argument.c_str(), second.c_str());
    } else if (signature == "s") {
      result = sd_bus_call_method(bus, "org.kde.KWin", path, interface, method, nullptr, &reply,
                                  "s", argument.c_str());
    } else {
      result =
          sd_bus_call_method(bus, "org.kde.KWin", path, interface, method, nullptr, &reply, "");
    }
  }
  if (result >= 0 && answer != nullptr) {
    // loadScript answers an int, isScriptLoaded and unloadScript a boolean.
    char kind = 0;
    result = sd_bus_message_peek_type(reply, &kind, nullptr);
    if (result > 0 && kind == 'i')
      result = sd_bus_message_read(reply, "i", answer);
    else if (result > 0 && kind == 'b') {
      // sd-bus stores a boolean as an int, so it is read into one and then copied.
      int flag = 0;
      result = sd_bus_message_read(reply, "b", &flag);
      *answer = flag;
    }
  }
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return result >= 0;
}

bool KwinSession::ScriptLoaded(const std::string& name) {
  int32_t loaded = 0;
  return CallKwin("/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded", "s", name, "",
                  &loaded) &&
         loaded != 0;
}

// Loads the script without running it. id starts at -1, so a reply that brings no number counts as
// failure, like a negative id.
bool KwinSession::LoadIdleScript(const std::string& name) {
  const std::string file = scratch_ + "/idle.js";
  int32_t id = -1;
  return WriteFile(file, "print('idle script');\n", 0644) &&
         CallKwin("/Scripting", "org.kde.kwin.Scripting", "loadScript", "ss", file, name, &id) &&
         id >= 0;
}

// Has KWin run a script that prints the expression as JSON, then picks that line out of KWin's
// log. The expression goes into the script as it stands, so it must be valid JavaScript. Gives
// nullopt if the script cannot be written or loaded, or if its line does not show up in time.
std::optional<std::string> KwinSession::Evaluate(const std::string& expression) {
  // The log keeps earlier probes' lines, so the number tells this one apart; the space after it
  // stops "probe-1 " from matching "probe-12 ".
  const std::string marker = "probe-" + std::to_string(++evaluations_) + " ";
  const std::string name = "scrollwick-test-probe";
  const std::string file = scratch_ + "/" + marker.substr(0, marker.size() - 1) + ".js";
  if (!WriteFile(file, "print(\"" + marker + "\" + JSON.stringify(" + expression + "));\n", 0644)) {
    return std::nullopt;
  }
  int32_t id = -1;
  // Clears a probe left under the same name; with none there the call achieves nothing, so its
  // result is ignored.
  CallKwin("/Scripting", "org.kde.kwin.Scripting", "unloadScript", "s", name, "", nullptr);
  if (!CallKwin("/Scripting", "org.kde.kwin.Scripting", "loadScript", "ss", file, name, &id) ||
      id < 0) {
    return std::nullopt;
  }
  // The script's object path depends on KWin's version: for id 3, /3 is tried first and
  // /Scripting/Script3 if that fails.
  const std::string path = "/" + std::to_string(id);
  if (!CallKwin(path.c_str(), "org.kde.kwin.Script", "run", "", "", "", nullptr)) {
    const std::string newer = "/Scripting/Script" + std::to_string(id);
    CallKwin(newer.c_str(), "org.kde.kwin.Script", "run", "", "", "", nullptr);
  }
  std::optional<std::string> value;
  const std::string log = scratch_ + "/kwin.log";
  Eventually([&] {
    const std::string text = ReadFile(log);
    const size_t at = text.find("js: " + marker);
    if (at == std::string::npos) return false;
    // The 4 is the length of "js: ". In "js: probe-3 42" found at 0, the marker has 8 characters,
    // so the value starts at 12 and runs to the newline at 14.
    const size_t start = at + 4 + marker.size();
    value = text.substr(start, text.find('\n', start) - start);
    return true;
  });
  // Done with or without a value, to free the name for the next probe.
  CallKwin("/Scripting", "org.kde.kwin.Scripting", "unloadScript", "s", name, "", nullptr);
  return value;
}

}  // namespace kde_testing
