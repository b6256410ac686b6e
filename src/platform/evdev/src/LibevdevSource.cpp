#include "LibevdevSource.h"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <cerrno>

namespace platform::usb {
namespace {

struct KeyRange {
  unsigned int first, last;
};

// The user's typing, and the keys the desktop acts on whatever window has the focus.
constexpr KeyRange kTypingKeys[] = {
    {KEY_1, KEY_0},  // the digits
    {KEY_Q, KEY_P},  // the letters, row by row
    {KEY_A, KEY_L},
    {KEY_Z, KEY_M},
    {KEY_SPACE, KEY_SPACE},
    {KEY_ENTER, KEY_ENTER},
    {KEY_KPENTER, KEY_KPENTER},
    {KEY_MUTE, KEY_POWER},  // mute, volume down and up, power
    {KEY_SLEEP, KEY_SLEEP},
    {KEY_NEXTSONG, KEY_STOPCD},  // next, play/pause, previous, stop
    {KEY_REWIND, KEY_REWIND},
    {KEY_PLAYCD, KEY_PAUSECD},
    {KEY_PLAY, KEY_FASTFORWARD},
    {KEY_MEDIA, KEY_MEDIA},
};

}  // namespace

std::unique_ptr<LibevdevSource> LibevdevSource::Open(const std::string& path, int& error) {
  // Read only: watching a mouse must not change it, and a grab needs no write access.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = -errno;
    return nullptr;
  }
  libevdev* device = nullptr;
  const int made = libevdev_new_from_fd(fd, &device);
  if (made < 0) {
    close(fd);
    error = made;
    return nullptr;
  }
  if (!libevdev_has_event_code(device, EV_REL, REL_X) ||
      !libevdev_has_event_code(device, EV_REL, REL_Y) ||
      !libevdev_has_event_code(device, EV_KEY, BTN_LEFT)) {
    libevdev_free(device);
    close(fd);
    error = -ENOTSUP;
    return nullptr;
  }
  error = 0;
  return std::unique_ptr<LibevdevSource>(new LibevdevSource(fd, device));
}

LibevdevSource::~LibevdevSource() {
  libevdev_free(device_);
  close(fd_);  // also ends a grab the process still holds
}

int LibevdevSource::Next(input_event& event) {
  for (;;) {
    const unsigned int flags = syncing_ ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL;
    const int status = libevdev_next_event(device_, flags, &event);
    if (status == LIBEVDEV_READ_STATUS_SUCCESS) return 1;
    if (status == LIBEVDEV_READ_STATUS_SYNC) {
      // The SYN_DROPPED itself first, then what changed while events were lost, as events.
      syncing_ = true;
      return 1;
    }
    if (status == -EAGAIN && syncing_) {
      syncing_ = false;  // resynchronised; carry on with what the kernel sends now
      continue;
    }
    if (status == -EAGAIN) return 0;
    return status;
  }
}

bool LibevdevSource::HasHighResolutionWheel() const {
  return libevdev_has_event_code(device_, EV_REL, REL_WHEEL_HI_RES) != 0;
}

bool LibevdevSource::HasTypingKeys() const {
  for (const KeyRange& range : kTypingKeys) {
    for (unsigned int code = range.first; code <= range.last; ++code) {
      if (libevdev_has_event_code(device_, EV_KEY, code) != 0) return true;
    }
  }
  return false;
}

int LibevdevSource::Grab(bool exclusive) {
  return libevdev_grab(device_, exclusive ? LIBEVDEV_GRAB : LIBEVDEV_UNGRAB);
}

}  // namespace platform::usb
