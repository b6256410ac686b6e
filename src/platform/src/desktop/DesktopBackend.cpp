/*
 * Holds one process-wide pointer to the desktop backend in use. The release store pairs with the
 * acquire load, and while the pointer is null the simulated desktop serves instead.
 */
#include "platform/desktop/DesktopBackend.h"

#include <atomic>

#include "platform/control/Backends.h"
#include "platform/desktop/SimulatedDesktop.h"

namespace platform::desktop {
namespace {

std::atomic<DesktopBackend*> installed_backend{nullptr};

}  // namespace

DesktopBackend& CurrentDesktopBackend() {
  DesktopBackend* backend = installed_backend.load(std::memory_order_acquire);
  return backend != nullptr ? *backend : Desktop();
}

void SetDesktopBackend(DesktopBackend* backend) {
  installed_backend.store(backend, std::memory_order_release);
}

}  // namespace platform::desktop
