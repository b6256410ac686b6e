// One run of the host, short of the script: the add-on opened, the boot directory, the trace, the
// USB bus (simulated, or libusb or evdev in live mode), the platform set up, the device holder, the
// runner (a script's, or live mode's) and the signal watcher. Built in that order and torn down in
// the reverse one, except that a loaded device is destroyed first, so it is gone before the
// platform it used, and no signal is handled once the runner is gone.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addon_module.h"
#include "boot_root.h"
#include "button_watch.h"
#include "device_host.h"
#include "host_bus.h"
#include "live_run.h"
#include "options.h"
#include "platform/EventSink.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform_setup.h"
#include "runner.h"
#include "signal_watcher.h"
#include "trace/output_capture.h"
#include "trace/trace_observer.h"

struct SessionSettings {
  std::string addon_path;
  std::optional<std::string> boot;
  TraceFormatKind format = TraceFormatKind::kText;
  std::optional<std::string> trace_path;  // none: standard output
  bool dry_run = false;
  UsbBackendKind usb = UsbBackendKind::kSimulated;
  std::optional<std::string> record_path;         // live mode only
  DesktopKind desktop = DesktopKind::kSimulated;  // or kAuto: the X session if there is one
  std::vector<std::string> browsers;  // the X session's browser classes; none: the defaults
  DeliveryKind deliver = DeliveryKind::kTrace;  // or kAuto: the first sink that can be had
  std::string uinput_node = "/dev/uinput";      // where the virtual pointer is made, with uinput
  // Where the media tools (clr, spctrl) are, to be copied into the boot directory; none: not
  // copied.
  std::optional<std::string> tool_directory;
  // evdev: take the mice the add-on reads away from the desktop (LiveBusSettings::grab) even
  // when nothing delivers their events; with a sink in use they are taken anyway.
  bool grab = false;
  // Live mode: the live service on the session bus (live_service.h), on the bus at
  // `service_bus` if one is given.
  bool service = false;
  std::optional<std::string> service_bus;
};

// What a session has in use, once its `auto` choices are made.
struct SessionChoices {
  UsbBackendKind usb = UsbBackendKind::kSimulated;
  DesktopKind desktop = DesktopKind::kSimulated;
  DeliveryKind deliver = DeliveryKind::kTrace;
  bool grab = false;
};

class HostSession {
 public:
  // On failure, null with `error` and the exit status it calls for.
  static std::unique_ptr<HostSession> Open(const SessionSettings& settings, std::string& error,
                                           int& exit_code);
  ~HostSession();

  // A script, on the simulated bus.
  Runner::Result Run(const std::vector<script::Step>& steps);
  // Live mode, until SIGINT or SIGTERM (or Cancel). Not ok when the device would not load, or when
  // the recording could not be written.
  LiveRun::Result RunLive();
  // What SIGINT and SIGTERM do: the run ends at the next step, or live mode's wait ends.
  void Cancel();
  // Tears the session down as the destructor does (the device stopped if the run was cancelled,
  // and destroyed; the trace flushed and closed) and says why the trace is incomplete, if it is:
  // a write that failed ended the run early. Only the boot directory and the add-on are left for
  // the destructor.
  std::optional<std::string> Finish();
  SignalWatcher& Signals() { return *signals_; }
  const std::string& BootDirectory() const { return boot_->Path(); }
  const SessionChoices& Choices() const { return choices_; }
  // For an exit that cannot wait for the teardown: the trace is flushed, the temporary boot
  // directory goes, and nothing else is touched.
  void Abandon();

  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

 private:
  HostSession() = default;

  // What SIGHUP, SIGINT and SIGTERM ask of the run.
  void OnSignal(int signal);
  // SIGHUP's, and the live service's Reload: the add-on re-reads its settings file. False when no
  // device is loaded.
  bool RereadSettings();

  std::unique_ptr<AddonModule> module_;
  std::unique_ptr<BootRoot> boot_;
  std::FILE* trace_file_ = nullptr;                // owned unless it is stdout
  std::unique_ptr<trace::OutputCapture> capture_;  // JSON on standard output
  std::optional<std::string> trace_path_;
  bool finished_ = false;
  std::optional<std::string> trace_error_;
  std::unique_ptr<trace::TraceFormat> format_;
  std::unique_ptr<trace::TraceWriter> writer_;
  std::unique_ptr<trace::TraceObserver> observer_;
  std::unique_ptr<HostBus> bus_;
  std::unique_ptr<ButtonWatch> watch_;  // in front of the bus, for the live service
  std::unique_ptr<platform::desktop::DesktopBackend> x11_desktop_;  // the X session, if in use
  std::unique_ptr<platform::EventSink> sink_;  // null when the events go to the trace only
  std::unique_ptr<PlatformSetup> platform_;
  std::unique_ptr<DeviceHost> device_;
  std::unique_ptr<Runner> runner_;           // a script's, on the simulated bus
  std::unique_ptr<LiveRun> live_;            // or live mode's
  std::unique_ptr<LiveRunWatcher> service_;  // live mode's service, when it is offered
  SessionChoices choices_;
  std::unique_ptr<SignalWatcher> signals_;
};
