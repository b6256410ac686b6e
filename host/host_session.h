// One run of the host, short of the script: the add-on opened, the boot directory, the trace
// (unless the run keeps none), the USB bus (simulated, or a real one in live mode), the
// platform set up, the device holder, the runner (a script's, or live mode's) and the signal
// watcher. Built in that order and torn down in the reverse one, except that a loaded device is
// destroyed first, so it is gone before the platform it used, and no signal is handled once the
// runner is gone.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "addon_module.h"
#include "backend_table.h"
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
#include "session_settings.h"
#include "signal_watcher.h"
#include "trace/output_capture.h"
#include "trace/registration_observer.h"
#include "trace/trace_observer.h"

// What a session has in use, once its `auto` choices are made: a row of each table.
struct SessionChoices {
  const BusRow* usb = nullptr;
  const DesktopRow* desktop = nullptr;
  const SinkRow* deliver = nullptr;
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
  LiveRun* Live() { return live_.get(); }  // null for a script's session
  const std::string& BootDirectory() const { return boot_->Path(); }
  const SessionChoices& Choices() const { return choices_; }
  // For an exit that cannot wait for the teardown: the trace is flushed, the temporary boot
  // directory goes, and nothing else is touched.
  void Abandon();
  // Why the X session went away during the run, if it did. A script's run ends with it (as
  // Cancel ends it); live mode notes it and goes on without the X session.
  std::optional<std::string> DisplayLost() const;

  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

 private:
  HostSession() = default;

  // The trace's stream, format, writer and observer; false with `error` and the exit status.
  bool OpenTrace(const SessionSettings& settings, std::string& error, int& exit_code);
  // The trace up to here is written; nothing to do without a trace.
  void FlushTrace();
  // What SIGHUP, SIGINT and SIGTERM ask of the run.
  void OnSignal(int signal);
  // From inside the X call that found the server gone, on its thread.
  void OnDisplayLost(const std::string& why, bool live);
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
  std::unique_ptr<trace::TraceFormat> format_;  // these two are null without a trace
  std::unique_ptr<trace::TraceWriter> writer_;
  // The trace's observer, or with no trace one that only keeps the registered device.
  std::unique_ptr<trace::RegistrationObserver> observer_;
  std::unique_ptr<HostBus> bus_;
  std::unique_ptr<ButtonWatch> watch_;  // in front of the bus, for the live service
  // The desktop its row opened (the X session, say); null for the simulated one.
  std::unique_ptr<platform::desktop::DesktopBackend> desktop_;
  std::unique_ptr<platform::desktop::ProgramsBackend> programs_;  // local, or a dry run's
  std::unique_ptr<platform::EventSink> sink_;  // null when the events go to the trace only
  // Live mode with an X session: the keys held there, for modifiers().
  std::unique_ptr<platform::ModifierSource> modifiers_;
  std::unique_ptr<PlatformSetup> platform_;
  std::unique_ptr<DeviceHost> device_;
  std::unique_ptr<Runner> runner_;           // a script's, on the simulated bus
  std::unique_ptr<LiveRun> live_;            // or live mode's
  std::unique_ptr<LiveRunWatcher> service_;  // live mode's service, when it is offered
  SessionChoices choices_;
  std::unique_ptr<SignalWatcher> signals_;

  mutable std::mutex display_mutex_;
  std::optional<std::string> display_lost_;
  bool tearing_down_ = false;  // the runner is going: a lost display has nothing to cancel
};
