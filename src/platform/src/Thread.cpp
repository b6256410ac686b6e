/*
 * Provides the spawn, resume and wait thread calls on top of std::thread. spawn_thread registers a
 * shared ThreadRecord and starts a thread that parks in RunThread until resume_thread or
 * wait_for_thread sets its flag; it then runs the function and stores the exit value. A record
 * stays in the registry until wait_for_thread joins the thread and removes it. Each record also
 * remembers the origin in scope where it was spawned, so live threads can be counted per origin.
 */
#include "platform/Thread.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <pthread.h>
#include <sched.h>

#include "ThreadOrigin.h"
#include "platform/EventSink.h"
#include "platform/control/Observer.h"
#include "platform/control/Threads.h"

namespace {

// Longest thread name the kernel keeps; longer names are cut to it.
constexpr size_t kKernelThreadNameLength = 15;

// Being per thread, an origin marks only what this same thread spawns; a new thread begins with
// none of its own.
thread_local std::string current_origin;

// The name, priority, origin, function and data are filled in before the thread starts and are
// then read without a lock. The mutex guards the flags and the exit value.
struct ThreadRecord {
  std::thread thread;
  std::string name;
  int32 priority;
  std::string origin;  // empty for none
  thread_func function;
  void* data;

  std::mutex mutex;
  std::condition_variable resumed_changed;
  bool resumed = false;
  bool abandoned = false;  // never resumed; ends without running
  bool finished = false;
  status_t exit_value = B_OK;
};

class ThreadRegistry {
 public:
  ~ThreadRegistry() {
    // A thread nobody resumed would wait forever; one still running is left to the process' end.
    std::map<thread_id, std::shared_ptr<ThreadRecord>> records;
    {
      std::lock_guard lock(mutex_);
      // Emptying the map first lets the joins below run without holding the registry's mutex.
      records.swap(records_);
    }
    for (auto& [id, record] : records) {
      bool waits;
      {
        std::lock_guard record_lock(record->mutex);
        // A finished thread that nobody waited for was resumed too, so it is detached rather than
        // joined.
        waits = !record->resumed;
        record->abandoned = waits;
      }
      record->resumed_changed.notify_all();
      if (waits) {
        record->thread.join();
      } else {
        record->thread.detach();
      }
    }
  }

  thread_id Add(std::shared_ptr<ThreadRecord> record) {
    std::lock_guard lock(mutex_);
    // Ids count up from 1 and are not handed out again after Remove.
    const thread_id id = next_id_++;
    records_.emplace(id, std::move(record));
    return id;
  }

  std::shared_ptr<ThreadRecord> Find(thread_id id) {
    std::lock_guard lock(mutex_);
    auto found = records_.find(id);
    return found != records_.end() ? found->second : nullptr;
  }

  void Remove(thread_id id) {
    std::lock_guard lock(mutex_);
    records_.erase(id);
  }

  // Takes the registry's mutex and then each record's, so code holding a record's mutex must not
  // call into the registry. Threads still waiting to be resumed count as live.
  size_t CountLive(std::string_view origin, bool any_origin) {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(records_.begin(), records_.end(), [&](auto& entry) {
      ThreadRecord& record = *entry.second;
      std::lock_guard record_lock(record.mutex);
      return !record.finished && (any_origin || record.origin == origin);
    }));
  }

 private:
  std::mutex mutex_;
  std::map<thread_id, std::shared_ptr<ThreadRecord>> records_;
  thread_id next_id_ = 1;
};

ThreadRegistry& Registry() {
  static ThreadRegistry registry;
  return registry;
}

// Applies the platform priority to the calling thread; a refusal leaves it at normal priority.
void ApplyPriority(int32 priority) {
  if (priority < B_REAL_TIME_DISPLAY_PRIORITY) return;
  const int low = sched_get_priority_min(SCHED_FIFO);
  const int high = sched_get_priority_max(SCHED_FIFO);
  sched_param param{};
  // The lowest real-time priority maps to the bottom of the kernel's range and higher ones step up
  // from there. With Linux's range of 1 to 99, three above B_REAL_TIME_DISPLAY_PRIORITY gives 4.
  param.sched_priority = std::clamp(low + (priority - B_REAL_TIME_DISPLAY_PRIORITY), low, high);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// The thread holds its own reference to the record, which therefore outlasts its removal from the
// registry.
void RunThread(thread_id id, std::shared_ptr<ThreadRecord> record) {
  {
    std::unique_lock lock(record->mutex);
    record->resumed_changed.wait(lock, [&] { return record->resumed || record->abandoned; });
    if (record->abandoned) return;
  }
  // The name is cut because pthread_setname_np refuses a longer one outright instead of shortening
  // it.
  pthread_setname_np(pthread_self(), record->name.substr(0, kKernelThreadNameLength).c_str());
  ApplyPriority(record->priority);
  const status_t exit_value = record->function(record->data);
  // A mouse's reader that ends lets go of what its events hold down on the desktop, at once: a
  // mouse pulled out would otherwise leave its button held until the run ends.
  if (platform::EventSink* sink = platform::CurrentEventSink()) sink->SourceEnded();
  platform::CurrentObserver().Observe(platform::effect::ThreadEnd{id, record->name});
  // Marked finished only after the sink and the observer have been told, so the thread still
  // counts as live during those calls.
  std::lock_guard lock(record->mutex);
  record->exit_value = exit_value;
  record->finished = true;
}

}  // namespace

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data) {
  if (function == nullptr) return B_BAD_VALUE;
  auto record = std::make_shared<ThreadRecord>();
  record->name = name != nullptr ? name : "";
  record->priority = priority;
  record->origin = current_origin;
  record->function = function;
  record->data = data;

  // Registered before the thread starts because RunThread needs the id; a failed start takes the
  // record out again.
  const thread_id id = Registry().Add(record);
  try {
    record->thread = std::thread(RunThread, id, record);
  } catch (const std::system_error&) {
    Registry().Remove(id);
    return B_NO_MEMORY;
  }
  // The caller has no id to resume yet, so the start is reported before the function is set going.
  platform::CurrentObserver().Observe(platform::effect::ThreadStart{id, record->name, priority});
  return id;
}

status_t resume_thread(thread_id thread) {
  std::shared_ptr<ThreadRecord> record = Registry().Find(thread);
  if (!record) return B_BAD_THREAD_ID;
  {
    std::lock_guard lock(record->mutex);
    // The flag makes an early resume stick: a thread that reaches its wait later sees it and goes
    // straight on. Resuming twice changes nothing.
    record->resumed = true;
  }
  record->resumed_changed.notify_all();
  return B_OK;
}

status_t wait_for_thread(thread_id thread, status_t* exit_value) {
  std::shared_ptr<ThreadRecord> record = Registry().Find(thread);
  // A thread joining itself would make std::thread throw, so that case is answered as a bad id.
  if (!record || record->thread.get_id() == std::this_thread::get_id()) return B_BAD_THREAD_ID;
  // Without this, joining a thread that was never resumed would block forever.
  resume_thread(thread);
  record->thread.join();
  Registry().Remove(thread);
  // The join has already ordered the thread's last writes before this read, so no lock is needed.
  if (exit_value != nullptr) *exit_value = record->exit_value;
  return B_OK;
}

namespace platform {

size_t CountLiveThreads() {
  return Registry().CountLive({}, true);
}

}  // namespace platform

namespace platform::internal {

// The outer origin is kept and put back by the destructor, so nested scopes must end in reverse
// order.
ScopedThreadOrigin::ScopedThreadOrigin(std::string origin) : previous_(std::move(current_origin)) {
  current_origin = std::move(origin);
}

ScopedThreadOrigin::~ScopedThreadOrigin() {
  current_origin = std::move(previous_);
}

size_t CountLiveThreads(std::string_view origin) {
  // An empty origin marks threads spawned outside any scope; they are not to be counted as a
  // group.
  if (origin.empty()) return 0;
  return Registry().CountLive(origin, false);
}

}  // namespace platform::internal
