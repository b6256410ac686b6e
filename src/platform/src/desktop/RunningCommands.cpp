/*
 * Tracks the process groups of commands in progress so that a stop can end them together.
 * CommandStarted and CommandEnded bracket a command; TerminateCommands refuses new ones and sends
 * SIGTERM, EndCommands then waits and kills what is left, and AllowCommands lifts the refusal.
 */
#include "platform/control/RunningCommands.h"

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>

namespace platform::desktop {
namespace {

// A group killed with SIGKILL ends at once unless it is stuck in the kernel; this bounds the wait
// for such a one.
constexpr std::chrono::seconds kKillWait{2};

struct Registry {
  std::mutex mutex;
  std::condition_variable ended;
  std::set<pid_t> running;
  bool refused = false;
};

Registry& Commands() {
  static Registry registry;
  return registry;
}

// With the registry's mutex held.
void SignalAll(const Registry& registry, int signal) {
  for (const pid_t group : registry.running) ::kill(-group, signal);
}

}  // namespace

bool CommandStarted(pid_t group) {
  Registry& registry = Commands();
  std::lock_guard lock(registry.mutex);
  // Checked under the same lock as the insertion, so a group is either registered in time for
  // TerminateCommands to signal it or refused here. On false the caller has to end the group
  // itself.
  if (registry.refused) return false;
  registry.running.insert(group);
  return true;
}

void CommandEnded(pid_t group) {
  Registry& registry = Commands();
  {
    std::lock_guard lock(registry.mutex);
    registry.running.erase(group);
  }
  registry.ended.notify_all();
}

void TerminateCommands() {
  Registry& registry = Commands();
  std::lock_guard lock(registry.mutex);
  registry.refused = true;
  SignalAll(registry, SIGTERM);
}

void EndCommands(std::chrono::milliseconds grace) {
  TerminateCommands();
  Registry& registry = Commands();
  std::unique_lock lock(registry.mutex);
  const auto none_left = [&registry] { return registry.running.empty(); };
  // Waiting releases the mutex, which lets CommandEnded remove groups meanwhile; only those still
  // registered after the grace period get SIGKILL.
  if (registry.ended.wait_for(lock, grace, none_left)) return;
  SignalAll(registry, SIGKILL);
  registry.ended.wait_for(lock, kKillWait, none_left);
}

void AllowCommands() {
  Registry& registry = Commands();
  std::lock_guard lock(registry.mutex);
  registry.refused = false;
}

}  // namespace platform::desktop
