#include "options.h"

#include <iostream>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <CLI/CLI.hpp>

#include "backend_table.h"
#include "cli_errors.h"
#include "options_text.h"

namespace {

// The option values as CLI11 binds them; each command's options bind to the same fields, and
// only one command is parsed.
struct Values {
  Options options;
  std::string format = "text";
  std::string usb;      // a bus row's word
  std::string desktop;  // none given: auto in live mode, else sim
  std::string deliver;  // none given: auto in live mode, else trace
  bool verbose = false;
  bool quiet = false;
};

// Each group of options is added by one function, so a new option of a kind (a bus, a desktop,
// a way to deliver events) is added once and every command that takes the kind gets it.
void AddVerbosity(CLI::App& app, Values& values) {
  CLI::Option* verbose =
      app.add_flag("-v,--verbose", values.verbose, "Say more on standard error (each note)");
  // The exclusion works both ways, so -q -v and -v -q are both refused within one command.
  app.add_flag("-q,--quiet", values.quiet, "Say nothing on standard error but errors")
      ->excludes(verbose);
}

void AddAddonOption(CLI::App& app, Values& values) {
  app.add_option("--addon", values.options.session.addon_path,
                 "The add-on to load (default: scrollwick beside the host, or installed with it)")
      ->type_name("PATH");
}

void AddBootOption(CLI::App& app, Values& values, const char* help) {
  app.add_option("--boot", values.options.session.boot, help)->type_name("DIR");
}

void AddFormatOption(CLI::App& app, Values& values, const char* help) {
  app.add_option("--format", values.format, help)
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"text", "json"}));
}

// An option's words from a backend table, with `auto` last where it has one.
template <typename Row>
std::vector<std::string> ValuesOf(const std::vector<Row>& rows, bool with_auto) {
  std::vector<std::string> values = RowNames(rows);
  if (with_auto) values.emplace_back(kAutoChoice);
  return values;
}

// One of `words`; a word of a backend the build could not make is refused with why.
CLI::Validator BackendWord(std::vector<std::string> words, UnbuiltBackend::Kind kind) {
  const CLI::Validator member = CLI::IsMember(std::move(words));
  return CLI::Validator(
      [member, kind](std::string& word) {
        if (const std::optional<std::string> unbuilt = Unbuilt(kind, word)) return *unbuilt;
        return member(word);
      },
      member.get_description());
}

// "sim, the simulated one (a script's default); x11, the X session on $DISPLAY; or auto (live
// mode's default): x11 when ..., else sim": each row as the table says it, the one a script
// runs with first.
template <typename Row>
std::string ChoiceHelp(const std::string& lead, const std::vector<Row>& rows) {
  std::string help = lead + ": ";
  for (size_t index = 0; index < rows.size(); ++index) {
    help += fmt::format("{}, {}{}; ", rows[index].name, rows[index].help,
                        index == 0 ? " (a script's default)" : "");
  }
  // A build with no backend that `auto` tries has only the first row to fall back to.
  const std::string tried = AutoOrder(rows);
  return help + fmt::format("or auto (live mode's default): {}{}",
                            tried.empty() ? "" : tried + ", else ", rows.front().name);
}

// The buses a command takes, in the table's order: "evdev, every mouse ... (default); or sim".
std::string BusHelp(const std::string& lead, const std::vector<std::string>& buses,
                    const std::string& default_bus, const std::string& tail = "") {
  std::string help = lead + ": ";
  for (size_t index = 0; index < buses.size(); ++index) {
    const BusRow* row = RowNamed(BusRows(), buses[index]);
    if (index > 0) help += index + 1 == buses.size() ? "; or " : "; ";
    help += fmt::format("{}, {}{}", row->name, row->help,
                        buses[index] == default_bus ? " (default)" : "");
  }
  return help + tail;
}

// "--browser"'s help, naming the desktops whose rows take a browser.
std::string BrowserHelp() {
  std::string desktops;
  for (const DesktopRow& row : DesktopRows()) {
    if (row.takes_browsers) desktops += (desktops.empty() ? "" : ", ") + std::string(row.name);
  }
  return fmt::format(
      "With a desktop that has a browser ({}): a window class (on Wayland, an app id) taken for "
      "the browser; may be repeated (default: common browsers)",
      desktops);
}

// Where the add-on's actions and events go.
void AddDesktopOptions(CLI::App& app, Values& values) {
  app.add_option("--desktop", values.desktop,
                 ChoiceHelp("The desktop the actions reach", DesktopRows()))
      ->type_name("DESKTOP")
      ->check(BackendWord(ValuesOf(DesktopRows(), true), UnbuiltBackend::Kind::kDesktop));
  app.add_option("--browser", values.options.session.browsers, BrowserHelp())
      ->type_name("CLASS")
      ->allow_extra_args(false);
  app.add_option("--terminal", values.options.session.terminals,
                 "A window class taken for a terminal, where cut, copy and paste are Ctrl+Shift+X, "
                 "C and V; may be repeated, and adds to the common terminals")
      ->type_name("CLASS")
      // One class an occurrence, so a SCRIPT after it stays the script.
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--deliver", values.deliver, ChoiceHelp("Where input events go", SinkRows()))
      ->type_name("SINK")
      ->check(BackendWord(ValuesOf(SinkRows(), true), UnbuiltBackend::Kind::kSink));
}

// What every command that loads the add-on and traces it takes.
void AddSessionOptions(CLI::App& app, Values& values, const char* boot_help) {
  AddAddonOption(app, values);
  AddBootOption(app, values, boot_help);
  AddFormatOption(app, values, "Trace format: text (default) or json");
  app.add_option("--trace", values.options.session.trace_path,
                 "Write the trace to FILE instead of standard output; none: no trace at all "
                 "(a file named none is ./none)")
      ->type_name("FILE");
  app.add_flag("--dry-run", values.options.session.dry_run,
               "Trace shell commands and launches without running them");
  AddDesktopOptions(app, values);
  AddVerbosity(app, values);
}

void AddUsbOption(CLI::App& app, Values& values, const std::string& help,
                  std::vector<std::string> buses) {
  app.add_option("--usb", values.usb, help)
      ->type_name("BUS")
      ->check(BackendWord(std::move(buses), UnbuiltBackend::Kind::kBus));
}

void AddRecordOption(CLI::App& app, Values& values, const char* help) {
  app.add_option("--record", values.options.session.record_path, help)->type_name("FILE");
}

constexpr const char* kNoTrace = "none";
// The bus live and devices read without --usb: every mouse, whatever its bus.
constexpr const char* kMiceDefault = "evdev";

constexpr const char* kScriptBootHelp =
    "Directory that stands for /boot, created if missing and kept (default: a temporary "
    "directory, removed at exit)";
constexpr const char* kLiveBootHelp =
    "Directory that stands for /boot, created if missing and kept (default: "
    "$XDG_DATA_HOME/scrollwick/boot)";
constexpr const char* kRecordHelp =
    "Write the session to FILE as a scenario script that replays on the simulated bus";

// Whether the bus of that word reads the machine's own mice.
bool IsLive(const std::string& usb) {
  const BusRow* row = RowNamed(BusRows(), usb);
  return row != nullptr && row->live;
}

// The short form's own combinations, refused as they always were.
void CheckShortForm(const CLI::App& app, const Values& values) {
  if (values.options.list_devices) {
    for (const char* other : {"SCRIPT", "--addon", "--boot", "--format", "--trace", "--dry-run",
                              "--record", "--desktop", "--browser", "--terminal", "--deliver"}) {
      if (app.count(other) != 0) {
        throw CLI::ValidationError(
            "--list-devices", fmt::format("lists the devices only: it takes --usb, not {}", other));
      }
    }
  }
  // Live mode has no script to run: the mice are real, and so is the clock.
  if (IsLive(values.usb) && app.count("SCRIPT") != 0) {
    throw CLI::ValidationError(
        "SCRIPT",
        fmt::format("a scenario script runs on the simulated bus; live mode (--usb {}) takes none",
                    values.usb));
  }
  if (!IsLive(values.usb) && app.count("--record") != 0) {
    throw CLI::ValidationError("--record",
                               "records live mode only: add --usb libusb or --usb evdev");
  }
}

// Whether keys the sink of that word delivers can reach a terminal known by its class, with the
// desktop of that word: the sink tells terminals itself, or asks a desktop that can.
bool KeysReachTerminals(const std::string& deliver, const std::string& desktop) {
  const SinkRow* sink = RowNamed(SinkRows(), deliver);
  if (sink == nullptr) return true;  // auto: the session may have such a sink
  switch (sink->terminals) {
    case SinkRow::Terminals::kNever:
      return false;
    case SinkRow::Terminals::kItself:
      return true;
    case SinkRow::Terminals::kFromDesktop:
      break;
  }
  const DesktopRow* row = RowNamed(DesktopRows(), desktop);
  return row == nullptr || static_cast<bool>(row->focus_is_terminal);
}

// What makes a terminal's class mean something, from the rows: "add --deliver x11, or --deliver
// uinput or wayland with --desktop x11".
// "a, b or c".
std::string OneOf(const std::vector<std::string>& words) {
  if (words.size() < 2) return fmt::format("{}", fmt::join(words, ""));
  return fmt::format("{} or {}", fmt::join(words.begin(), words.end() - 1, ", "), words.back());
}

std::string TerminalFix() {
  std::vector<std::string> by_itself;
  std::vector<std::string> from_desktop;
  for (const SinkRow& sink : SinkRows()) {
    if (sink.terminals == SinkRow::Terminals::kItself) by_itself.emplace_back(sink.name);
    if (sink.terminals == SinkRow::Terminals::kFromDesktop) from_desktop.emplace_back(sink.name);
  }
  std::vector<std::string> desktops;
  for (const DesktopRow& desktop : DesktopRows()) {
    if (desktop.focus_is_terminal) desktops.emplace_back(desktop.name);
  }
  std::vector<std::string> ways;
  if (!by_itself.empty()) ways.push_back(fmt::format("--deliver {}", fmt::join(by_itself, " or ")));
  if (!from_desktop.empty() && !desktops.empty()) {
    ways.push_back(fmt::format("--deliver {} with --desktop {}", fmt::join(from_desktop, " or "),
                               OneOf(desktops)));
  }
  if (ways.empty()) return "this input_server was built with no sink that can, so leave it out";
  return fmt::format("add {}", fmt::join(ways, ", or "));
}

// Every command's own combinations.
void CheckCombinations(const Values& values) {
  const DesktopRow* desktop = RowNamed(DesktopRows(), values.desktop);
  if (desktop != nullptr && !desktop->takes_browsers && !values.options.session.browsers.empty()) {
    std::vector<std::string> with_browsers;
    for (const DesktopRow& row : DesktopRows()) {
      if (row.takes_browsers) with_browsers.emplace_back(row.name);
    }
    throw CLI::ValidationError(
        "--browser", "names the browser of a real desktop: add --desktop " + OneOf(with_browsers));
  }
  if (!values.options.session.terminals.empty() &&
      !KeysReachTerminals(values.deliver, values.desktop)) {
    throw CLI::ValidationError(
        "--terminal",
        "names a terminal, which only keys from a sink that can tell reach: " + TerminalFix());
  }
}

// What an option left out stands for: in live mode whatever the session has, in a script the
// first row of the table (the simulated desktop, the trace alone).
void SetDefaults(Values& values, bool live) {
  if (values.desktop.empty()) values.desktop = live ? kAutoChoice : DesktopRows().front().name;
  if (values.deliver.empty()) values.deliver = live ? kAutoChoice : SinkRows().front().name;
}

// The top's usage line as the host is used: a command and its options, or the short form; a
// command's own help keeps CLI11's line ("input_server live [OPTIONS]").
class UsageFormatter final : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string name) const override {
    if (app->get_parent() != nullptr) return CLI::Formatter::make_usage(app, std::move(name));
    return "Usage: input_server [OPTIONS] [SCRIPT]\n"
           "       input_server run|replay|live|devices|check [OPTIONS] ...\n";
  }
};

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                             std::ostream& err) {
  using namespace options_text;
  CLI::App app(kHostDescription, "input_server");
  app.set_version_flag("--version", "input_server (scrollwick) 0.1.0");
  app.require_subcommand(0, 1);
  app.formatter(std::make_shared<UsageFormatter>());
  Values values;

  // The short form: `input_server [OPTIONS] [SCRIPT]`, with every option it has ever had.
  app.add_option("SCRIPT", values.options.script, "Scenario script to run, - for standard input")
      ->type_name("");
  AddSessionOptions(app, values, kScriptBootHelp);
  const std::vector<std::string> all_buses = RowNames(BusRows());
  std::vector<std::string> real_buses;
  for (const BusRow& row : BusRows()) {
    if (row.live) real_buses.emplace_back(row.name);
  }
  AddUsbOption(app, values,
               BusHelp("The USB bus", all_buses, all_buses.front(),
                       " (the real ones are live mode, no SCRIPT)"),
               all_buses);
  app.add_flag("--list-devices", values.options.list_devices,
               "Print every device the bus offers and whether the add-on would take it, and exit");
  AddRecordOption(app, values, "Live mode: write the session to FILE as a scenario script");

  CLI::App* run = app.add_subcommand("run", kRunDescription);
  run->add_option("SCRIPT", values.options.script, "Scenario script, - for standard input")
      ->type_name("");
  run->footer(kScriptFooter);
  AddSessionOptions(*run, values, kScriptBootHelp);

  CLI::App* replay = app.add_subcommand("replay", kReplayDescription);
  replay->add_option("RECORDING", values.options.script, "The recorded session")
      ->type_name("")
      ->required();
  replay->footer(kScriptFooter);
  AddSessionOptions(*replay, values, kScriptBootHelp);

  CLI::App* live = app.add_subcommand("live", kLiveDescription);
  live->footer(kLiveFooter);
  AddSessionOptions(*live, values, kLiveBootHelp);
  AddRecordOption(*live, values, kRecordHelp);
  AddUsbOption(*live, values, BusHelp("The mice", real_buses, kMiceDefault), real_buses);

  CLI::App* devices = app.add_subcommand("devices", kDevicesDescription);
  devices->footer(kDevicesFooter);
  values.usb = kMiceDefault;  // the subcommands' default; the short form's is set below
  AddUsbOption(*devices, values, BusHelp("The bus", all_buses, kMiceDefault), all_buses);
  AddFormatOption(*devices, values, "text (default) or json, one object a device");
  AddVerbosity(*devices, values);

  CLI::App* check = app.add_subcommand("check", kCheckDescription);
  check->footer(kCheckFooter);
  check
      ->add_option("FILE", values.options.settings_file,
                   "The settings file to check, - for standard input")
      ->type_name("");
  check
      ->add_option("--preferences", values.options.preferences_file,
                   "A preferences file of the host's to check (with FILE: both)")
      ->type_name("FILE");
  AddBootOption(*check, values, "The boot directory whose settings and preferences to check");
  AddVerbosity(*check, values);

  // Set last: a command made after it would take it over.
  app.footer(kHostFooter);

  try {
    app.parse(argc, argv);
    const bool short_form = app.get_subcommands().empty();
    if (short_form) {
      if (app.count("--usb") == 0) values.usb = BusRows().front().name;
      CheckShortForm(app, values);
    }
    SetDefaults(values, live->parsed() ||
                            (short_form && IsLive(values.usb) && !values.options.list_devices));
    CheckCombinations(values);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {
      app.exit(error, out, err);  // --help or --version
      return {std::nullopt, kExitSuccess};
    }
    err << "input_server: " << PlainParseError(error) << '\n';
    return {std::nullopt, kExitUsage};
  }

  Options options = values.options;
  SessionSettings& session = options.session;
  // A reserved word, not a file: nothing is formatted or written.
  if (session.trace_path == kNoTrace) {
    session.trace_path.reset();
    session.no_trace = true;
  }
  session.format = values.format == "json" ? TraceFormatKind::kJson : TraceFormatKind::kText;
  session.usb = values.usb;
  options.verbosity = values.quiet     ? Verbosity::kQuiet
                      : values.verbose ? Verbosity::kVerbose
                                       : Verbosity::kNormal;
  if (live->parsed()) {
    options.command = HostCommand::kLive;
  } else if (devices->parsed() || options.list_devices) {
    options.command = HostCommand::kListDevices;
  } else if (check->parsed()) {
    options.command = HostCommand::kCheck;
    session.usb = BusRows().front().name;  // no bus is opened
  } else if (!run->parsed() && !replay->parsed() && IsLive(session.usb)) {
    options.command = HostCommand::kLive;
  } else {
    options.command = HostCommand::kRun;
    session.usb = BusRows().front().name;
  }
  options.list_devices = options.command == HostCommand::kListDevices;
  session.desktop = values.desktop;
  session.deliver = values.deliver;
  return {options, kExitSuccess};
}
