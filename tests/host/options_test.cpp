/*
 * Feeds argument lists to the command line parser and checks the options, exit code and text that
 * come back, without running a session. Parse supplies the program name and captures both output
 * streams, so a typical case is an argument list beside its expected outcome. An accepted line
 * yields options; help, version and refusals yield none, and the exit code tells success from a
 * usage error. Expected messages that list desktops or sinks are assembled from the backend table
 * and a build macro, because they differ between builds. The grab test asks the table rows
 * directly, and one test reads the manual's source.
 */
#include "options.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_table.h"
#include "host_test_support.h"

namespace {

// Everything one parse produced. The two texts are copied out of their streams, so a test can
// examine them after Parse has returned.
struct Parsed {
  CommandLine command_line;
  std::string out;
  std::string err;
};

// Takes the list by value because it puts the program name in front, where argv[0] belongs; a test
// lists just the words that follow it. The same list can therefore be parsed again without picking
// up a second program name.
Parsed Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "input_server");
  std::ostringstream out, err;
  CommandLine command_line =
      ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), out, err);
  return {command_line, out.str(), err.str()};
}

TEST(OptionsTest, DefaultsRunTheDemoAsText) {
  const Parsed parsed = Parse({});
  // ASSERT rather than EXPECT, here and in the tests below: the next line dereferences the
  // optional, so the test has to stop if the parser gave no options.
  ASSERT_TRUE(parsed.command_line.options);
  const Options& options = *parsed.command_line.options;
  // Four optional values in one check: a single one that is set makes the whole expression true
  // and fails the test.
  EXPECT_FALSE(options.script || options.session.addon_path || options.session.boot ||
               options.session.trace_path);
  EXPECT_EQ(options.session.format, TraceFormatKind::kText);
  EXPECT_FALSE(options.session.dry_run);
  EXPECT_EQ(options.session.usb, "sim");
  EXPECT_FALSE(options.list_devices);
  EXPECT_FALSE(options.session.record_path);
  EXPECT_EQ(options.session.desktop, "sim");
  EXPECT_TRUE(options.session.browsers.empty());
  EXPECT_TRUE(options.session.terminals.empty());
  EXPECT_EQ(options.session.deliver, "trace");
}

TEST(OptionsTest, TakesTheXSessionAsDesktopAndDelivery) {
  // Choosing libusb makes this live mode, so no script is needed. The two --browser values are
  // collected in the order given, with their capitals kept.
  const Parsed parsed = Parse({"--usb", "libusb", "--desktop", "x11", "--browser", "firefox",
                               "--browser", "NetSurf", "--deliver", "x11"});
  ASSERT_TRUE(parsed.command_line.options) << parsed.err;
  const Options& options = *parsed.command_line.options;
  EXPECT_EQ(options.session.desktop, "x11");
  EXPECT_EQ(options.session.browsers, (std::vector<std::string>{"firefox", "NetSurf"}));
  EXPECT_EQ(options.session.deliver, "x11");
}

TEST(OptionsTest, EachTerminalClassIsOneValueAndAddsUp) {
  struct Case {
    std::vector<const char*> arguments;
    std::vector<std::string> terminals;
    std::optional<std::string> script;
  };
  // "--terminal MyTerm" and "--terminal=Other" are two spellings of one option and add to the same
  // list. The first case therefore gives MyTerm and Other in that order and still leaves
  // a.scenario as the script.
  const Case cases[] = {
      {{"--deliver", "x11", "--terminal", "MyTerm", "--terminal=Other", "a.scenario"},
       {"MyTerm", "Other"},
       "a.scenario"},
      // The word after the class is the script, not a second class.
      {{"--terminal", "MyTerm", "a.scenario", "--deliver", "x11"}, {"MyTerm"}, "a.scenario"},
      {{"--desktop", "x11", "--deliver", "uinput", "--terminal", "MyTerm"}, {"MyTerm"}, {}},
      // Live mode's auto choices may find the X session.
      {{"live", "--terminal", "MyTerm"}, {"MyTerm"}, {}},
  };
  for (const Case& test : cases) {
    const Parsed parsed = Parse(test.arguments);
    // A failure here ends the whole test, so the cases after it are not tried; the parser's
    // complaint is printed to show why.
    ASSERT_TRUE(parsed.command_line.options) << parsed.err;
    EXPECT_EQ(parsed.command_line.options->session.terminals, test.terminals);
    EXPECT_EQ(parsed.command_line.options->script, test.script);
  }
  // Where no delivered key can reach the X session, a terminal class means nothing; the refusal
  // names the sinks whose keys can, as built here.
  std::vector<std::vector<const char*>> refused = {
      {"--terminal", "MyTerm", "a.scenario"},
      {"--deliver", "uinput", "--terminal", "MyTerm"},
      {"live", "--desktop", "x11", "--deliver", "trace", "--terminal", "MyTerm"}};
#ifdef SCROLLWICK_HAVE_WAYLAND_SINK
  // A build with the Wayland sink has one more delivery to refuse here, and its message names one
  // more sink. Both belong under the same condition, or the expected text would not match the
  // build.
  refused.push_back({"--deliver", "wayland", "--terminal", "MyTerm"});
  const std::string asking_the_desktop = "uinput or wayland";
#else
  const std::string asking_the_desktop = "uinput";
#endif
  // The desktops that can tell a terminal has the focus, as built here.
  std::string desktops;
  // A desktop is named when this build has a row for it. The order of this loop is the order
  // expected in the message, so the two have to change together.
  for (const char* name : {"sway", "i3", "kde", "gnome"}) {
    if (RowNamed(DesktopRows(), name) != nullptr) desktops += std::string(name) + ", ";
  }
  // Turns the last separator into "or". With sway and i3 built, "sway, i3, " becomes "sway, i3 or
  // ", and adding x11 gives "sway, i3 or x11". With none of the four built the string is empty,
  // and size() - 2 would wrap around, hence the test; the message then names x11 alone.
  if (!desktops.empty()) desktops.replace(desktops.size() - 2, 2, " or ");
  desktops += "x11";
  for (const std::vector<const char*>& arguments : refused) {
    const Parsed parsed = Parse(arguments);
    EXPECT_FALSE(parsed.command_line.options);
    EXPECT_EQ(parsed.command_line.exit_code, kExitUsage);
    // Compares the whole error text, so a second complaint or a usage summary after this line
    // would fail too.
    EXPECT_EQ(parsed.err,
              "input_server: --terminal: names a terminal, which only keys from a sink that can "
              "tell reach: add --deliver x11, or --deliver " +
                  asking_the_desktop + " with --desktop " + desktops + "\n");
  }
}

// A word after an option's value is the next argument, never a second value: the script, in
// any command that takes one.
TEST(OptionsTest, ARepeatableOptionTakesOneValueEachTime) {
  // The empty string stands for the short form without a command word. It is left out of the
  // arguments below, since an empty argument would itself be taken as a word on the command line.
  for (const char* command : {"", "run", "replay"}) {
    std::vector<const char*> arguments = {"--desktop", "x11", "--browser", "firefox",
                                          "my.scenario"};
    if (*command != '\0') arguments.insert(arguments.begin(), command);
    const Parsed parsed = Parse(arguments);
    ASSERT_TRUE(parsed.command_line.options) << command << ": " << parsed.err;
    EXPECT_EQ(parsed.command_line.options->session.browsers, std::vector<std::string>{"firefox"})
        << command;
    EXPECT_EQ(parsed.command_line.options->script, "my.scenario") << command;
  }
  // Live mode takes no script, so the same loose word has no place to go: the line is refused, and
  // the complaint has to name the word.
  const Parsed live = Parse({"live", "--desktop", "x11", "--browser", "firefox", "NetSurf"});
  EXPECT_FALSE(live.command_line.options);
  EXPECT_THAT(live.err, ::testing::HasSubstr("NetSurf"));
}

TEST(OptionsTest, DeliveryThroughUinputWorksWithScriptsAndLiveMode) {
  // The first list gives the value as a separate word and has a script; the second joins it with
  // "=" and has real mice instead of a script.
  for (const std::vector<const char*>& arguments :
       {std::vector<const char*>{"--deliver", "uinput", "a.scenario"},
        std::vector<const char*>{"--usb", "libusb", "--deliver=uinput"}}) {
    const Parsed parsed = Parse(arguments);
    ASSERT_TRUE(parsed.command_line.options) << parsed.err;
    EXPECT_EQ(parsed.command_line.options->session.deliver, "uinput");
  }
}

TEST(OptionsTest, TakesEveryOption) {
  const Parsed parsed = Parse({"--addon", "/x/scrollwick", "--boot", "b", "--format", "json",
                               "--trace", "t.jsonl", "--dry-run", "-"});
  ASSERT_TRUE(parsed.command_line.options) << parsed.err;
  const Options& options = *parsed.command_line.options;
  // A lone "-" counts as the script argument, not as an option, and reaches the options unchanged.
  EXPECT_EQ(options.script, "-");
  EXPECT_EQ(options.session.addon_path, "/x/scrollwick");
  EXPECT_EQ(options.session.boot, "b");
  EXPECT_EQ(options.session.trace_path, "t.jsonl");
  EXPECT_EQ(options.session.format, TraceFormatKind::kJson);
  EXPECT_TRUE(options.session.dry_run);
}

TEST(OptionsTest, LiveModeTakesTheBootTraceAndRecordOptions) {
  // --record is accepted here because --usb libusb makes this live mode; the conflict cases below
  // show it refused with the simulated bus.
  const Parsed parsed = Parse({"--usb", "libusb", "--boot", "b", "--trace", "t", "--format", "json",
                               "--record", "session.scenario", "--dry-run"});
  ASSERT_TRUE(parsed.command_line.options) << parsed.err;
  const Options& options = *parsed.command_line.options;
  EXPECT_EQ(options.session.usb, "libusb");
  EXPECT_EQ(options.session.record_path, "session.scenario");
  EXPECT_EQ(options.session.boot, "b");
  EXPECT_EQ(options.session.trace_path, "t");
  EXPECT_EQ(options.session.format, TraceFormatKind::kJson);
  EXPECT_FALSE(options.script);
  EXPECT_FALSE(options.list_devices);
}

// The bus and the listing are separate choices. --list-devices alone leaves the bus at sim, while
// --usb=libusb beside it lists libusb, and naming a bus does not by itself ask for a listing.
struct BusChoice {
  std::vector<const char*> arguments;
  std::string usb;
  bool list_devices;
};

class BusChoiceTest : public ::testing::TestWithParam<BusChoice> {};

TEST_P(BusChoiceTest, ChoosesTheBusAndTheListing) {
  const Parsed parsed = Parse(GetParam().arguments);
  ASSERT_TRUE(parsed.command_line.options) << parsed.err;
  EXPECT_EQ(parsed.command_line.options->session.usb, GetParam().usb);
  EXPECT_EQ(parsed.command_line.options->list_devices, GetParam().list_devices);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, BusChoiceTest,
    ::testing::Values(BusChoice{{"--usb", "sim", "a.scenario"}, "sim", false},
                      BusChoice{{"--usb", "libusb"}, "libusb", false},
                      BusChoice{{"--list-devices"}, "sim", true},
                      BusChoice{{"--usb=libusb", "--list-devices"}, "libusb", true},
                      BusChoice{{"--usb", "evdev"}, "evdev", false},
                      BusChoice{{"--usb", "evdev", "--list-devices"}, "evdev", true}));

// "none" is a reserved word of --trace, on every command that traces; a file of that name is
// reached by a path.
struct TraceChoice {
  std::vector<const char*> arguments;
  // Read together with no_trace, which tells "none" from an absent option: both leave this empty,
  // but "none" sets the flag. "./none" and "None" are ordinary file names, so the word is matched
  // with its exact case.
  std::optional<std::string> trace;
  bool no_trace;
};

class TraceChoiceTest : public ::testing::TestWithParam<TraceChoice> {};

TEST_P(TraceChoiceTest, TakesNoneForNoTraceAndAnythingElseForAFile) {
  const Parsed parsed = Parse(GetParam().arguments);
  ASSERT_TRUE(parsed.command_line.options) << parsed.err;
  EXPECT_EQ(parsed.command_line.options->session.trace_path, GetParam().trace);
  EXPECT_EQ(parsed.command_line.options->session.no_trace, GetParam().no_trace);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, TraceChoiceTest,
    ::testing::Values(TraceChoice{{"--trace", "none", "a.scenario"}, std::nullopt, true},
                      TraceChoice{{"run", "--trace=none"}, std::nullopt, true},
                      TraceChoice{{"replay", "--trace", "none", "r.scenario"}, std::nullopt, true},
                      TraceChoice{
                          {"live", "--trace", "none", "--format", "json"}, std::nullopt, true},
                      TraceChoice{{"--usb", "evdev", "--trace", "none"}, std::nullopt, true},
                      TraceChoice{{"live", "--trace", "./none"}, "./none", false},
                      TraceChoice{{"run", "--trace", "None"}, "None", false},
                      TraceChoice{{"run"}, std::nullopt, false}));

// A bus and a sink by their table names, and whether the mice should be taken away from the rest
// of the system.
struct GrabCase {
  std::string usb;
  std::string deliver;
  bool grabs;
};

class GrabChoiceTest : public ::testing::TestWithParam<GrabCase> {};

// Watched mice delivered again would reach the desktop twice.
TEST_P(GrabChoiceTest, GrabsOnlyEvdevMiceWhoseEventsTheHostDelivers) {
  // No command line is parsed here: both rows come straight from the tables. A name without a row
  // gives null, so the check below must pass before the rows are dereferenced.
  const BusRow* bus = RowNamed(BusRows(), GetParam().usb);
  const SinkRow* sink = RowNamed(SinkRows(), GetParam().deliver);
  ASSERT_TRUE(bus != nullptr && sink != nullptr);
  EXPECT_EQ(GrabsMice(*bus, *sink), GetParam().grabs);
}

// A grab needs both halves of the condition. evdev with trace has no delivery to the desktop, and
// libusb and sim are not evdev, so those three stay ungrabbed even where the sink is x11.
INSTANTIATE_TEST_SUITE_P(Buses, GrabChoiceTest,
                         ::testing::Values(GrabCase{"evdev", "x11", true},
                                           GrabCase{"evdev", "uinput", true},
                                           GrabCase{"evdev", "trace", false},
                                           GrabCase{"libusb", "x11", false},
                                           GrabCase{"sim", "x11", false}));

// Combinations that make no sense are refused before anything runs, naming what is wrong.
struct Conflict {
  std::vector<const char*> arguments;
  // A piece of the message rather than all of it: enough to show that the refusal is about the
  // right option and not some other usage error.
  std::string complaint;
};

class ConflictingOptionsTest : public ::testing::TestWithParam<Conflict> {};

TEST_P(ConflictingOptionsTest, AreAUsageErrorSayingWhy) {
  const Parsed parsed = Parse(GetParam().arguments);
  EXPECT_FALSE(parsed.command_line.options);
  EXPECT_EQ(parsed.command_line.exit_code, kExitUsage);
  EXPECT_NE(parsed.err.find(GetParam().complaint), std::string::npos) << parsed.err;
}

// Several of these options are accepted elsewhere in this file and refused here for their company:
// --boot, --trace, --record, --desktop and --deliver all clash with --list-devices. Others are
// refused for their value alone, such as usb3 or x12. "-" counts as a script just as a file name
// does, so live mode turns it down too.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ConflictingOptionsTest,
    ::testing::Values(
        Conflict{{"--usb", "libusb", "a.scenario"}, "live mode (--usb libusb) takes none"},
        Conflict{{"--usb", "libusb", "-"}, "live mode (--usb libusb) takes none"},
        Conflict{{"--usb", "evdev", "a.scenario"}, "live mode (--usb evdev) takes none"},
        Conflict{{"--usb", "evdev", "--list-devices", "--boot", "b"}, "--list-devices"},
        Conflict{{"--record", "r.scenario"}, "records live mode only"},
        Conflict{{"--usb", "sim", "--record", "r.scenario", "-"}, "records live mode only"},
        Conflict{{"--list-devices", "a.scenario"}, "--list-devices"},
        Conflict{{"--usb", "libusb", "--list-devices", "--record", "r"}, "--list-devices"},
        Conflict{{"--list-devices", "--trace", "t"}, "--list-devices"},
        Conflict{{"--usb", "usb3"}, "usb3"},
        Conflict{{"--browser", "firefox", "-"}, "the browser of a real desktop: add --desktop"},
        Conflict{{"--desktop", "wayland"}, "wayland"}, Conflict{{"--deliver", "x12"}, "x12"},
        Conflict{{"--list-devices", "--desktop", "x11"}, "--list-devices"},
        Conflict{{"--list-devices", "--deliver", "uinput"}, "--list-devices"}));

// The parameter is the bare argument list, because these cases ask just for the usage status and
// some explanation. PlainComplaintTest below holds the exact wording for the same four lists.
class BadOptionTest : public ::testing::TestWithParam<std::vector<const char*>> {};

TEST_P(BadOptionTest, ExitsWithStatusTwoAndSaysWhy) {
  const Parsed parsed = Parse(GetParam());
  EXPECT_FALSE(parsed.command_line.options);
  EXPECT_EQ(parsed.command_line.exit_code, kExitUsage);
  EXPECT_FALSE(parsed.err.empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadOptionTest,
                         ::testing::Values(std::vector<const char*>{"--format", "xml"},
                                           std::vector<const char*>{"--frobnicate"},
                                           std::vector<const char*>{"--boot"},
                                           std::vector<const char*>{"a.scenario", "b.scenario"}));

// The help is short: options, commands, live mode in a few lines, exit status and signals; the
// scenario language and the trace live in the manual, which the help points to.
TEST(OptionsTest, HelpDocumentsOptionsCommandsLiveModeAndExitStatus) {
  // Help leaves no options, so a caller has nothing to run, yet the status is success and the text
  // goes to the output stream instead of the error stream.
  const Parsed parsed = Parse({"--help"});
  EXPECT_FALSE(parsed.command_line.options);
  EXPECT_EQ(parsed.command_line.exit_code, kExitSuccess);
  // Plain substrings, so the help can be reworded around them. The last entry spans two lines and
  // so also fixes the line break and the indentation between the two usage forms.
  for (const char* word : {"--addon",
                           "--boot",
                           "--format",
                           "--trace",
                           "--dry-run",
                           "--version",
                           "Exit status",
                           "SIGHUP",
                           "SIGTERM",
                           "--usb",
                           "libusb",
                           "Live mode",
                           "--list-devices",
                           "--record",
                           "udev",
                           "--desktop",
                           "x11",
                           "--browser",
                           "--deliver",
                           "uinput",
                           "/dev/uinput",
                           "evdev",
                           "only watches",
                           "input group",
                           "--terminal",
                           "input_server(1)",
                           "Usage: input_server [OPTIONS] [SCRIPT]\n"
                           "       input_server run|replay|live|devices|check [OPTIONS] ..."}) {
    EXPECT_NE(parsed.out.find(word), std::string::npos) << word;
  }
  // Counts line ends to keep the help short: at most 69 lines here, and at most 39 for the help of
  // run. Text added to either may have to go into the manual instead.
  EXPECT_LT(std::count(parsed.out.begin(), parsed.out.end(), '\n'), 70) << parsed.out;
  const Parsed run = Parse({"run", "--help"});
  EXPECT_LT(std::count(run.out.begin(), run.out.end(), '\n'), 40) << run.out;
  // The help of run has to point to this section by name, since the script commands are not
  // explained there.
  EXPECT_NE(run.out.find("SCENARIO SCRIPTS"), std::string::npos) << run.out;
}

// What the help leaves to the manual is there.
TEST(OptionsTest, TheManualHasTheScriptCommandsAndTheTraceKinds) {
  // The directory is a string literal from the build, joined to the file name at compile time.
  // What is read is the manual's source, not the formatted page, so the asterisks in the words
  // below are its marks for bold text and must match as well.
  const std::string manual = host_testing::ReadFile(MANUAL_SOURCE_DIR "/input_server.1.scd");
  for (const char* word :
       {"*script-window*", "noreply", "nowait", "*sync*", "*advance*", "*modifiers*", "*refuse*",
        "*register*", "*minimize*", "*message*", "*output*"}) {
    EXPECT_NE(manual.find(word), std::string::npos) << word;
  }
}

TEST(OptionsTest, VersionExitsWithSuccess) {
  const Parsed parsed = Parse({"--version"});
  EXPECT_FALSE(parsed.command_line.options);
  EXPECT_EQ(parsed.command_line.exit_code, kExitSuccess);
  // Looks for the program's name and not for a number, so a new version does not break the test.
  EXPECT_NE(parsed.out.find("input_server"), std::string::npos);
}

}  // namespace

namespace {

// Each command, and the short form it shares options with.
struct CommandCase {
  std::vector<const char*> arguments;
  HostCommand command;
  // The default bus depends on how the command was reached: "devices" starts from evdev, while
  // --list-devices starts from sim. Both end in the same command.
  std::string usb;
  std::optional<std::string> script;
  // The file given to check lands here and leaves the script empty; for the other commands in the
  // cases this one stays empty.
  std::optional<std::string> settings_file;
};

class CommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandTest, ChoosesTheCommandItsBusAndItsFile) {
  const Parsed parsed = Parse(GetParam().arguments);
  ASSERT_TRUE(parsed.command_line.options) << parsed.err;
  const Options& options = *parsed.command_line.options;
  EXPECT_EQ(options.command, GetParam().command);
  EXPECT_EQ(options.session.usb, GetParam().usb);
  EXPECT_EQ(options.script, GetParam().script);
  EXPECT_EQ(options.settings_file, GetParam().settings_file);
  // The flag and the command have to agree in both directions, whether the listing was asked for
  // with "devices" or with --list-devices.
  EXPECT_EQ(options.list_devices, GetParam().command == HostCommand::kListDevices);
}

using Cmd = HostCommand;
// The command need not be named: --usb libusb or --usb evdev alone gives kLive, and an empty line
// gives kRun. "replay" has no command value of its own; it is kRun with the recording as its
// script. "check" may go without a file.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandTest,
    ::testing::Values(
        CommandCase{{"a.scenario"}, Cmd::kRun, "sim", "a.scenario", {}},
        CommandCase{{}, Cmd::kRun, "sim", {}, {}},
        CommandCase{{"run", "--dry-run", "-"}, Cmd::kRun, "sim", "-", {}},
        CommandCase{{"run"}, Cmd::kRun, "sim", {}, {}},
        CommandCase{{"replay", "s.scenario"}, Cmd::kRun, "sim", "s.scenario", {}},
        CommandCase{{"live", "--record", "r"}, Cmd::kLive, "evdev", {}, {}},
        CommandCase{{"live", "--usb", "libusb"}, Cmd::kLive, "libusb", {}, {}},
        CommandCase{{"--usb", "libusb"}, Cmd::kLive, "libusb", {}, {}},
        CommandCase{{"--usb", "evdev"}, Cmd::kLive, "evdev", {}, {}},
        CommandCase{{"devices"}, Cmd::kListDevices, "evdev", {}, {}},
        CommandCase{{"devices", "--usb", "libusb"}, Cmd::kListDevices, "libusb", {}, {}},
        CommandCase{
            {"devices", "--usb", "sim", "--format", "json"}, Cmd::kListDevices, "sim", {}, {}},
        CommandCase{{"--list-devices"}, Cmd::kListDevices, "sim", {}, {}},
        CommandCase{{"check", "f"}, Cmd::kCheck, "sim", {}, "f"},
        CommandCase{{"check", "--boot", "b"}, Cmd::kCheck, "sim", {}, {}}));

TEST(OptionsTest, VerbosityIsTakenByEveryCommand) {
  for (const char* command : {"run", "replay", "live", "devices", "check"}) {
    std::vector<const char*> arguments = {command, "-v"};
    // replay is refused without its recording, so it needs one more word before its verbosity can
    // be looked at.
    if (std::string(command) == "replay") arguments.push_back("r.scenario");
    Parsed parsed = Parse(arguments);
    ASSERT_TRUE(parsed.command_line.options) << command << ": " << parsed.err;
    EXPECT_EQ(parsed.command_line.options->verbosity, Verbosity::kVerbose) << command;
    // The flag sits at index 1 for each command, with or without the recording behind it, so the
    // list can be used again with just this word changed.
    arguments[1] = "-q";
    parsed = Parse(arguments);
    ASSERT_TRUE(parsed.command_line.options) << command << ": " << parsed.err;
    EXPECT_EQ(parsed.command_line.options->verbosity, Verbosity::kQuiet) << command;
  }
  // The short form, without a command word, takes the flag as well, here ahead of the script.
  EXPECT_EQ(Parse({"-q", "a.scenario"}).command_line.options->verbosity, Verbosity::kQuiet);
}

// Every complaint is one line in the host's own words, whichever command it came from.
struct Complaint {
  std::vector<const char*> arguments;
  // The complaint without the program name in front and the line end behind; the test adds both.
  std::string line;
};

class PlainComplaintTest : public ::testing::TestWithParam<Complaint> {};

TEST_P(PlainComplaintTest, IsOneLineInPlainWords) {
  const Parsed parsed = Parse(GetParam().arguments);
  EXPECT_FALSE(parsed.command_line.options);
  EXPECT_EQ(parsed.command_line.exit_code, kExitUsage);
  // Equality instead of a search, so that a usage summary, a second complaint or a missing line
  // end fails the test.
  EXPECT_EQ(parsed.err, "input_server: " + GetParam().line + "\n");
}

// The choices named depend on the command: devices offers sim, libusb or evdev, while live leaves
// out sim. An option may exist for one command and be unknown to another, as --dry-run is to
// check. The flags -v and -q are reported under their long names, whichever form was typed.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PlainComplaintTest,
    ::testing::Values(
        Complaint{{"--usb", "sim", "--usb", "libusb"}, "--usb takes one value, but was given 2"},
        Complaint{{"--format", "xml"}, "--format cannot be xml: it is text or json"},
        Complaint{{"devices", "--usb", "usb3"}, "--usb cannot be usb3: it is sim, libusb or evdev"},
        Complaint{{"live", "--usb", "sim"}, "--usb cannot be sim: it is libusb or evdev"},
        Complaint{{"--boot"}, "--boot needs a value"},
        Complaint{{"--frobnicate"}, "unknown option --frobnicate"},
        Complaint{{"check", "--dry-run"}, "unknown option --dry-run"},
        Complaint{{"a.scenario", "b.scenario"},
                  "unexpected argument b.scenario: one SCRIPT or FILE at most"},
        Complaint{{"replay"}, "RECORDING is required"},
        Complaint{{"live", "x.scenario"},
                  "unexpected argument x.scenario: one SCRIPT or FILE at most"},
        Complaint{{"run", "-v", "-q"}, "--verbose and --quiet cannot be given together"}));

TEST(OptionsTest, TheCommandsThatRunTheAddonTakeTheXSession) {
  // check is left out on purpose of the test: the last line below shows that it does not know
  // --desktop at all.
  for (const char* command : {"run", "replay", "live"}) {
    std::vector<const char*> arguments = {command, "--desktop", "x11",    "--deliver",
                                          "x11",   "--browser", "NetSurf"};
    if (std::string(command) == "replay") arguments.push_back("r.scenario");
    const Parsed parsed = Parse(arguments);
    ASSERT_TRUE(parsed.command_line.options) << command << ": " << parsed.err;
    EXPECT_EQ(parsed.command_line.options->session.desktop, "x11") << command;
    EXPECT_EQ(parsed.command_line.options->session.deliver, "x11") << command;
    EXPECT_EQ(parsed.command_line.options->session.browsers, std::vector<std::string>{"NetSurf"});
  }
  // The refusal names the desktops built here that have a browser.
  std::vector<std::string> with_browsers;
  // wlroots is in this list but not in the one for terminals above: the two messages name
  // different sets of desktops, so the loops cannot be shared as they stand.
  for (const char* name : {"sway", "i3", "kde", "gnome", "wlroots"}) {
    if (RowNamed(DesktopRows(), name) != nullptr) with_browsers.emplace_back(name);
  }
  std::string named;
  for (const std::string& name : with_browsers) named += name + ", ";
  // Joined as in the terminal test: with kde alone built, "kde, " becomes "kde or ", and the
  // message ends in "kde or x11". With none built it ends in "x11".
  if (!named.empty()) named.replace(named.size() - 2, 2, " or ");
  const std::string refusal =
      "input_server: --browser: names the browser of a real desktop: add --desktop " + named +
      "x11\n";
  // run gets the simulated desktop by default and the live line asks for it by name; both must
  // lead to the same words.
  EXPECT_EQ(Parse({"run", "--browser", "NetSurf"}).err, refusal);
  EXPECT_EQ(Parse({"live", "--desktop", "sim", "--browser", "NetSurf"}).err, refusal);
  // Live mode without --desktop is left at "auto", which may turn out to be a real desktop, so a
  // browser is accepted here although no desktop was named.
  EXPECT_TRUE(Parse({"live", "--browser", "NetSurf"}).command_line.options);
  EXPECT_EQ(Parse({"check", "--desktop", "x11"}).err, "input_server: unknown option --desktop\n");
}

// Live mode finds what the session has; a script keeps the simulated desktop and the trace alone,
// so its trace is the same on every machine, unless it asks.
struct DefaultCase {
  std::vector<const char*> arguments;
  // The word as the parser leaves it: "auto" is stored as such, so these cases give the same
  // result whatever session the test runs in.
  std::string desktop;
  std::string deliver;
};

class DefaultChoiceTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultChoiceTest, DependsOnWhetherTheMiceAreReal) {
  const Parsed parsed = Parse(GetParam().arguments);
  ASSERT_TRUE(parsed.command_line.options) << parsed.err;
  EXPECT_EQ(parsed.command_line.options->session.desktop, GetParam().desktop);
  EXPECT_EQ(parsed.command_line.options->session.deliver, GetParam().deliver);
}

// The two defaults are independent. Naming --deliver trace leaves the desktop at "auto", and
// naming --desktop sim leaves the delivery at "auto". --usb evdev without a command gets the same
// defaults as live, and a script gets "auto" when it asks for it.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DefaultChoiceTest,
    ::testing::Values(
        DefaultCase{{"live"}, "auto", "auto"}, DefaultCase{{"--usb", "evdev"}, "auto", "auto"},
        DefaultCase{{"live", "--usb", "libusb", "--deliver", "trace"}, "auto", "trace"},
        DefaultCase{{"live", "--desktop", "sim"}, "sim", "auto"},
        DefaultCase{{"a.scenario"}, "sim", "trace"}, DefaultCase{{"run"}, "sim", "trace"},
        DefaultCase{{"replay", "r.scenario"}, "sim", "trace"},
        DefaultCase{{"run", "--desktop", "auto", "--deliver", "auto"}, "auto", "auto"}));

TEST(OptionsTest, EachCommandHasItsOwnHelp) {
  const Parsed parsed = Parse({"check", "--help"});
  EXPECT_FALSE(parsed.command_line.options);
  EXPECT_EQ(parsed.command_line.exit_code, kExitSuccess);
  // check gives its status a meaning of its own, with 1 for warnings, so its help has to say so.
  EXPECT_THAT(parsed.out, ::testing::HasSubstr("Exit status: 0 no warning, 1 warnings"));
  // The general help must show the command together with the argument it requires.
  EXPECT_THAT(Parse({"--help"}).out, ::testing::HasSubstr("replay RECORDING"));
}

}  // namespace
