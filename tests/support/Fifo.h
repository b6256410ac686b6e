// A named pipe for handshakes with programs a test starts: the test holds it open for reading and
// writing, so neither side blocks on opening it, and every wait on it is bounded.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

class Fifo {
 public:
  // Makes the pipe at `local_path` (a path on this machine) and opens it.
  explicit Fifo(std::string local_path);
  ~Fifo();
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  const std::string& path() const { return path_; }
  // The next line without its line break, or nothing if none came within `wait`.
  std::optional<std::string> ReadLine(std::chrono::milliseconds wait = std::chrono::seconds(5));
  void Write(std::string_view bytes);

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace testing_support
