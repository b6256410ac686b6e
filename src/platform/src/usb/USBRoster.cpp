#include "platform/control/Backends.h"
#include "usb/RosterCore.h"

USBRoster::USBRoster() : core_(std::make_unique<platform::usb::RosterCore>(this)) {}

// A subclass stops the roster in its own destructor; by now its part of the object is gone, so a
// watch still running ends without calling back into it.
USBRoster::~USBRoster() {
  core_->Abandon();
}

void USBRoster::Start() {
  core_->Start();
}

void USBRoster::Stop() {
  core_->Stop();
}

namespace platform::usb {
namespace {

// The bus a process has before its host installs one: nothing is ever plugged into it.
class EmptyBus final : public Backend {
 public:
  std::vector<std::unique_ptr<BackendDevice>> Watch(BusListener*) override { return {}; }
  void Unwatch(BusListener*) override {}
};

EmptyBus empty_bus;
std::atomic<Backend*> chosen_backend{nullptr};

}  // namespace

Backend& CurrentBackend() {
  Backend* backend = chosen_backend.load();
  return backend != nullptr ? *backend : empty_bus;
}

void SetBackend(Backend* backend) {
  chosen_backend.store(backend);
}

}  // namespace platform::usb
