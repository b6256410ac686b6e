/*
 * Puts a layer between a backend and its listener, so that the user is told how opening a
 * hot-plugged device went. Watch hands the inner backend a relay in place of the listener; the
 * relay wraps each device that arrives and passes it on, and the wrapper reports when its Open is
 * called. Its other calls go straight to the inner device. The relay holds one listener at a time,
 * so a second Watch replaces the first.
 */
#include "noting_backend.h"

#include <atomic>

#include <fmt/format.h>

#include "device_verdict.h"
#include "notes.h"
#include "recording/DeviceListing.h"
#include "usbRoster/mouse_rules.h"

namespace {

using platform::usb::BackendDevice;
using platform::usb::BusListener;

class NotingDevice final : public BackendDevice {
 public:
  NotingDevice(std::unique_ptr<BackendDevice> inner, const char* permission_fix)
      : inner_(std::move(inner)), permission_fix_(permission_fix) {}

  const std::string& Name() const override { return inner_->Name(); }
  const platform::usb::DeviceDescriptor& Descriptor() const override {
    return inner_->Descriptor();
  }
  std::string Manufacturer() const override { return inner_->Manufacturer(); }
  std::string Product() const override { return inner_->Product(); }

  // The roster opens every device it is offered, first thing: the place to say what became of it.
  status_t Open() override {
    const status_t status = inner_->Open();
    platform::usb::SurveyedDevice device{
        platform::usb::DescribeDevice(inner_->Name(), inner_->Descriptor()), status};
    const DeviceVerdict verdict = JudgeDevice(device, permission_fix_);
    // Both ids are padded to four hex digits: vendor 0x1a2 with product 0x3 prints as (01a2:0003).
    const std::string named = fmt::format("{} ({:04x}:{:04x}) plugged in", Name(),
                                          Descriptor().vendor_id, Descriptor().product_id);
    // A failed open is a note just for an accepted vendor; a failure on another vendor's device
    // goes to the detail below and shows only with -v. Either way the caller gets the inner status
    // unchanged.
    if (status != B_OK && IsAcceptedVendor(Descriptor().vendor_id)) {
      notes::Note(fmt::format("{} may be a wheel mouse, but {}; fix: {}", named, verdict.reason,
                              verdict.fix));
    } else {
      notes::Detail(fmt::format("{}: {}", named, verdict.reason));
    }
    return status;
  }

  status_t SetConfiguration(uint32 index) override { return inner_->SetConfiguration(index); }
  status_t ControlTransfer(uint8 request_type, uint8 request, uint16 value, uint16 index,
                           uint16 length, void* data) override {
    return inner_->ControlTransfer(request_type, request, value, index, length, data);
  }
  status_t InterruptTransfer(uint8 endpoint, void* data, uint32 length,
                             uint32* actual_length) override {
    return inner_->InterruptTransfer(endpoint, data, length, actual_length);
  }
  void CancelTransfers(uint8 endpoint) override { inner_->CancelTransfers(endpoint); }

 private:
  const std::unique_ptr<BackendDevice> inner_;
  // Kept as a pointer, not copied, so the text must outlive each device wrapped with it.
  const char* const permission_fix_;
};

}  // namespace

// Stands between the inner backend and the kit's listener, wrapping arrivals on the way through.
class NotingBackend::Relay final : public BusListener {
 public:
  explicit Relay(const char* permission_fix) : permission_fix_(permission_fix) {}

  void SetListener(BusListener* listener) { listener_.store(listener); }
  BusListener* Listener() const { return listener_.load(); }

  void DeviceArrived(std::unique_ptr<BackendDevice> device) override {
    // Loaded once, so that the null test and the call use the same pointer even if Unwatch clears
    // it in between. With no listener the device is destroyed with its unique_ptr.
    BusListener* listener = listener_.load();
    if (listener != nullptr)
      listener->DeviceArrived(std::make_unique<NotingDevice>(std::move(device), permission_fix_));
  }
  void DeviceLeft(const std::string& name) override {
    BusListener* listener = listener_.load();
    if (listener != nullptr) listener->DeviceLeft(name);
  }
  bool WaitUntilDelivered(std::chrono::milliseconds wait) override {
    BusListener* listener = listener_.load();
    // Without a listener nothing is left to deliver, so the answer is true at once.
    return listener == nullptr || listener->WaitUntilDelivered(wait);
  }

 private:
  const char* const permission_fix_;
  std::atomic<BusListener*> listener_{nullptr};
};

NotingBackend::NotingBackend(platform::usb::Backend& inner, const char* permission_fix)
    : inner_(inner), relay_(std::make_unique<Relay>(permission_fix)) {}

// Defined here because unique_ptr needs the complete Relay to delete it, and the header only
// declares it.
NotingBackend::~NotingBackend() = default;

std::vector<std::unique_ptr<BackendDevice>> NotingBackend::Watch(BusListener* listener) {
  // Set before the inner watch begins, or an arrival reported during that call would find no
  // listener and be dropped.
  relay_->SetListener(listener);
  return inner_.Watch(relay_.get());
}

void NotingBackend::Unwatch(BusListener* listener) {
  if (relay_->Listener() != listener) return;  // not the watch this backend serves
  // The reverse order of Watch: the listener stays reachable until the inner backend has let go of
  // the relay.
  inner_.Unwatch(relay_.get());
  relay_->SetListener(nullptr);
}
