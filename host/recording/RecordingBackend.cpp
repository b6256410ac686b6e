/*
 * Wraps the listener on its way to the inner backend and the devices on their way back, so that
 * both directions pass a shared ScenarioRecorder. Relay sees arrivals and removals and turns each
 * arriving device into a RecordingDevice, which notes the result of opens and transfers after the
 * inner device has answered. Watch has to install the caller's listener before the inner watch
 * begins. The recorder is shared because wrapped devices may outlive the backend object.
 */
#include "recording/RecordingBackend.h"

#include "recording/ScenarioRecorder.h"

namespace platform::usb {
namespace {

// Forwards to the real device it owns and reports results to the recorder. Its Arrival ties those
// reports to this device object rather than to the name, which a later device may reuse.
class RecordingDevice final : public BackendDevice {
 public:
  // Members are initialized in declaration order, and arrival_ reads both inner_ and recorder_, so
  // it must stay declared after them.
  RecordingDevice(std::unique_ptr<BackendDevice> inner, std::shared_ptr<ScenarioRecorder> recorder)
      : inner_(std::move(inner)),
        recorder_(std::move(recorder)),
        arrival_(recorder_->Arrived(inner_->Name())) {}
  // Matters for a device dropped without being opened; after Open the arrival is off the
  // recorder's waiting list and this changes nothing.
  ~RecordingDevice() override { recorder_->Forget(arrival_); }

  const std::string& Name() const override { return inner_->Name(); }
  const DeviceDescriptor& Descriptor() const override { return inner_->Descriptor(); }

  // A device that does not open never reaches the roster, so the script leaves it out.
  status_t Open() override {
    const status_t status = inner_->Open();
    if (status == B_OK) {
      recorder_->Opened(*arrival_, DescribeDevice(inner_->Name(), inner_->Descriptor()));
    } else {
      recorder_->Forget(arrival_);
    }
    return status;
  }

  status_t SetConfiguration(uint32 index) override { return inner_->SetConfiguration(index); }

  status_t ControlTransfer(uint8 request_type, uint8 request, uint16 value, uint16 index,
                           uint16 length, void* data) override {
    const status_t status =
        inner_->ControlTransfer(request_type, request, value, index, length, data);
    // A device that is gone refuses everything; the replay's is unplugged by then and does too.
    recorder_->ControlTransferDone(*arrival_, status == B_OK || status == B_DEV_NOT_READY);
    return status;
  }

  status_t InterruptTransfer(uint8 endpoint, void* data, uint32 length,
                             uint32* actual_length) override {
    // A local count, because the recorder needs the length even when the caller passes null for
    // actual_length.
    uint32 actual = 0;
    const status_t status = inner_->InterruptTransfer(endpoint, data, length, &actual);
    if (status == B_OK) recorder_->Report(*arrival_, static_cast<const uint8*>(data), actual);
    // A cancellation is how the kit ends a reader, and a device that is gone fails until its
    // removal ends it: the replay does both by itself.
    if (status != B_OK && status != B_CANCELED && status != B_DEV_NOT_READY) {
      recorder_->TransferFailed(*arrival_);
    }
    if (actual_length != nullptr) *actual_length = actual;
    return status;
  }

  void CancelTransfers(uint8 endpoint) override { inner_->CancelTransfers(endpoint); }

 private:
  const std::unique_ptr<BackendDevice> inner_;
  const std::shared_ptr<ScenarioRecorder> recorder_;
  const std::shared_ptr<ScenarioRecorder::Arrival> arrival_;
};

}  // namespace

// Stands between the inner backend and the kit's listener, recording on the way through.
class RecordingBackend::Relay final : public BusListener {
 public:
  explicit Relay(std::shared_ptr<ScenarioRecorder> recorder) : recorder_(std::move(recorder)) {}

  void SetListener(BusListener* listener) { listener_.store(listener); }
  BusListener* Listener() const { return listener_.load(); }

  void DeviceArrived(std::unique_ptr<BackendDevice> device) override {
    BusListener* listener = listener_.load();
    // Without a listener the device is not wrapped or recorded, and is destroyed on return.
    if (listener != nullptr) listener->DeviceArrived(Wrap(std::move(device)));
  }

  void DeviceLeft(const std::string& name) override {
    // Recorded before the listener hears of it, so the unplug line precedes anything the
    // listener's reaction leads to.
    recorder_->Left(name);
    BusListener* listener = listener_.load();
    if (listener != nullptr) listener->DeviceLeft(name);
  }

  bool WaitUntilDelivered(std::chrono::milliseconds wait) override {
    BusListener* listener = listener_.load();
    return listener == nullptr || listener->WaitUntilDelivered(wait);
  }

  std::unique_ptr<BackendDevice> Wrap(std::unique_ptr<BackendDevice> device) {
    return std::make_unique<RecordingDevice>(std::move(device), recorder_);
  }

 private:
  const std::shared_ptr<ScenarioRecorder> recorder_;
  std::atomic<BusListener*> listener_{nullptr};
};

RecordingBackend::RecordingBackend(Backend& inner, std::ostream& out, Clock now)
    : inner_(inner),
      recorder_(std::make_shared<ScenarioRecorder>(out, std::move(now))),
      relay_(std::make_unique<Relay>(recorder_)) {}

RecordingBackend::~RecordingBackend() {
  // The inner backend was given a raw pointer to the relay, so it has to let go of it before
  // relay_ is destroyed.
  inner_.Unwatch(relay_.get());
}

std::vector<std::unique_ptr<BackendDevice>> RecordingBackend::Watch(BusListener* listener) {
  // Set first, since a device may arrive while the inner Watch is still running and would
  // otherwise be dropped by the relay.
  relay_->SetListener(listener);
  std::vector<std::unique_ptr<BackendDevice>> present = inner_.Watch(relay_.get());
  for (auto& device : present) device = relay_->Wrap(std::move(device));
  return present;
}

void RecordingBackend::Unwatch(BusListener* listener) {
  if (relay_->Listener() != listener) return;  // not the watch this backend serves
  // The inner watch ends before the listener is cleared, so events delivered up to then still
  // reach it.
  inner_.Unwatch(relay_.get());
  relay_->SetListener(nullptr);
}

void RecordingBackend::WriteCommand(const script::Command& command) {
  recorder_->Command(command);
}

}  // namespace platform::usb
