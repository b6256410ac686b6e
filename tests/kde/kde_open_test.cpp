// Opening the KDE desktop where there is no KWin to have: no bus, a bus without KWin, and a
// stand-in for KWin on a private bus that refuses scripts or runs them without a word back. Each
// fails with one line that says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/kde/KdeDesktop.h"

namespace kde_testing {
namespace {

// A session bus of the test's own: dbus-daemon, ended and reaped with the object.
class PrivateBus {
 public:
  PrivateBus() {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    daemon_ = fork();
    if (daemon_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    pollfd readable{out[0], POLLIN, 0};
    char buffer[512];
    // The address is one line, written as soon as the daemon listens.
    if (poll(&readable, 1, 10000) == 1) {
      const ssize_t got = read(out[0], buffer, sizeof buffer - 1);
      if (got > 0) address_.assign(buffer, static_cast<size_t>(got));
    }
    close(out[0]);
    while (!address_.empty() && address_.back() == '\n') address_.pop_back();
  }
  ~PrivateBus() {
    if (daemon_ <= 0) return;
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
  }
  const std::string& address() const { return address_; }

 private:
  pid_t daemon_ = -1;
  std::string address_;
};

// Owns org.kde.KWin and answers its scripting calls: loadScript refused, or taken and then
// nothing.
class StandInKwin {
 public:
  StandInKwin(const std::string& address, bool refuse) : refuse_(refuse) {
    sd_bus_new(&bus_);
    sd_bus_set_address(bus_, address.c_str());
    sd_bus_set_bus_client(bus_, 1);
    if (sd_bus_start(bus_) < 0) return;
    static const sd_bus_vtable kScripting[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("loadScript", "ss", "i", LoadScript, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("unloadScript", "s", "b", UnloadScript, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    static const sd_bus_vtable kScript[] = {
        SD_BUS_VTABLE_START(0), SD_BUS_METHOD("run", "", "", Run, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    sd_bus_add_object_vtable(bus_, nullptr, "/Scripting", "org.kde.kwin.Scripting", kScripting,
                             this);
    sd_bus_add_object_vtable(bus_, nullptr, "/0", "org.kde.kwin.Script", kScript, this);
    started_ = sd_bus_request_name(bus_, "org.kde.KWin", 0) >= 0;
    thread_ = std::thread([this] {
      while (!stop_) {
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
        // Bounded, so the flag is seen soon after it is set.
        sd_bus_wait(bus_, 50000);
      }
    });
  }
  ~StandInKwin() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    sd_bus_flush_close_unref(bus_);
  }
  bool started() const { return started_; }

 private:
  static int LoadScript(sd_bus_message* call, void* self, sd_bus_error* error) {
    if (static_cast<StandInKwin*>(self)->refuse_) {
      return sd_bus_error_set(error, "org.kde.kwin.Scripting.Error", "scripting is disabled");
    }
    return sd_bus_reply_method_return(call, "i", 0);
  }
  static int UnloadScript(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "b", 0);
  }
  static int Run(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "");
  }

  const bool refuse_;
  sd_bus* bus_ = nullptr;
  bool started_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string OpenError(const std::string& address) {
  platform::kde::KdeOptions options;
  options.bus_address = address;
  options.wait = std::chrono::milliseconds(300);
  std::string error;
  EXPECT_EQ(platform::kde::KdeDesktop::Open(options, error), nullptr);
  return error;
}

TEST(KdeOpen, SaysInOneLineThatThereIsNoKwinToHave) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty());
  struct Case {
    const char* what;
    int stand_in;  // 0: none, 1: refuses scripts, 2: runs them without a report
    std::string address;
    const char* says;
  };
  const Case cases[] = {
      {"no bus there", 0, "unix:path=/nonexistent/bus", "cannot connect to the session bus"},
      {"no KWin on it", 0, bus.address(), "org.kde.KWin is not on it"},
      {"scripting refused", 1, bus.address(), "loadScript failed: scripting is disabled"},
      {"no report", 2, bus.address(), "reported no windows within 300 ms"},
  };
  for (const Case& test : cases) {
    std::unique_ptr<StandInKwin> kwin;
    if (test.stand_in != 0) {
      kwin = std::make_unique<StandInKwin>(test.address, test.stand_in == 1);
      ASSERT_TRUE(kwin->started()) << test.what;
    }
    const std::string error = OpenError(test.address);
    EXPECT_EQ(error.rfind("no KWin on the session bus: ", 0), 0u) << test.what << ": " << error;
    EXPECT_NE(error.find(test.says), std::string::npos) << test.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << test.what;
  }
}

}  // namespace
}  // namespace kde_testing
