// Runs a program as a child with its standard streams on pipes, for tests of the host binary. Every
// wait is bounded: a child still running at a deadline is killed, and the test says so.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace host_testing {

struct ChildResult {
  int exit_status = -1;  // -1 when the child did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  bool killed_at_deadline = false;
  std::string out;
  std::string err;
};

class ChildProcess {
 public:
  enum class InputEnd { kClose, kKeepOpen };

  // `environment` entries (NAME=value) are added to the test's own environment. With kKeepOpen
  // the child's standard input stays open after `input` until CloseInput.
  ChildProcess(const std::vector<std::string>& arguments, const std::string& input = {},
               const std::vector<std::string>& environment = {},
               InputEnd input_end = InputEnd::kClose);
  ~ChildProcess();

  // Reads the child's output until `ready(out, err)` holds. False at the deadline, or when the
  // child closed both streams before that.
  bool ReadUntil(const std::function<bool(const std::string&, const std::string&)>& ready,
                 std::chrono::milliseconds limit);
  void Signal(int signal);
  void CloseInput();
  pid_t Pid() const { return pid_; }
  // Closes the test's end of the child's standard output, as a reader that has seen enough does.
  void CloseOutput();
  // Reads to the end of both streams and reaps the child.
  ChildResult Finish(std::chrono::milliseconds limit);

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

 private:
  // One round of reading; false once both streams are closed.
  bool ReadSome(std::chrono::steady_clock::time_point deadline);
  void Reap(ChildResult& result, std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool reaped_ = false;
  std::string out_text_;
  std::string err_text_;
};

// A whole run: arguments, standard input, extra environment.
ChildResult RunChild(const std::vector<std::string>& arguments, const std::string& input = {},
                     const std::vector<std::string>& environment = {});

inline constexpr std::chrono::seconds kChildLimit{60};

}  // namespace host_testing
