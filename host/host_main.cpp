#include "host_main.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <fmt/format.h>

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

std::optional<ScriptSource> ReadScript(const std::optional<std::string>& path) {
  if (path && *path == "-") {
    std::ostringstream text;
    text << std::cin.rdbuf();
    return ScriptSource{"<stdin>", text.str()};
  }
  const std::string file = path ? *path : (HostDirectory() / kDemoFile).string();
  std::ifstream stream(file, std::ios::binary);
  std::string text;
  if (stream.is_open()) {
    text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }
  if (!stream.is_open() || stream.bad()) {
    Complain(fmt::format("cannot read the script {}: {}", file, std::strerror(errno)));
    return std::nullopt;
  }
  return ScriptSource{file, std::move(text)};
}

}  // namespace

std::filesystem::path HostDirectory() {
  std::error_code failure;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
  return failure ? std::filesystem::current_path(failure) : self.parent_path();
}

int RunHost(const Options& options) {
  const std::optional<ScriptSource> source = ReadScript(options.script);
  if (!source) return kExitUsage;
  const script::ParsedScript parsed = script::CompileScript(source->text);
  if (!parsed.errors.empty()) {
    for (const script::Diagnostic& error : parsed.errors) {
      std::fprintf(stderr, "%s:%d: %s\n", source->name.c_str(), error.line, error.message.c_str());
    }
    return kExitUsage;
  }

  SessionSettings settings;
  settings.addon_path = options.addon ? *options.addon : (HostDirectory() / kAddonFile).string();
  settings.boot = options.boot;
  settings.format = options.format;
  settings.trace_path = options.trace;
  settings.dry_run = options.dry_run;
  std::string error;
  int exit_code = kExitSuccess;
  std::unique_ptr<HostSession> session = HostSession::Open(settings, error, exit_code);
  if (!session) {
    Complain(error);
    return exit_code;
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
  session.reset();  // stops and destroys the device, then puts the platform back
  return exit_code;
}
