// Pieces for a backend that stands in front of another to look at what passes: a device that
// hands every call to the one it wraps, and a listener that wraps each arriving device on its way
// to the kit.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/usb/Backend.h"

class ForwardingDevice : public platform::usb::BackendDevice {
 public:
  explicit ForwardingDevice(std::unique_ptr<platform::usb::BackendDevice> inner)
      : inner_(std::move(inner)) {}

  const std::string& Name() const override { return inner_->Name(); }
  const platform::usb::DeviceDescriptor& Descriptor() const override {
    return inner_->Descriptor();
  }
  std::string Manufacturer() const override { return inner_->Manufacturer(); }
  std::string Product() const override { return inner_->Product(); }
  status_t Open() override { return inner_->Open(); }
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

 protected:
  platform::usb::BackendDevice& Inner() { return *inner_; }

 private:
  const std::unique_ptr<platform::usb::BackendDevice> inner_;
};

// Between the inner backend and the kit's listener. Any thread, as BusListener.
class WrappingRelay final : public platform::usb::BusListener {
 public:
  using Wrap = std::function<std::unique_ptr<platform::usb::BackendDevice>(
      std::unique_ptr<platform::usb::BackendDevice>)>;

  explicit WrappingRelay(Wrap wrap) : wrap_(std::move(wrap)) {}

  void SetListener(platform::usb::BusListener* listener) { listener_.store(listener); }
  platform::usb::BusListener* Listener() const { return listener_.load(); }

  void DeviceArrived(std::unique_ptr<platform::usb::BackendDevice> device) override {
    platform::usb::BusListener* listener = listener_.load();
    if (listener != nullptr) listener->DeviceArrived(wrap_(std::move(device)));
  }
  void DeviceLeft(const std::string& name) override {
    platform::usb::BusListener* listener = listener_.load();
    if (listener != nullptr) listener->DeviceLeft(name);
  }
  bool WaitUntilDelivered(std::chrono::milliseconds wait) override {
    platform::usb::BusListener* listener = listener_.load();
    return listener == nullptr || listener->WaitUntilDelivered(wait);
  }

 private:
  const Wrap wrap_;
  std::atomic<platform::usb::BusListener*> listener_{nullptr};
};
