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

#include "backend_table.h"
#include "check_command.h"
#include "device_list.h"
#include "file_text.h"
#include "host_session.h"
#include "live_boot.h"
#include "notes.h"
#include "script/parser.h"

namespace {

constexpr const char* kDemoFile = "demo.scenario";
constexpr const char* kAddonFile = "scrollwick";

// Where an installed host's add-on and demo are, from the host's own folder; in the build tree
// they sit beside it.
#ifndef SCROLLWICK_ADDON_FROM_HOST
#define SCROLLWICK_ADDON_FROM_HOST "."
#endif
#ifndef SCROLLWICK_DATA_FROM_HOST
#define SCROLLWICK_DATA_FROM_HOST "."
#endif

// `name` beside the host if it is there, else in the installed folder.
std::filesystem::path BesideOrInstalled(const char* name, const char* installed) {
  const std::filesystem::path beside = HostDirectory() / name;
  std::error_code ignored;
  if (std::filesystem::exists(beside, ignored)) return beside;
  return (HostDirectory() / installed / name).lexically_normal();
}

struct ScriptSource {
  std::string name;  // as diagnostics name it
  std::string text;
};

void Complain(const std::string& message) {
  std::fprintf(stderr, "input_server: %s\n", message.c_str());
}

std::optional<ScriptSource> ReadScript(const std::optional<std::string>& path) {
  const bool from_stdin = path && *path == "-";
  ScriptSource source;
  source.name = from_stdin ? "<stdin>"
                : path     ? *path
                           : BesideOrInstalled(kDemoFile, SCROLLWICK_DATA_FROM_HOST).string();
  std::string error;
  bool complete;
  if (from_stdin) {
    complete = ReadAll(STDIN_FILENO, source.text);
    if (!complete) error = std::strerror(errno);
  } else {
    complete = ReadWholeFile(source.name, source.text, error);
  }
  if (!complete) {
    Complain(fmt::format("cannot read the script {}: {}", source.name, error));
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

// The command line's session, with what the host itself adds: where the add-on and the media
// tools are, and live mode's service.
SessionSettings SettingsFor(const Options& options) {
  SessionSettings settings = options.session;
  if (!settings.addon_path) {
    settings.addon_path = BesideOrInstalled(kAddonFile, SCROLLWICK_ADDON_FROM_HOST).string();
  }
  settings.tool_directory = HostDirectory().string();
  settings.service = options.command == HostCommand::kLive;
  return settings;
}

// The session for a run, or null after saying why; `exit_code` is then the status to exit with.
std::unique_ptr<HostSession> OpenSession(const Options& options, int& exit_code) {
  std::string error;
  exit_code = kExitSuccess;
  const SessionSettings settings = SettingsFor(options);
  std::unique_ptr<HostSession> session = HostSession::Open(settings, error, exit_code);
  if (!session) {
    Complain(error);
    return nullptr;
  }
  notes::Detail(fmt::format("add-on {}", *settings.addon_path));
  notes::Detail(fmt::format("boot directory {}", session->BootDirectory()));
  return session;
}

// With a desktop of its own (the X session, say), a script's desktop commands would set up a
// simulated desktop that nothing sees; each is an error. True when there is none, or when the
// desktop named `desktop` is the simulated one (it needs nothing opened).
bool RefuseSimulatedDesktop(const ScriptSource& source, const std::vector<script::Step>& steps,
                            const std::string& desktop) {
  const DesktopRow* row = RowNamed(DesktopRows(), desktop);
  if (row == nullptr || !row->open) return true;
  bool clean = true;
  for (const script::Step& step : steps) {
    const bool desktop = std::holds_alternative<script::SetWorkspaces>(step.command) ||
                         std::holds_alternative<script::AddApp>(step.command) ||
                         std::holds_alternative<script::QuitApp>(step.command) ||
                         std::holds_alternative<script::SetActiveApp>(step.command) ||
                         std::holds_alternative<script::AddServerWindow>(step.command) ||
                         std::holds_alternative<script::AddScriptWindow>(step.command);
    if (!desktop) continue;
    std::fprintf(stderr, "%s:%d: sets up the simulated desktop, which --desktop %s replaces\n",
                 source.name.c_str(), step.line, row->name);
    clean = false;
  }
  return clean;
}

int RunLive(Options options) {
  // The settings file must outlast the run, so live mode keeps a boot directory of its own.
  const std::optional<std::filesystem::path> boot =
      options.session.boot ? std::optional<std::filesystem::path>(*options.session.boot)
                           : DefaultLiveBoot();
  std::string error;
  if (!boot) {
    notes::Note("HOME is not set: a temporary boot directory, with no settings file, is used");
  } else if (!PrepareLiveBoot(*boot, error)) {
    Complain(error);
    return kExitUsage;
  } else {
    options.session.boot = boot->string();
  }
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
  // kills the host on the spot. Children get it back at its default. (A hang-up is ignored from
  // the start of main until the session watches for it.)
  std::signal(SIGPIPE, SIG_IGN);
  notes::SetVerbosity(options.verbosity);
  switch (options.command) {
    case HostCommand::kListDevices:
      return ListUsbDevices(options.session.usb, std::cout, std::cerr, options.session.format);
    case HostCommand::kCheck:
      return RunCheck(options, std::cout, std::cerr);
    case HostCommand::kLive:
      return RunLive(options);
    case HostCommand::kRun:
      break;
  }

  const std::optional<ScriptSource> source = ReadScript(options.script);
  if (!source) return kExitUsage;
  const script::ParsedScript parsed = script::CompileScript(source->text);
  if (!parsed.errors.empty()) {
    for (const script::Diagnostic& error : parsed.errors) {
      std::fprintf(stderr, "%s:%d: %s\n", source->name.c_str(), error.line, error.message.c_str());
    }
    return kExitUsage;
  }
  if (!RefuseSimulatedDesktop(*source, parsed.steps, options.session.desktop)) {
    return kExitUsage;
  }

  int exit_code;
  std::unique_ptr<HostSession> session = OpenSession(options, exit_code);
  if (!session) return exit_code;
  // `auto` may have found a desktop of its own (the X session) only now.
  if (options.session.desktop != session->Choices().desktop->name &&
      !RefuseSimulatedDesktop(*source, parsed.steps, session->Choices().desktop->name)) {
    return kExitUsage;
  }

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
  const std::optional<std::string> display_lost = session->DisplayLost();
  session.reset();
  if (display_lost) {
    Complain(*display_lost + ": the run was ended");
    exit_code = kExitFailure;
  }
  if (trace_error) {
    Complain(*trace_error);
    exit_code = kExitFailure;
  }
  return exit_code;
}
