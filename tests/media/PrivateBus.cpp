/*
 * Starts a dbus-daemon child on a socket in the temporary directory, takes its address from its
 * output and stops it with SIGTERM. A null daemon_ marks a failed start, which leaves the
 * destructor nothing to end.
 */
#include "PrivateBus.h"

#include <chrono>
#include <csignal>

#include <gtest/gtest.h>

namespace media_testing {
namespace {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
constexpr std::chrono::seconds kStartLimit{10};
constexpr std::chrono::seconds kStopLimit{5};

}  // namespace

PrivateBus::PrivateBus() {
  const std::string listen = "--address=unix:path=" + (directory_ / "bus").string();
  daemon_ = std::make_unique<host_testing::ChildProcess>(std::vector<std::string>{
      kDaemon, "--session", "--nofork", "--nosyslog", "--print-address=1", listen});
  // The daemon prints its address, one line, once it listens.
  const bool ready = daemon_->ReadUntil(
      [this](const std::string& out, const std::string&) {
        const size_t end = out.find('\n');
        // Output can arrive in pieces, so only a finished line is taken as the address.
        if (end != std::string::npos) address_ = out.substr(0, end);
        return end != std::string::npos;
      },
      kStartLimit);
  // Finish comes before the reset because it yields the error text for the failure message.
  if (!ready) {
    const host_testing::ChildResult result = daemon_->Finish(kStopLimit);
    daemon_.reset();
    ADD_FAILURE() << kDaemon << " gave no address: " << result.err;
  }
}

PrivateBus::~PrivateBus() {
  if (!daemon_) return;
  daemon_->Signal(SIGTERM);
  const host_testing::ChildResult result = daemon_->Finish(kStopLimit);
  EXPECT_FALSE(result.killed_at_deadline) << "the bus did not end on SIGTERM";
}

}  // namespace media_testing
