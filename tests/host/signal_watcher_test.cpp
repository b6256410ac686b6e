/*
 * Checks that a signal watcher runs its callback on a thread other than the one that raised the
 * signal, restores the earlier signal disposition when it is destroyed, and passes nothing on to a
 * later watcher. The tests raise signals in their own process and wait, with a limit, until the
 * watcher has handled them.
 */
#include "signal_watcher.h"

#include <atomic>
#include <csignal>

#include <gtest/gtest.h>

namespace {

constexpr std::chrono::seconds kLimit{10};

TEST(SignalWatcherTest, CallsBackOnItsOwnThreadForEachSignal) {
  // Atomic, because the callback writes these from another thread while the test reads them.
  std::atomic<int> last{0};
  std::atomic<bool> on_watcher_thread{true};
  const auto test_thread = std::this_thread::get_id();
  SignalWatcher watcher({SIGUSR1, SIGUSR2}, [&](int signal) {
    last.store(signal);
    if (std::this_thread::get_id() == test_thread) on_watcher_thread.store(false);
  });

  raise(SIGUSR1);
  ASSERT_TRUE(watcher.WaitHandled(1, kLimit));
  EXPECT_EQ(last.load(), SIGUSR1);
  raise(SIGUSR2);
  // The count runs over the watcher's whole life, so 2 covers both signals.
  ASSERT_TRUE(watcher.WaitHandled(2, kLimit));
  EXPECT_EQ(last.load(), SIGUSR2);
  EXPECT_TRUE(on_watcher_thread.load());
}

TEST(SignalWatcherTest, PutsTheEarlierDispositionBack) {
  struct sigaction before {};
  // With a null new action, sigaction only reads the current one.
  sigaction(SIGUSR1, nullptr, &before);
  {
    SignalWatcher watcher({SIGUSR1}, [](int) {});
  }
  struct sigaction after {};
  sigaction(SIGUSR1, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(SignalWatcherTest, ASecondWatcherDoesNotSeeTheFirstOnesSignals) {
  {
    SignalWatcher first({SIGUSR1}, [](int) {});
    raise(SIGUSR1);
    ASSERT_TRUE(first.WaitHandled(1, kLimit));
  }
  std::atomic<int> calls{0};
  SignalWatcher second({SIGUSR2}, [&](int signal) {
    EXPECT_EQ(signal, SIGUSR2);
    ++calls;
  });
  raise(SIGUSR2);
  ASSERT_TRUE(second.WaitHandled(1, kLimit));
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
