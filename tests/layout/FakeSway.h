// A compositor answering i3's IPC on a UNIX socket of the test's own, as sway answers get_inputs:
// with the list of inputs the test sets, or with bytes of its own to try a bad answer. A thread
// of its own serves one connection at a time until the fake goes.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_test_support.h"

namespace layout_testing {

class FakeSway {
 public:
  FakeSway();
  ~FakeSway();

  const std::string& Path() const { return path_; }
  // The payload of each reply from now on.
  void SetInputs(std::string inputs);
  // Written as it is instead of a reply, header and all.
  void SetRawReply(std::string bytes);
  // The message types asked so far, in order.
  std::vector<uint32_t> Requests() const;

  FakeSway(const FakeSway&) = delete;
  FakeSway& operator=(const FakeSway&) = delete;

 private:
  void Serve();
  void Answer(int connection);

  host_testing::TempDir directory_;
  std::string path_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};  // written to end the thread
  mutable std::mutex mutex_;
  std::string inputs_ = "[]";
  std::string raw_;
  std::vector<uint32_t> requests_;
  std::thread server_;  // last: it starts once everything it uses is there
};

// One sway input, as get_inputs lists it.
std::string SwayKeyboard(const std::string& identifier, const std::string& name,
                         const std::vector<std::string>& layouts, int active);

}  // namespace layout_testing
