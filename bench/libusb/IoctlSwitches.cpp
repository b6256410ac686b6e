#include "libusb/IoctlSwitches.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdarg>

namespace libusb_measure {
namespace {

struct Slot {
  std::atomic<int> tid{0};
  std::atomic<long> switches{0};
};

// More than the harness ever runs; a thread beyond them goes uncounted.
std::array<Slot, 128> slots;

Slot* SlotOf(int tid) {
  for (Slot& slot : slots) {
    int owner = slot.tid.load(std::memory_order_acquire);
    if (owner == tid) return &slot;
    if (owner == 0 && slot.tid.compare_exchange_strong(owner, tid)) return &slot;
  }
  return nullptr;
}

long Switches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

using IoctlFunction = int (*)(int, unsigned long, void*);

}  // namespace

std::map<int, long> SwitchesInsideIoctl() {
  std::map<int, long> counts;
  for (const Slot& slot : slots) {
    const int tid = slot.tid.load(std::memory_order_acquire);
    if (tid != 0) counts[tid] = slot.switches.load();
  }
  return counts;
}

}  // namespace libusb_measure

// Takes the place of ioctl for the whole process (the executable exports it, so libusb's calls
// land here) and forwards to the next one: umockdev's preload library, then the C library.
extern "C" int ioctl(int fd, unsigned long request, ...) {
  static const auto next =
      reinterpret_cast<libusb_measure::IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  const long before = libusb_measure::Switches();
  const int result = next(fd, request, argument);
  const int saved_errno = errno;
  if (auto* slot = libusb_measure::SlotOf(static_cast<int>(gettid())); slot != nullptr) {
    slot->switches.fetch_add(libusb_measure::Switches() - before);
  }
  errno = saved_errno;
  return result;
}
