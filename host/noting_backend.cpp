/*
 * Passes a bus through while wrapping the devices that arrive later, so that opening one also
 * reports the outcome. Watch hands the inner backend a relay in place of the caller's listener,
 * and returns the devices already present unwrapped.
 */
#include "noting_backend.h"

#include <fmt/format.h>

#include "device_verdict.h"
#include "forwarding_device.h"
#include "notes.h"
#include "recording/DeviceListing.h"
#include "usbRoster/mouse_rules.h"

namespace {

using platform::usb::BackendDevice;
using platform::usb::BusListener;

class NotingDevice final : public ForwardingDevice {
 public:
  NotingDevice(std::unique_ptr<BackendDevice> inner, const char* permission_fix)
      : ForwardingDevice(std::move(inner)), permission_fix_(permission_fix) {}

  // The roster opens every device it is offered, first thing: the place to say what became of it.
  status_t Open() override {
    // Opened first because the verdict depends on the status, which is returned unchanged whatever
    // is said.
    const status_t status = Inner().Open();
    platform::usb::SurveyedDevice device{
        platform::usb::DescribeDevice(Inner().Name(), Inner().Descriptor()), status};
    const DeviceVerdict verdict = JudgeDevice(device, permission_fix_);
    const std::string named = fmt::format("{} ({:04x}:{:04x}) plugged in", Name(),
                                          Descriptor().vendor_id, Descriptor().product_id);
    // Only a failed open of an accepted vendor's device earns a note; a success, or another
    // vendor's failure, is a detail.
    if (status != B_OK && IsAcceptedVendor(Descriptor().vendor_id)) {
      notes::Note(fmt::format("{} may be a wheel mouse, but {}; fix: {}", named, verdict.reason,
                              verdict.fix));
    } else {
      notes::Detail(fmt::format("{}: {}", named, verdict.reason));
    }
    return status;
  }

 private:
  const char* const permission_fix_;
};

}  // namespace

// Only the pointer is captured, so the text must outlive the wrapped devices.
NotingBackend::NotingBackend(platform::usb::Backend& inner, const char* permission_fix)
    : inner_(inner),
      relay_(
          std::make_unique<WrappingRelay>([permission_fix](std::unique_ptr<BackendDevice> device) {
            return std::make_unique<NotingDevice>(std::move(device), permission_fix);
          })) {}

NotingBackend::~NotingBackend() = default;

std::vector<std::unique_ptr<BackendDevice>> NotingBackend::Watch(BusListener* listener) {
  // Set before the inner watch begins, so an arrival during that call already has a listener.
  relay_->SetListener(listener);
  return inner_.Watch(relay_.get());
}

void NotingBackend::Unwatch(BusListener* listener) {
  if (relay_->Listener() != listener) return;  // not the watch this backend serves
  inner_.Unwatch(relay_.get());
  // Cleared last: until the inner Unwatch returns, the bus may still call the relay.
  relay_->SetListener(nullptr);
}
