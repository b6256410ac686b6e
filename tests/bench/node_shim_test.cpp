// The node shim that hands the real input_server the host-path benchmark's pipes: a named node
// reads its pipe while its ioctls reach the layer below, the virtual pointer's writes go to the
// sink, a close leaves nothing open, and other paths pass through. Run in a probe program started
// under the shim, with regular files standing in for the layer below.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string ReadPipe(int fd) {
  char bytes[256];
  const ssize_t length = read(fd, bytes, sizeof bytes);
  return length <= 0 ? "" : std::string(bytes, static_cast<size_t>(length));
}

class NodeShimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "node-shim-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ / "node") << "the file's bytes";  // 16 bytes
    std::ofstream(dir_ / "sink");
    std::ofstream(dir_ / "other") << "plain";
    ASSERT_EQ(pipe2(node_, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(pipe2(sink_, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(write(node_[1], "the pipe's bytes", 16), 16);
  }
  void TearDown() override {
    for (int fd : {node_[0], node_[1], sink_[0], sink_[1]}) close(fd);
    std::filesystem::remove_all(dir_);
  }

  // The probe's standard output; the probe's exit status checked.
  std::string RunProbe() {
    int output[2];
    EXPECT_EQ(pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, node_[0], node_[0]);
    posix_spawn_file_actions_adddup2(&actions, sink_[1], sink_[1]);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string(*entry).rfind("LD_PRELOAD=", 0) != 0) environment.emplace_back(*entry);
    }
    environment.push_back(std::string("LD_PRELOAD=") + SCROLLWICK_NODE_SHIM);
    // Under AddressSanitizer the shim comes before the runtime; that is as meant here.
    environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    environment.push_back("SCROLLWICK_SHIM_NODES=" + (dir_ / "node").string() + "=" +
                          std::to_string(node_[0]));
    environment.push_back("SCROLLWICK_SHIM_SINK=" + (dir_ / "sink").string() + "=" +
                          std::to_string(sink_[1]));
    std::vector<std::string> words = {SCROLLWICK_NODE_SHIM_PROBE, (dir_ / "node").string(),
                                      (dir_ / "sink").string(), (dir_ / "other").string()};
    std::vector<char*> argv, envp;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    std::string text;
    for (std::string part = ReadPipe(output[0]); !part.empty(); part = ReadPipe(output[0])) {
      text += part;
    }
    close(output[0]);
    int status = -1;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
    return text;
  }

  std::filesystem::path dir_;
  int node_[2] = {-1, -1};
  int sink_[2] = {-1, -1};
};

TEST_F(NodeShimTest, ANamedNodeReadsItsPipeWhileItsIoctlsReachTheLayerBelow) {
  const std::string output = RunProbe();
  EXPECT_NE(output.find("node reads: the pipe's bytes\n"), std::string::npos) << output;
  // FIONREAD on the file opened below counts the file's 16 bytes; on the pipe, none are left.
  EXPECT_NE(output.find("node's ioctl answers: 16\n"), std::string::npos) << output;
}

TEST_F(NodeShimTest, ClosingANamedNodeClosesTheDescriptorBehindIt) {
  const std::string output = RunProbe();
  EXPECT_NE(output.find("left open after close: 0\n"), std::string::npos) << output;
}

TEST_F(NodeShimTest, TheVirtualPointersWritesGoToTheSinkAndNotToItsNode) {
  RunProbe();
  EXPECT_EQ(ReadPipe(sink_[0]), "frame,more");
  EXPECT_EQ(ReadFile(dir_ / "sink"), "");
}

TEST_F(NodeShimTest, OtherPathsPassThrough) {
  const std::string output = RunProbe();
  EXPECT_NE(output.find("other reads: plain\n"), std::string::npos) << output;
}

}  // namespace
