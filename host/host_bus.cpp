#include "host_bus.h"

#include "device_verdict.h"
#include "noting_backend.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "backend_table.h"
#include "options.h"

namespace {

// Opening lines of a recorded session, for whoever reads the file later.
constexpr const char* kRecordHeader =
    "# A session of input_server --usb {}, as a scenario script for the simulated bus.\n"
    "# Replay it with: input_server FILE\n";

}  // namespace

std::unique_ptr<HostBus> HostBus::OpenSimulated() {
  std::unique_ptr<HostBus> bus(new HostBus);
  bus->simulated_ = std::make_unique<platform::usb::SimulatedBus>();
  bus->watched_ = bus->simulated_.get();
  return bus;
}

std::unique_ptr<HostBus> HostBus::OpenLive(const LiveBusSettings& settings, std::string& error,
                                           int& exit_code) {
  std::unique_ptr<HostBus> bus(new HostBus);
  // A file that cannot be written is the user's to fix, so it is told before the bus is tried.
  if (settings.record_path) {
    const std::string& path = *settings.record_path;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A file that was there keeps its mode through O_CREAT; the settings it will hold are not
    // everyone's to read.
    if (fd < 0 || fchmod(fd, 0600) != 0) {
      if (fd >= 0) close(fd);
      error = fmt::format("cannot write the recording to {}: {}", path, std::strerror(errno));
      exit_code = kExitUsage;
      return nullptr;
    }
    bus->record_buffer_ =
        std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out | std::ios::binary);
    bus->record_file_ = std::make_unique<std::ostream>(bus->record_buffer_.get());
  }
  const BusRow* row = FindBus(settings.usb, error);
  if (row != nullptr && !row->open) error = fmt::format("--usb {} is not a real bus", row->name);
  bus->live_ = row != nullptr && row->open ? row->open(settings, error) : nullptr;
  if (!bus->live_) {
    exit_code = kExitFailure;
    return nullptr;
  }
  bus->noting_ = std::make_unique<NotingBackend>(*bus->live_, row->permission_fix);
  bus->watched_ = bus->noting_.get();
  if (settings.record_path) {
    *bus->record_file_ << fmt::format(kRecordHeader, row->name);
    bus->recording_ =
        std::make_unique<platform::usb::RecordingBackend>(*bus->noting_, *bus->record_file_);
    bus->watched_ = bus->recording_.get();
  }
  return bus;
}

bool HostBus::RecordingWritten() {
  // With no recording there is nothing that can fail. Otherwise the flush pushes out buffered
  // text, so that a write error such as a full disk shows in the stream's state.
  if (!record_file_) return true;
  record_file_->flush();
  return record_file_->good();
}

HostBus::~HostBus() {
  // Taken down from the outermost wrapper inwards, so that none outlives the backend it was built
  // on. The stream goes before its buffer, and closing the buffer writes what it still holds,
  // because destroying an ostream does not flush it.
  recording_.reset();
  record_file_.reset();
  if (record_buffer_) record_buffer_->close();
  noting_.reset();
  live_.reset();
  simulated_.reset();
}
