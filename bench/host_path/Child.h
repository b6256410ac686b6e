// A program started for a round (the real host, or the mock that serves it): started with the
// descriptors and environment it is given, watched through a pidfd so that every wait is bounded,
// and ended with SIGTERM (SIGKILL if it does not go) and reaped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct ChildSetup {
  std::vector<std::string> argv;
  std::vector<std::string> environment;  // NAME=VALUE, the whole of it
  // (from, to): `from` becomes the child's descriptor `to`; from == to only keeps it open.
  std::vector<std::pair<int, int>> descriptors;
};

class Child {
 public:
  explicit Child(const ChildSetup& setup);  // throws when it cannot be started
  ~Child();                                 // Ends it, if it still runs.
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  // Readable once the child has ended: for poll(2) beside other descriptors.
  int ExitDescriptor() const { return pidfd_; }
  bool Ended() const;
  // SIGTERM, then up to `bound` for it to go (after which SIGKILL); how it ended.
  std::string End(std::chrono::milliseconds bound);
  // The wait status of a child that has ended, or none.
  std::optional<int> Status() const { return status_; }

 private:
  void Reap();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  std::optional<int> status_;
};

// "exited with 0", "killed by signal 15", ...
std::string DescribeStatus(int status);

// This process's environment without the names given, for a child's.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names);

}  // namespace bench
