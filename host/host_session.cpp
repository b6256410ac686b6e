#include "host_session.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "live_notes.h"
#include "notes.h"
#ifdef SCROLLWICK_HAVE_LIVE_SERVICE
#include "live_service.h"
#endif
#include "platform/InputServerDevice.h"
#include "platform/control/Backends.h"
#include "platform/control/Preferences.h"
#include "platform/control/RunningCommands.h"
#include "platform/desktop/DryRunPrograms.h"
#include "platform/desktop/LocalPrograms.h"
#include "platform/desktop/SimulatedDesktop.h"
#include "service_ready.h"
#include "session_choice.h"

std::unique_ptr<HostSession> HostSession::Open(const SessionSettings& settings, std::string& error,
                                               int& exit_code) {
  std::unique_ptr<HostSession> session(new HostSession);
  if (!settings.addon_path) {
    error = "no add-on to load";
    exit_code = kExitUsage;
    return nullptr;
  }
  session->module_ = AddonModule::Open(*settings.addon_path, error);
  if (!session->module_) {
    exit_code = kExitFailure;
    return nullptr;
  }
  session->boot_ = BootRoot::Prepare(settings.boot, error);
  if (!session->boot_) {
    exit_code = kExitUsage;
    return nullptr;
  }
  if (settings.tool_directory && !session->boot_->InstallTools(*settings.tool_directory, error)) {
    exit_code = kExitFailure;
    return nullptr;
  }
  if (settings.no_trace) {
    session->observer_ = std::make_unique<trace::RegistrationObserver>();
  } else if (!session->OpenTrace(settings, error, exit_code)) {
    return nullptr;
  }
  HostSession* self = session.get();
  SessionChoices& choices = session->choices_;
  choices.usb = FindBus(settings.usb, error);
  if (choices.usb == nullptr) {
    exit_code = kExitUsage;
    return nullptr;
  }
  const bool live = choices.usb->live;
  // The desktop and the sink come before the bus: whether the mice are taken from the desktop
  // depends on whether their events reach it some other way. Without the desktop or the sink
  // asked for by name, the run does not start.
  OpenContext context;
  context.browsers = settings.browsers;
  context.terminals = settings.terminals;
  context.lost = [self, live](const std::string& why) { self->OnDisplayLost(why, live); };
  context.uinput_node = settings.uinput_node;
  DesktopChoice desktop_choice;
  if (!ChooseDesktop(settings.desktop, context, desktop_choice, error)) {
    exit_code = kExitFailure;
    return nullptr;
  }
  choices.desktop = desktop_choice.row;
  session->desktop_ = std::move(desktop_choice.backend);
  // Cut, copy and paste take Shift in a terminal, which only some desktops can tell.
  if (session->desktop_ && choices.desktop->focus_is_terminal) {
    context.focus_is_terminal = choices.desktop->focus_is_terminal(*session->desktop_);
  }
  SinkChoice sink_choice;
  if (!ChooseSink(settings.deliver, context, sink_choice, error)) {
    exit_code = kExitFailure;
    return nullptr;
  }
  choices.deliver = sink_choice.row;
  session->sink_ = std::move(sink_choice.backend);
  choices.grab = settings.grab || GrabsMice(*choices.usb, *choices.deliver);
  live_notes::NoteAutoChoices(settings.desktop == kAutoChoice, desktop_choice.passed_over,
                              settings.deliver == kAutoChoice, sink_choice.passed_over, choices,
                              !settings.no_trace);
  if (live) {
    LiveBusSettings bus{settings.usb, settings.record_path, choices.grab,
                        [](const std::string& why) { notes::Note(why); }};
    session->bus_ = HostBus::OpenLive(bus, error, exit_code);
  } else {
    session->bus_ = HostBus::OpenSimulated();
  }
  if (!session->bus_) return nullptr;
  // Whatever the window manager, programs run on this machine, or for a dry run not at all.
  platform::desktop::WindowManagerBackend& window_manager =
      session->desktop_
          ? *session->desktop_
          : static_cast<platform::desktop::WindowManagerBackend&>(platform::desktop::Desktop());
  if (settings.dry_run) {
    session->programs_ = std::make_unique<platform::desktop::DryRunPrograms>();
  } else {
    session->programs_ = std::make_unique<platform::desktop::LocalPrograms>();
  }
  platform::usb::Backend* watched = &session->bus_->Backend();
#ifdef SCROLLWICK_HAVE_LIVE_SERVICE
  if (live && settings.service) {
    session->watch_ = std::make_unique<ButtonWatch>(*watched, choices.usb->node_prefix,
                                                    choices.usb->permission_fix);
    watched = session->watch_.get();
  }
#endif
  // A script's clock is virtual, so its trace is the same on every run; real mice live in real
  // time.
  session->platform_ = std::make_unique<PlatformSetup>(
      session->boot_->Path(), *watched, window_manager, *session->programs_, *session->observer_,
      live ? ClockKind::kReal : ClockKind::kVirtual);
  if (session->sink_) platform::SetEventSink(session->sink_.get());
  // The keys held on the desktop's server (the X server), when live mode has one; a script's are
  // the script's own.
  const ModifierOpener& held_keys =
      choices.desktop->held_keys ? choices.desktop->held_keys : choices.deliver->held_keys;
  if (live && held_keys) {
    session->modifiers_ = held_keys(error);
    if (!session->modifiers_) {
      exit_code = kExitFailure;
      return nullptr;
    }
    platform::SetModifierSource(session->modifiers_.get());
  }
  trace::RegistrationObserver* observer = session->observer_.get();
  session->device_ = std::make_unique<DeviceHost>(
      session->module_->Entry(), [observer] { return observer->RegisteredDevice(); });
  if (live) {
#ifdef SCROLLWICK_HAVE_LIVE_SERVICE
    if (session->watch_) {
      session->service_ = std::make_unique<LiveService>(
          *session->watch_, LiveServiceSettings{session->boot_->Path(), settings.service_bus,
                                                [self] { return self->RereadSettings(); }});
    }
#endif
    session->live_ = std::make_unique<LiveRun>(*session->device_, session->bus_->Recording(),
                                               session->service_.get());
  } else {
    session->runner_ = std::make_unique<Runner>(*session->bus_->Simulated(),
                                                platform::desktop::Desktop(), *session->device_);
  }
  session->signals_ = std::make_unique<SignalWatcher>(
      std::vector<int>{SIGHUP, SIGINT, SIGTERM}, [self](int signal) { self->OnSignal(signal); });
  return session;
}

bool HostSession::OpenTrace(const SessionSettings& settings, std::string& error, int& exit_code) {
  if (settings.trace_path) {
    trace_file_ = std::fopen(settings.trace_path->c_str(), "we");
    if (trace_file_ == nullptr) {
      error = fmt::format("cannot write the trace to {}: {}", *settings.trace_path,
                          std::strerror(errno));
      exit_code = kExitUsage;
      return false;
    }
  } else if (settings.format == TraceFormatKind::kJson) {
    // Everything else printed on standard output becomes a record, so the stream stays JSON.
    capture_ = trace::OutputCapture::Start(error);
    if (!capture_) {
      exit_code = kExitFailure;
      return false;
    }
    trace_file_ = capture_->TraceStream();
  } else {
    trace_file_ = stdout;
  }
  trace_path_ = settings.trace_path;

  format_ =
      settings.format == TraceFormatKind::kJson ? trace::MakeJsonFormat() : trace::MakeTextFormat();
  // A trace that cannot be written ends the run: nobody would see what it does.
  writer_ = std::make_unique<trace::TraceWriter>(trace_file_, *format_, [this] {
    Cancel();
    platform::desktop::TerminateCommands();
  });
  if (capture_) capture_->Attach(*writer_);
  observer_ = std::make_unique<trace::TraceObserver>(*writer_);
  return true;
}

void HostSession::FlushTrace() {
  if (writer_) writer_->Flush();
}

HostSession::~HostSession() {
  Finish();
}

std::optional<std::string> HostSession::Finish() {
  if (finished_) return trace_error_;
  finished_ = true;
  {
    std::lock_guard lock(display_mutex_);
    tearing_down_ = true;
  }
  // A device still loaded at the end of the script is destroyed first, while the signals are still
  // watched: a SIGTERM during a slow teardown then only asks for what is under way already.
  // A run ended by SIGINT or SIGTERM stops the device before destroying it, as the input server
  // does when it goes down.
  if (device_ && runner_ && runner_->Canceled()) device_->Stop();
  if (device_) device_->Unload();
  // The readers are gone: what they handed over is written, and the writer's thread ends before
  // the runner its failure callback reaches. Whatever the teardown still traces is written as it
  // happens.
  if (writer_) writer_->Close();
  signals_.reset();
  live_.reset();
  service_.reset();  // its thread ended with the run; nothing of it is left to call
  runner_.reset();
  device_.reset();
  // The device is gone, so nothing delivers or acts any more.
  platform::SetEventSink(nullptr);
  sink_.reset();
  platform::SetModifierSource(nullptr);
  modifiers_.reset();
  platform_.reset();
  desktop_.reset();
  watch_.reset();
  bus_.reset();
  observer_.reset();
  capture_.reset();  // what the run printed last is written, then standard output goes back
  // What the stream still holds, and a file's close, can fail too.
  if (trace_file_ != nullptr) {
    const bool closed =
        trace_file_ == stdout ? std::fflush(stdout) == 0 : std::fclose(trace_file_) == 0;
    if (!closed && writer_) writer_->Fail(errno);
    trace_file_ = nullptr;
  }
  if (const std::optional<std::string> failure = writer_ ? writer_->Failure() : std::nullopt) {
    trace_error_ = fmt::format("cannot write the trace to {}: {}",
                               trace_path_ ? *trace_path_ : "standard output", *failure);
  }
  writer_.reset();
  boot_.reset();
  module_.reset();
  return trace_error_;
}

Runner::Result HostSession::Run(const std::vector<script::Step>& steps) {
  if (!runner_) return {Runner::Outcome::kFailed, 0, "live mode runs no script"};
  Runner::Result result = runner_->Run(steps);
  // The trace up to here comes before whatever the caller says about the run.
  FlushTrace();
  return result;
}

LiveRun::Result HostSession::RunLive() {
  if (!live_) return {false, "a script's session has no live run"};
  live_notes::NoteChoices(choices_);
  live_notes::NoteDevices(bus_->Unrecorded(), choices_.usb->permission_fix);
  live_notes::NoteSettings(boot_->Path(), false);
  LiveRun::Result result = live_->Run([] {
    if (const std::optional<std::string> failure = service_ready::NotifyReady()) {
      // The run goes on; the service manager, which waits in vain, ends it at its timeout.
      notes::Note(*failure);
    }
  });
  FlushTrace();
  if (result.ok && !bus_->RecordingWritten()) {
    result = {false, "the recording could not be written completely"};
  }
  return result;
}

void HostSession::Cancel() {
  if (runner_) runner_->Cancel();
  if (live_) live_->Cancel();
}

void HostSession::OnSignal(int signal) {
  if (signal == SIGHUP) {
    // Daemons re-read their configuration on a hang-up; for the add-on that is this notice.
    if (!RereadSettings()) {
      FlushTrace();
      notes::Note("SIGHUP ignored: no device is loaded");
    }
    return;
  }
  Cancel();
  // A reader in a button's command holds up whatever waits for it (a step, the teardown).
  platform::desktop::EndCommands();
}

void HostSession::OnDisplayLost(const std::string& why, bool live) {
  std::lock_guard lock(display_mutex_);
  // The desktop's connection and the sink's find out apart; once is news.
  if (display_lost_) return;
  display_lost_ = why;
  if (live) {
    notes::Note(why +
                ": live mode goes on without the X session (its actions and input do "
                "nothing)");
  } else if (!tearing_down_) {
    Cancel();
  }
}

std::optional<std::string> HostSession::DisplayLost() const {
  std::lock_guard lock(display_mutex_);
  return display_lost_;
}

bool HostSession::RereadSettings() {
  const bool reread =
      live_ ? live_->RereadSettings() : device_->Control(B_MOUSE_ACCELERATION_CHANGED);
  if (reread && live_) live_notes::NoteSettings(boot_->Path(), true);
  return reread;
}

void HostSession::Abandon() {
  FlushTrace();
  if (trace_file_ != nullptr) std::fflush(trace_file_);
  boot_.reset();
}
