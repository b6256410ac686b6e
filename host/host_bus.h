// The USB bus of one host run: the simulated bus that scripts drive, or the machine's own mice
// (live mode: a bus row whose `live` is set), with a recorder in front of it when the session is to
// be written down.
//
// Whatever the kit watches is Backend(). The recorder writes into the record file, so it goes
// before the file; then the notes on hot-plugged devices, and the real bus goes last: the
// recorder unwatches what it wraps on its way out.
#pragma once

#include <ext/stdio_filebuf.h>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/usb/Backend.h"
#include "platform/usb/SimulatedBus.h"
#include "recording/RecordingBackend.h"

struct LiveBusSettings {
  std::string usb;                         // the bus row's word: libusb, evdev, ...
  std::optional<std::string> record_path;  // none: not recorded
  // evdev: take each mouse the add-on reads away from the desktop, for a host that delivers the
  // events itself. Otherwise the mice are only watched.
  bool grab = false;
  // evdev: told why a mouse cannot be opened or taken, and what to do about it. Any thread.
  std::function<void(const std::string&)> complain;
};

class HostBus {
 public:
  static std::unique_ptr<HostBus> OpenSimulated();
  // The real mice, recorded if the settings say so. On failure, null with `error` and the exit
  // status it calls for: 1 when the backend cannot start (or was not built in), 2 when the record
  // file cannot be written.
  static std::unique_ptr<HostBus> OpenLive(const LiveBusSettings& settings, std::string& error,
                                           int& exit_code);
  ~HostBus();

  platform::usb::Backend& Backend() { return *watched_; }
  // The bus without the recorder, for a look at it that is not part of the session.
  platform::usb::Backend& Unrecorded() {
    return simulated_ ? static_cast<platform::usb::Backend&>(*simulated_) : *live_;
  }
  // The simulated bus; null in live mode.
  platform::usb::SimulatedBus* Simulated() { return simulated_.get(); }
  // The recorder, for the host's own lines; null unless the session is recorded.
  platform::usb::RecordingBackend* Recording() { return recording_.get(); }
  // False once a line of the recording could not be written (a full disk, say). Only to be asked
  // when the kit has let go of every device.
  bool RecordingWritten();

  HostBus(const HostBus&) = delete;
  HostBus& operator=(const HostBus&) = delete;

 private:
  HostBus() = default;

  std::unique_ptr<platform::usb::SimulatedBus> simulated_;
  std::unique_ptr<platform::usb::Backend> live_;
  std::unique_ptr<platform::usb::Backend> noting_;  // live mode's notes on hot-plugged devices
  // The recording: readable by its owner only, and no child (a button's command) inherits it.
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> record_buffer_;
  std::unique_ptr<std::ostream> record_file_;
  std::unique_ptr<platform::usb::RecordingBackend> recording_;
  platform::usb::Backend* watched_ = nullptr;
};
