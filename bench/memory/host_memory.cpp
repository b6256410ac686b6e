// Resident memory of the real input_server with 1 and with many mice, and what each mouse adds.
//
// The host runs a scenario that writes a settings file, loads and starts the add-on, plugs the mice
// on the simulated bus and has each handle one report of every kind (motion, wheel, press,
// release), then sleeps. Once the trace shows every mouse's release, the host is at rest with all
// its readers in use, and its VmRSS is read from /proc; then it is sent SIGTERM.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/CommandLine.h"
#include "support/ProcessStats.h"

extern char** environ;

namespace {

std::string BesideThisProgram(const std::string& name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (error ? std::filesystem::path(".") : self.parent_path()) / name;
}

std::string Scenario(int mice) {
  std::string script = "file /boot/home/config/settings/intelliMouse \"0\\n1\\n2\\n43\\n43\\n\"\n";
  script += "load\nstart\n";
  for (int index = 0; index < mice; ++index) {
    const std::string name = "m" + std::to_string(index);
    script += "plug " + name + "\n";
    script += "report " + name + " 00 03 fe 00\nreport " + name + " 00 00 00 01\n";
    script += "report " + name + " 01 00 00 00\nreport " + name + " 00 00 00 00\n";
  }
  return script + "sleep 60s\n";
}

// The host with its trace on a pipe, stopped and reaped when this goes out of scope.
class RunningHost {
 public:
  RunningHost(const std::string& host, const std::string& script_path) {
    int trace[2];
    if (pipe(trace) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, trace[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, trace[0]);
    posix_spawn_file_actions_addclose(&actions, trace[1]);
    char* argv[] = {const_cast<char*>(host.c_str()), const_cast<char*>("--dry-run"),
                    const_cast<char*>(script_path.c_str()), nullptr};
    const int spawned = posix_spawn(&pid_, host.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(trace[1]);
    if (spawned != 0) {
      close(trace[0]);
      throw std::runtime_error("cannot start " + host);
    }
    trace_ = fdopen(trace[0], "r");
  }
  ~RunningHost() {
    kill(pid_, SIGTERM);
    // Drain the trace so that the host's teardown never blocks on a full pipe.
    char line[4096];
    while (trace_ != nullptr && std::fgets(line, sizeof line, trace_) != nullptr) {
    }
    if (trace_ != nullptr) std::fclose(trace_);
    int status;
    waitpid(pid_, &status, 0);
  }
  RunningHost(const RunningHost&) = delete;
  RunningHost& operator=(const RunningHost&) = delete;

  // Reads the trace until `count` lines start with `prefix`; false if the trace ended first.
  bool WaitForLines(const std::string& prefix, int count) {
    char line[4096];
    int seen = 0;
    while (seen < count && std::fgets(line, sizeof line, trace_) != nullptr) {
      if (std::string_view(line).starts_with(prefix)) ++seen;
    }
    return seen == count;
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  FILE* trace_ = nullptr;
};

int64 HostResidentKiB(const std::string& host, int mice, const std::filesystem::path& scratch) {
  const std::filesystem::path script = scratch / ("mice-" + std::to_string(mice) + ".scenario");
  std::ofstream(script) << Scenario(mice);
  RunningHost running(host, script);
  if (!running.WaitForLines("event     _MUP", mice)) {
    throw std::runtime_error("the host ended before every mouse had been used");
  }
  const int64 resident = bench::ResidentKiBOf(running.Pid());
  if (resident < 0) throw std::runtime_error("cannot read the host's memory");
  return resident;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Measures the resident memory of the input_server host with 1 and with many mice.");
  std::string host = BesideThisProgram("input_server");
  int mice = 64;
  app.add_option("--host", host, "the input_server binary")->check(CLI::ExistingFile);
  app.add_option("--mice", mice, "mice for the larger figure")->check(CLI::Range(2, 64));
  if (const auto exit_code = bench::ParseCommandLine(app, argc, argv)) return *exit_code;

  char scratch_template[] = "/tmp/scrollwick-host-memory-XXXXXX";
  if (mkdtemp(scratch_template) == nullptr) {
    std::fprintf(stderr, "host_memory: no scratch directory\n");
    return 1;
  }
  const std::filesystem::path scratch = scratch_template;
  int result = 0;
  try {
    const int64 one = HostResidentKiB(host, 1, scratch);
    const int64 many = HostResidentKiB(host, mice, scratch);
    std::printf("### Memory of the real host\n\n");
    std::printf(
        "VmRSS of `input_server --dry-run` running a scenario on the simulated bus, read once "
        "every mouse has handled a motion, a wheel, a press and a release report and the host "
        "sleeps.\n\n");
    std::printf("| host | resident MiB |\n|---|---:|\n");
    std::printf("| 1 mouse | %.2f |\n", static_cast<double>(one) / 1024.0);
    std::printf("| %d mice | %.2f |\n", mice, static_cast<double>(many) / 1024.0);
    std::printf("| each mouse beyond the first, KiB | %.1f |\n\n",
                static_cast<double>(many - one) / (mice - 1));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "host_memory: %s\n", error.what());
    result = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return result;
}
