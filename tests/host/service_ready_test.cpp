// Readiness for the service manager: READY=1 on the socket NOTIFY_SOCKET names, which the host
// takes out of the environment its children inherit; a socket it cannot reach is said plainly.
#include "service_ready.h"

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "notify_listener.h"

namespace host_testing {
namespace {

using ::testing::HasSubstr;

// Each test sets or clears NOTIFY_SOCKET, calls TakeNotifySocket and then NotifyReady. The take
// must come first: it removes the variable, and the send still succeeds afterwards, so the address
// is held between the two calls. NotifyReady returns nullopt both on success and when there is no
// manager to tell; a string is the text of a failure.
constexpr std::chrono::seconds kLimit{30};

TEST(ServiceReadyTest, SaysReadyOnTheAbstractSocketAndLeavesNoTraceOfItForChildren) {
  NotifyListener manager;
  setenv("NOTIFY_SOCKET", manager.Name().c_str(), 1);
  service_ready::TakeNotifySocket();
  EXPECT_EQ(std::getenv("NOTIFY_SOCKET"), nullptr);
  EXPECT_EQ(service_ready::NotifyReady(), std::nullopt);
  EXPECT_EQ(manager.Receive(kLimit), "READY=1");
}

// The take runs here too, so an address taken by an earlier test in the same process does not
// decide the result.
TEST(ServiceReadyTest, WithoutAServiceManagerSaysNothing) {
  unsetenv("NOTIFY_SOCKET");
  service_ready::TakeNotifySocket();
  EXPECT_EQ(service_ready::NotifyReady(), std::nullopt);
}

struct UnusableSocket {
  const char* value;
  const char* complaint;
};

void PrintTo(const UnusableSocket& c, std::ostream* os) {
  *os << c.value;
}

class UnusableSocketTest : public ::testing::TestWithParam<UnusableSocket> {};

TEST_P(UnusableSocketTest, IsNamedWithTheReason) {
  setenv("NOTIFY_SOCKET", GetParam().value, 1);
  service_ready::TakeNotifySocket();
  const std::optional<std::string> failure = service_ready::NotifyReady();
  ASSERT_TRUE(failure);
  // The message must hold both the value as it was set and the reason.
  EXPECT_THAT(*failure, HasSubstr(GetParam().value));
  EXPECT_THAT(*failure, HasSubstr(GetParam().complaint));
}

INSTANTIATE_TEST_SUITE_P(
    Values, UnusableSocketTest,
    ::testing::Values(UnusableSocket{"/nonexistent/notify", "No such file or directory"},
                      UnusableSocket{"@scrollwick-test-nobody-listens", "Connection refused"},
                      UnusableSocket{"relative/notify", "no socket path or abstract name"}));

}  // namespace
}  // namespace host_testing
