#include "ChildSignals.h"

#include <cstring>

#include <sys/syscall.h>
#include <unistd.h>

namespace platform::desktop {

sigset_t EverySignal() {
  sigset_t every;
  // Set bit by bit: sigfillset would clear the library's own two again.
  std::memset(&every, 0xff, sizeof every);
  return every;
}

void ResetEveryDisposition() {
  // The kernel's struct sigaction, whatever its layout on this machine: all zeros is SIG_DFL with
  // no flags and an empty mask.
  alignas(16) unsigned char defaults[128] = {};
  // The kernel's signal set has one bit per signal, 1 to NSIG - 1.
  constexpr size_t kKernelSetSize = (NSIG - 1) / 8;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    ::syscall(SYS_rt_sigaction, signal, defaults, nullptr, kKernelSetSize);
  }
}

}  // namespace platform::desktop
