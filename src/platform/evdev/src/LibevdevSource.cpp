#include "LibevdevSource.h"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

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

LibevdevSource::LibevdevSource(int fd, libevdev* device) : fd_(fd), device_(device) {
  // The state libevdev read at the opening, which later events change.
  for (unsigned int code = 0; code < KEY_CNT; ++code) {
    keys_[code] = libevdev_get_event_value(device_, EV_KEY, code) != 0;
  }
}

LibevdevSource::~LibevdevSource() {
  libevdev_free(device_);
  close(fd_);  // also ends a grab the process still holds
}

int LibevdevSource::Next(input_event& event) {
  if (dropped_) {
    // The SYN_DROPPED itself went first; now what changed while events were lost, as events.
    dropped_ = false;
    if (const int result = Resynchronise(); result < 0) return result;
  }
  if (!resync_.empty()) {
    event = resync_.front();
    resync_.pop_front();
    return 1;
  }
  if (next_ == filled_) {
    if (const int result = ReadBlock(); result <= 0) return result;
  }
  event = block_[next_++];
  if (event.type == EV_KEY && event.code < KEY_CNT) keys_[event.code] = event.value != 0;
  if (event.type == EV_SYN && event.code == SYN_DROPPED) dropped_ = true;
  return 1;
}

int LibevdevSource::ReadBlock() {
  next_ = filled_ = 0;
  ssize_t got;
  do {
    got = read(fd_, block_.data(), sizeof block_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return errno == EAGAIN ? 0 : -errno;
  // The kernel hands out whole events; anything else is not an event node. Nothing at all is
  // nothing now, as libevdev takes it: a node that has gone says so through poll().
  if (static_cast<size_t>(got) % sizeof(input_event) != 0) return -EINVAL;
  filled_ = static_cast<size_t>(got) / sizeof(input_event);
  return filled_ > 0 ? 1 : 0;
}

int LibevdevSource::Resynchronise() {
  // What the kernel still holds from before and after the loss describes a state that the
  // query below replaces; libevdev drops it the same way. Bounded, for a device that never stops.
  next_ = filled_ = 0;
  for (int block = 0; block < 10; ++block) {
    const int result = ReadBlock();
    if (result < 0) return result;
    if (result == 0) break;
  }
  next_ = filled_ = 0;
  constexpr unsigned int kWordBits = CHAR_BIT * sizeof(unsigned long);
  unsigned long now[(KEY_CNT + kWordBits - 1) / kWordBits] = {};
  if (ioctl(fd_, EVIOCGKEY(sizeof now), now) < 0) return -errno;
  input_event change{};
  change.type = EV_KEY;
  for (unsigned int code = 0; code < KEY_CNT; ++code) {
    const bool down = ((now[code / kWordBits] >> (code % kWordBits)) & 1) != 0;
    if (down == keys_[code]) continue;
    keys_[code] = down;
    change.code = static_cast<uint16_t>(code);
    change.value = down ? 1 : 0;
    resync_.push_back(change);
  }
  input_event report{};
  report.type = EV_SYN;
  report.code = SYN_REPORT;
  resync_.push_back(report);
  return 0;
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
