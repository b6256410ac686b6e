#include "host_bus.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#ifdef SCROLLWICK_HAVE_LIBUSB
#include "platform/usb/libusb/LibusbBackend.h"
#endif

#include "options.h"

namespace {

// Opening lines of a recorded session, for whoever reads the file later.
constexpr const char* kRecordHeader =
    "# A session of input_server --usb libusb, as a scenario script for the simulated bus.\n"
    "# Replay it with: input_server FILE\n";

}  // namespace

std::unique_ptr<HostBus> HostBus::OpenSimulated() {
  std::unique_ptr<HostBus> bus(new HostBus);
  bus->simulated_ = std::make_unique<platform::usb::SimulatedBus>();
  bus->watched_ = bus->simulated_.get();
  return bus;
}

std::unique_ptr<HostBus> HostBus::OpenLive(const std::optional<std::string>& record_path,
                                           std::string& error, int& exit_code) {
#ifdef SCROLLWICK_HAVE_LIBUSB
  std::unique_ptr<HostBus> bus(new HostBus);
  // A file that cannot be written is the user's to fix, so it is told before libusb is tried.
  if (record_path) {
    bus->record_file_.open(*record_path, std::ios::binary | std::ios::trunc);
    if (!bus->record_file_) {
      error =
          fmt::format("cannot write the recording to {}: {}", *record_path, std::strerror(errno));
      exit_code = kExitUsage;
      return nullptr;
    }
  }
  auto libusb = std::make_unique<platform::usb::LibusbBackend>();
  if (libusb->InitCheck() != B_OK) {
    error = fmt::format("cannot start libusb for the real USB bus: {}", libusb->InitError());
    exit_code = kExitFailure;
    return nullptr;
  }
  bus->live_ = std::move(libusb);
  bus->watched_ = bus->live_.get();
  if (record_path) {
    bus->record_file_ << kRecordHeader;
    bus->recording_ =
        std::make_unique<platform::usb::RecordingBackend>(*bus->live_, bus->record_file_);
    bus->watched_ = bus->recording_.get();
  }
  return bus;
#else
  (void)record_path;
  error = "this input_server was built without libusb: only the simulated bus (--usb sim) is there";
  exit_code = kExitFailure;
  return nullptr;
#endif
}

bool HostBus::RecordingWritten() {
  if (!record_file_.is_open()) return true;
  record_file_.flush();
  return record_file_.good();
}

HostBus::~HostBus() {
  recording_.reset();
  if (record_file_.is_open()) record_file_.close();
  live_.reset();
  simulated_.reset();
}
