#include "host_main.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "device_list.h"
#include "host_session.h"
#include "script/parser.h"

namespace {

constexpr const char* kDemoFile = "demo.scenario";
constexpr const char* kAddonFile = "scrollwick";

struct ScriptSource {
  std::string name;  // as diagnostics name it
  std::string text;
};

void Complain(const std::string& message) {
  std::fprintf(stderr, "input_server: %s\n", message.c_str());
}

// The whole of a file descriptor; false, with errno set, when reading fails.
bool ReadAll(int fd, std::string& text) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count == 0) return true;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    text.append(buffer, static_cast<size_t>(count));
  }
}

std::optional<ScriptSource> ReadScript(const std::optional<std::string>& path) {
  const bool from_stdin = path && *path == "-";
  ScriptSource source;
  source.name = from_stdin ? "<stdin>" : path ? *path : (HostDirectory() / kDemoFile).string();
  const int fd = from_stdin ? STDIN_FILENO : open(source.name.c_str(), O_RDONLY | O_CLOEXEC);
  const bool complete = fd >= 0 && ReadAll(fd, source.text);
  const int error = errno;
  if (fd >= 0 && !from_stdin) close(fd);
  if (!complete) {
    Complain(fmt::format("cannot read the script {}: {}", source.name, std::strerror(error)));
    return std::nullopt;
  }
  return source;
}

}  // namespace

std::filesystem::path HostDirectory() {
  std::error_code failure;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
  return failure ? std::filesystem::current_path(failure) : self.parent_path();
}

namespace {

SessionSettings SettingsFor(const Options& options) {
  SessionSettings settings;
  settings.addon_path = options.addon ? *options.addon : (HostDirectory() / kAddonFile).string();
  settings.boot = options.boot;
  settings.format = options.format;
  settings.trace_path = options.trace;
  settings.dry_run = options.dry_run;
  settings.usb = options.usb;
  settings.record_path = options.record;
  settings.desktop = options.desktop;
  settings.browsers = options.browsers;
  settings.deliver = options.deliver;
  settings.tool_directory = HostDirectory().string();
  settings.grab = GrabsMice(options.usb, options.deliver);
  return settings;
}

// The session for a run, or null after saying why; `exit_code` is then the status to exit with.
std::unique_ptr<HostSession> OpenSession(const Options& options, int& exit_code) {
  std::string error;
  exit_code = kExitSuccess;
  std::unique_ptr<HostSession> session = HostSession::Open(SettingsFor(options), error, exit_code);
  if (!session) Complain(error);
  return session;
}

// With the X session as the desktop, a script's desktop commands would set up a simulated desktop
// that nothing sees; each is an error. True when there is none.
bool RefuseSimulatedDesktop(const ScriptSource& source, const std::vector<script::Step>& steps) {
  bool clean = true;
  for (const script::Step& step : steps) {
    const bool desktop = std::holds_alternative<script::SetWorkspaces>(step.command) ||
                         std::holds_alternative<script::AddApp>(step.command) ||
                         std::holds_alternative<script::QuitApp>(step.command) ||
                         std::holds_alternative<script::SetActiveApp>(step.command) ||
                         std::holds_alternative<script::AddServerWindow>(step.command) ||
                         std::holds_alternative<script::AddScriptWindow>(step.command);
    if (!desktop) continue;
    std::fprintf(stderr, "%s:%d: sets up the simulated desktop, which --desktop x11 replaces\n",
                 source.name.c_str(), step.line);
    clean = false;
  }
  return clean;
}

int RunLive(const Options& options) {
  int exit_code;
  std::unique_ptr<HostSession> session = OpenSession(options, exit_code);
  if (!session) return exit_code;
  const LiveRun::Result result = session->RunLive();
  // The device is stopped and destroyed; the platform goes back.
  const std::optional<std::string> trace_error = session->Finish();
  session.reset();
  if (!result.ok) Complain(result.message);
  if (trace_error) Complain(*trace_error);
  return result.ok && !trace_error ? kExitSuccess : kExitFailure;
}

}  // namespace

int RunHost(const Options& options) {
  // A closed output is a failed trace write, which ends the run with a teardown, not a signal that
  // kills the host on the spot. A hang-up before the session watches for it (while the script is
  // read and checked) has nothing to re-read. Children get both back at their defaults.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGHUP, SIG_IGN);
  if (options.list_devices) return ListUsbDevices(options.usb, std::cout, std::cerr);
  if (IsLive(options.usb)) return RunLive(options);

  const std::optional<ScriptSource> source = ReadScript(options.script);
  if (!source) return kExitUsage;
  const script::ParsedScript parsed = script::CompileScript(source->text);
  if (!parsed.errors.empty()) {
    for (const script::Diagnostic& error : parsed.errors) {
      std::fprintf(stderr, "%s:%d: %s\n", source->name.c_str(), error.line, error.message.c_str());
    }
    return kExitUsage;
  }
  if (options.desktop == DesktopKind::kX11 && !RefuseSimulatedDesktop(*source, parsed.steps)) {
    return kExitUsage;
  }

  int exit_code;
  std::unique_ptr<HostSession> session = OpenSession(options, exit_code);
  if (!session) return exit_code;

  const Runner::Result result = session->Run(parsed.steps);
  switch (result.outcome) {
    case Runner::Outcome::kCompleted:
    case Runner::Outcome::kCanceled:
      break;
    case Runner::Outcome::kFailed:
      std::fprintf(stderr, "%s:%d: %s\n", source->name.c_str(), result.line,
                   result.message.c_str());
      exit_code = kExitFailure;
      break;
    case Runner::Outcome::kTimedOut:
      // Whatever did not settle may never do so; a teardown could wait for it forever.
      std::fprintf(stderr, "%s:%d: %s\n", source->name.c_str(), result.line,
                   result.message.c_str());
      session->Abandon();
      std::fflush(nullptr);
      std::_Exit(kExitFailure);
  }
  // Stops and destroys the device, then puts the platform back.
  const std::optional<std::string> trace_error = session->Finish();
  session.reset();
  if (trace_error) {
    Complain(*trace_error);
    exit_code = kExitFailure;
  }
  return exit_code;
}
