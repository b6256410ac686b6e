// The real input_server as the path: `input_server live --usb evdev --deliver uinput`, started
// for the round over a umockdev testbed of its own (mock_mice.cpp) and the node shim
// (NodeShim.cpp), which hands it the round's node pipes and sends its virtual pointer's writes to
// the round's sink.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "host_path/Child.h"
#include "host_path/Paths.h"
#include "support/MotionTag.h"

namespace bench {
namespace {

constexpr std::chrono::seconds kReadyBound{10};
constexpr std::chrono::seconds kEndBound{5};
constexpr const char* kHost = "input_server";
constexpr const char* kMockMice = "scrollwick_bench_host_path_mice";
constexpr const char* kShim = "libscrollwick_host_path_shim.so";

std::filesystem::path BesideThisProgram(const char* name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path path =
      (error ? std::filesystem::path(".") : self.parent_path()) / name;
  if (!std::filesystem::exists(path)) {
    throw std::runtime_error(path.string() +
                             " is missing: build every target of the preset (cmake --build "
                             "--preset release) before the process path");
  }
  return path;
}

int64 MillisLeft(int64 deadline) {
  return std::max<int64>(0, (deadline - MonotonicNanos()) / 1'000'000);
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The service manager's end of the readiness protocol, on an abstract datagram socket: READY=1
// counts only from the host's own process, as the kernel vouches for the sender.
class ReadyListener {
 public:
  ReadyListener() {
    static std::atomic<int> made{0};
    name_ =
        "@scrollwick-bench-host-path-" + std::to_string(getpid()) + "-" + std::to_string(made++);
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name_.data() + 1, name_.size() - 1);
    const int on = 1;
    if (fd_ < 0 ||
        bind(fd_, reinterpret_cast<const sockaddr*>(&address),
             static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name_.size())) != 0 ||
        setsockopt(fd_, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
      if (fd_ >= 0) close(fd_);
      throw std::runtime_error("cannot make the readiness socket");
    }
  }
  ~ReadyListener() { close(fd_); }
  ReadyListener(const ReadyListener&) = delete;
  ReadyListener& operator=(const ReadyListener&) = delete;

  const std::string& Name() const { return name_; }

  // Until `child` says READY=1, ends, or the bound passes.
  bool WaitForReady(const Child& child) const {
    const int64 deadline = MonotonicNanos() + std::chrono::nanoseconds(kReadyBound).count();
    for (;;) {
      pollfd fds[] = {{fd_, POLLIN, 0}, {child.ExitDescriptor(), POLLIN, 0}};
      if (poll(fds, 2, static_cast<int>(MillisLeft(deadline))) <= 0) return false;
      if ((fds[1].revents & POLLIN) != 0) return false;
      char text[256];
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
      iovec part{text, sizeof text - 1};
      msghdr message{};
      message.msg_iov = &part;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      const ssize_t length = recvmsg(fd_, &message, 0);
      if (length < 0) continue;
      text[length] = '\0';
      const cmsghdr* header = CMSG_FIRSTHDR(&message);
      if (header == nullptr || header->cmsg_type != SCM_CREDENTIALS) continue;
      ucred sender{};
      std::memcpy(&sender, CMSG_DATA(header), sizeof sender);
      if (sender.pid != child.Pid()) continue;
      if (("\n" + std::string(text) + "\n").find("\nREADY=1\n") != std::string::npos) return true;
    }
  }

 private:
  int fd_ = -1;
  std::string name_;
};

// A pipe whose ends go to a child and stay here; both closed with it.
struct Pipe {
  Pipe() {
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  }
  ~Pipe() { CloseBoth(); }
  void CloseBoth() {
    for (int& end : ends) {
      if (end >= 0) close(end);
      end = -1;
    }
  }
  int ends[2];
};

// The testbed's process: its root, and its word that every mouse is grabbed.
class MockMice {
 public:
  explicit MockMice(int mice) {
    ChildSetup setup;
    setup.argv = {BesideThisProgram(kMockMice).string(), std::to_string(mice)};
    setup.environment = EnvironmentWithout({"LD_PRELOAD", "UMOCKDEV_DIR"});
    setup.descriptors = {{commands_.ends[0], STDIN_FILENO}, {answers_.ends[1], STDOUT_FILENO}};
    child_.emplace(setup);
    close(commands_.ends[0]);
    commands_.ends[0] = -1;
    close(answers_.ends[1]);
    answers_.ends[1] = -1;
    const std::string first = Answer();
    if (first.rfind("root ", 0) != 0) throw std::runtime_error("the mocked mice did not start");
    root_ = first.substr(5);
  }
  ~MockMice() {
    // The end of its commands ends it.
    close(commands_.ends[1]);
    commands_.ends[1] = -1;
    pollfd ended{child_->ExitDescriptor(), POLLIN, 0};
    poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(kEndBound).count()));
  }
  MockMice(const MockMice&) = delete;
  MockMice& operator=(const MockMice&) = delete;

  const std::string& Root() const { return root_; }

  // Empty when every mouse is grabbed; what is not, otherwise.
  std::string Grabbed() {
    const std::string command = "grabbed\n";
    if (write(commands_.ends[1], command.data(), command.size()) !=
        static_cast<ssize_t>(command.size())) {
      return "the mocked mice are gone";
    }
    const std::string answer = Answer();
    return answer == "grabbed" ? "" : answer;
  }

 private:
  // One line from it, bounded.
  std::string Answer() {
    const int64 deadline = MonotonicNanos() + std::chrono::nanoseconds(kReadyBound).count();
    for (;;) {
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      pollfd readable{answers_.ends[0], POLLIN, 0};
      if (poll(&readable, 1, static_cast<int>(MillisLeft(deadline))) != 1) return "(no answer)";
      char bytes[512];
      const ssize_t length = read(answers_.ends[0], bytes, sizeof bytes);
      if (length <= 0) return "(the mocked mice ended)";
      pending_.append(bytes, static_cast<size_t>(length));
    }
  }

  Pipe commands_, answers_;
  std::optional<Child> child_;  // after the pipes: ended before they close
  std::string pending_;
  std::string root_;
};

// The round's boot directory and the host's standard error, and the node ends it inherits:
// removed and closed however the path ends.
struct Scratch {
  Scratch() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "scrollwick-host-path-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    directory = pattern;
  }
  ~Scratch() {
    for (int end : node_ends) close(end);
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::filesystem::path directory;
  std::vector<int> node_ends;
};

class ProcessPath final : public Path {
 public:
  ProcessPath(const MouseNodes& nodes, int sink_fd, int trace_fd) {
    const std::filesystem::path host = BesideThisProgram(kHost);
    const std::filesystem::path shim = BesideThisProgram(kShim);
    const std::filesystem::path& directory = scratch_.directory;
    const std::filesystem::path settings = directory / "boot/home/config/settings";
    std::filesystem::create_directories(settings);
    // The speed at which a report's motion passes unchanged, so its tag reaches the sink.
    std::ofstream(settings / "scrollwick-preferences")
        << "mouse_speed = " << kIdentitySpeed << "\n";

    mice_.emplace(nodes.Count());
    ChildSetup setup;
    setup.argv = {host.string(), "live",   "--usb",  "evdev",
                  "--deliver",   "uinput", "--boot", (directory / "boot").string()};
    if (trace_fd < 0) setup.argv.insert(setup.argv.end(), {"--trace", "none"});
    std::string node_list;
    for (int mouse = 0; mouse < nodes.Count(); ++mouse) {
      const int end = nodes.OpenReader(mouse);
      scratch_.node_ends.push_back(end);
      if (mouse > 0) node_list += ",";
      node_list += "/dev/input/event" + std::to_string(mouse) + "=" + std::to_string(end);
      setup.descriptors.emplace_back(end, end);
    }
    setup.descriptors.emplace_back(sink_fd, sink_fd);
    // With a trace, its standard output is the trace's pipe, as `--trace` left out gives it.
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int errors = open((directory / "errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (nothing < 0 || errors < 0) {
      if (nothing >= 0) close(nothing);
      if (errors >= 0) close(errors);
      throw std::runtime_error("cannot open /dev/null or the host's error file in " +
                               directory.string());
    }
    setup.descriptors.emplace_back(nothing, STDIN_FILENO);
    setup.descriptors.emplace_back(trace_fd >= 0 ? trace_fd : nothing, STDOUT_FILENO);
    setup.descriptors.emplace_back(errors, STDERR_FILENO);

    // No display: the desktop is the simulated one, as the in-process path has it.
    const char* preloaded = std::getenv("LD_PRELOAD");
    setup.environment = EnvironmentWithout(
        {"LD_PRELOAD", "UMOCKDEV_DIR", "NOTIFY_SOCKET", "DISPLAY", "WAYLAND_DISPLAY"});
    setup.environment.push_back("LD_PRELOAD=" + shim.string() + ":libumockdev-preload.so.0" +
                                (preloaded != nullptr ? std::string(":") + preloaded : ""));
    setup.environment.push_back("UMOCKDEV_DIR=" + mice_->Root());
    setup.environment.push_back("NOTIFY_SOCKET=" + listener_.Name());
    setup.environment.push_back("SCROLLWICK_SHIM_NODES=" + node_list);
    setup.environment.push_back("SCROLLWICK_SHIM_SINK=/dev/uinput=" + std::to_string(sink_fd));
    try {
      host_.emplace(setup);
    } catch (...) {
      close(nothing);
      close(errors);
      throw;
    }
    close(nothing);
    close(errors);
    if (!listener_.WaitForReady(*host_)) {
      Fail(host_->Ended() ? "ended before it was ready" : "did not say it was ready within 10 s");
    }
    const std::string not_grabbed = mice_->Grabbed();
    if (!not_grabbed.empty()) Fail("did not grab every mouse (" + not_grabbed + ")");
  }

  ~ProcessPath() override {
    if (host_ && !host_->Ended()) {
      const std::string how = host_->End(kEndBound);
      if (how != "exited with 0") {
        std::fprintf(stderr, "host path: input_server %s on SIGTERM; its standard error:\n%s\n",
                     how.c_str(), Errors().c_str());
      }
    }
  }

  std::vector<TaskStats> Threads() const override {
    std::vector<TaskStats> tasks = ReadTasksOf(host_->Pid());
    // A stall's hogs named as the path's are counted with it, though they are not the host's.
    for (TaskStats& hog : TasksNamed(kCountedHogName)) tasks.push_back(std::move(hog));
    return tasks;
  }

  std::string Failure() const override {
    if (!host_->Ended()) return "";
    return "input_server ended during the round; its standard error:\n" + Errors();
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    const std::string how = host_->Ended() ? host_->End(kEndBound) : "still running";
    throw std::runtime_error("input_server " + what + " (" + how + "); its standard error:\n" +
                             Errors());
  }
  std::string Errors() const { return ReadWhole(scratch_.directory / "errors"); }

  // In this order: the host ends first, then its testbed, then what it inherited goes.
  Scratch scratch_;
  ReadyListener listener_;
  std::optional<MockMice> mice_;
  std::optional<Child> host_;
};

}  // namespace

std::unique_ptr<Path> MakeProcessPath(const MouseNodes& nodes, int sink_fd, int trace_fd) {
  return std::make_unique<ProcessPath>(nodes, sink_fd, trace_fd);
}

}  // namespace bench
