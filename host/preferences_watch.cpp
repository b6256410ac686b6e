#include "preferences_watch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fmt/format.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Each of these leaves the whole file in place: read it now.
constexpr uint32_t kInPlace = IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB;
// Each of these may be half of a save (the old file moved aside, the new one made but not yet
// written): read it once no other change has followed for a while.
constexpr uint32_t kHalfway = IN_DELETE | IN_MOVED_FROM | IN_CREATE;
// The folder itself went: the watch is over.
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

std::string Reason(const char* what) {
  return fmt::format("{}: {}", what, std::strerror(errno));
}

}  // namespace

std::unique_ptr<PreferencesWatch> PreferencesWatch::Start(std::string_view path, Callback changed,
                                                          std::string& error) {
  std::optional<platform::PlacedName> place = platform::OpenPlace(path);
  if (!place) {
    error = Reason("cannot open the folder of the preferences file");
    return nullptr;
  }
  // The folder as the confined lookup found it, not its path again, which a link could redirect.
  return Watch(fmt::format("/proc/self/fd/{}", place->directory.Get()),
               "the folder of the preferences file", {std::move(place->name)}, std::move(changed),
               error);
}

std::unique_ptr<PreferencesWatch> PreferencesWatch::StartLocal(const std::string& folder,
                                                               std::vector<std::string> names,
                                                               Callback changed,
                                                               std::string& error) {
  return Watch(folder, folder, std::move(names), std::move(changed), error);
}

std::unique_ptr<PreferencesWatch> PreferencesWatch::Watch(const std::string& folder,
                                                          const std::string& shown,
                                                          std::vector<std::string> names,
                                                          Callback changed, std::string& error) {
  platform::FileDescriptor inotify(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!inotify.IsOpen()) {
    error = Reason("cannot start inotify");
    return nullptr;
  }
  if (inotify_add_watch(inotify.Get(), folder.c_str(),
                        kInPlace | kHalfway | kFolderGone | IN_ONLYDIR) < 0) {
    error = Reason(fmt::format("cannot watch {}", shown).c_str());
    return nullptr;
  }
  platform::FileDescriptor stop(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!stop.IsOpen()) {
    error = Reason("cannot make the watch's stop signal");
    return nullptr;
  }
  return std::unique_ptr<PreferencesWatch>(new PreferencesWatch(
      std::move(inotify), std::move(stop), std::move(names), std::move(changed)));
}

PreferencesWatch::PreferencesWatch(platform::FileDescriptor inotify, platform::FileDescriptor stop,
                                   std::vector<std::string> names, Callback changed)
    : inotify_(std::move(inotify)),
      stop_(std::move(stop)),
      names_(std::move(names)),
      changed_(std::move(changed)) {
  thread_ = std::thread([this] { Loop(); });
}

PreferencesWatch::~PreferencesWatch() {
  const uint64_t one = 1;
  while (write(stop_.Get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
  thread_.join();
}

void PreferencesWatch::Loop() {
  using Clock = std::chrono::steady_clock;
  bool waiting = false;  // for a removed or new file to settle
  Clock::time_point settled;
  for (;;) {
    int timeout = -1;
    if (waiting) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(settled - Clock::now()).count();
      timeout = static_cast<int>(std::max<decltype(left)>(left, 0));
    }
    std::array<pollfd, 2> ready = {pollfd{stop_.Get(), POLLIN, 0},
                                   pollfd{inotify_.Get(), POLLIN, 0}};
    if (poll(ready.data(), ready.size(), timeout) < 0 && errno != EINTR) {
      changed_(Reason("the watch failed"));
      return;
    }
    if ((ready[0].revents & POLLIN) != 0) return;
    bool now = false;
    bool later = false;
    std::string gone;
    if (!Drain(now, later, gone)) {
      changed_(gone);
      return;
    }
    if (now) {
      waiting = false;
      changed_("");
    } else if (later && !waiting) {
      waiting = true;
      settled = Clock::now() + kReturnWait;
    }
    if (waiting && Clock::now() >= settled) {
      waiting = false;
      changed_("");
    }
  }
}

bool PreferencesWatch::Drain(bool& now, bool& later, std::string& gone) {
  // Aligned as inotify_event is; a record holds at most one name of NAME_MAX bytes.
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    const ssize_t count = read(inotify_.Get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return true;  // EAGAIN: everything is read
    for (ssize_t offset = 0; offset < count;) {
      inotify_event event;
      std::memcpy(&event, buffer + offset, sizeof event);
      const char* name = buffer + offset + sizeof event;
      offset += static_cast<ssize_t>(sizeof event + event.len);
      if ((event.mask & kFolderGone) != 0) {
        gone = (event.mask & IN_MOVE_SELF) != 0 ? "its folder was moved" : "its folder was removed";
        return false;
      }
      // Events were lost: whatever happened, the file is read again.
      if ((event.mask & IN_Q_OVERFLOW) != 0) now = true;
      if (event.len == 0 || std::find(names_.begin(), names_.end(), name) == names_.end()) {
        continue;
      }
      if ((event.mask & kInPlace) != 0) now = true;
      if ((event.mask & kHalfway) != 0) later = true;
    }
  }
}
