// What `auto` stands for: the first candidate that opens, every one passed over named with its
// reason; and what live mode says of the choices it made.
#include "session_choice.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_session.h"
#include "live_notes.h"
#include "notes.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Fake candidates show how ChooseFirst walks a list, and the real lists from AutoDesktops and
// AutoSinks show what it passes over when the environment offers nothing. The real candidates
// depend on process-wide environment variables, so those tests pin the ones they rely on with
// ScopedVariable, which must stay in scope while candidates are built and opened. The later tests
// cover a sink asked for by name, then the texts live_notes makes from the chosen rows, taken from
// standard error or from the returned string.
class NamedSink final : public platform::EventSink {
 public:
  void Deliver(const BMessage&) override {}
};

// The rows the candidates stand for: only their names are read.
SinkRow NamedRow(const char* name) {
  SinkRow row;
  row.name = name;
  return row;
}
// Choices point at rows and the tests compare those pointers, so the rows are objects that last
// for the whole run, not temporaries.
const SinkRow kTrace = NamedRow("trace");
const SinkRow kUinput = NamedRow("uinput");
const SinkRow kXTest = NamedRow("x11");

// A candidate that opens, or fails with `why`; counts how often it was tried.
SinkCandidate Sink(const SinkRow& row, bool opens, std::string why, int& tries) {
  // The candidate holds the address of the row and a reference to the counter, so both must
  // outlive it; `opens` and `why` are copied. The reason is written only on failure.
  return {&row, [opens, why, &tries](std::string& reason) -> std::unique_ptr<platform::EventSink> {
            ++tries;
            if (opens) return std::make_unique<NamedSink>();
            reason = why;
            return nullptr;
          }};
}

struct SinkCase {
  const char* name;
  bool uinput_opens;
  bool xtest_opens;
  // Compared by address; &kTrace means that no candidate opened and the fallback was taken.
  const SinkRow* chosen;
  // One entry for each candidate that failed, in the order tried, as the row's name, a colon and
  // the reason.
  std::vector<std::string> passed_over;
  int xtest_tries;  // a later candidate is not tried once one opened
};

class ChooseFirstTest : public ::testing::TestWithParam<SinkCase> {};

TEST_P(ChooseFirstTest, TakesTheFirstThatOpensAndNamesTheOnesPassedOver) {
  int uinput_tries = 0;
  int xtest_tries = 0;
  const SinkChoice choice = ChooseFirst(
      std::vector<SinkCandidate>{Sink(kUinput, GetParam().uinput_opens, "no node", uinput_tries),
                                 Sink(kXTest, GetParam().xtest_opens, "no server", xtest_tries)},
      kTrace);
  EXPECT_EQ(choice.row, GetParam().chosen);
  // The fallback row comes without a backend, so the pointer is null exactly when kTrace is
  // chosen.
  EXPECT_EQ(choice.backend != nullptr, GetParam().chosen != &kTrace);
  EXPECT_THAT(choice.passed_over, ElementsAreArray(GetParam().passed_over));
  EXPECT_EQ(uinput_tries, 1);
  EXPECT_EQ(xtest_tries, GetParam().xtest_tries);
}

// In the case Neither, both candidates fail: each is tried once, "uinput: no node" and "x11: no
// server" are listed in that order, and the row is kTrace. In the case Uinput the first one opens,
// so the list is empty and the second counter stays at 0.
INSTANTIATE_TEST_SUITE_P(
    Machines, ChooseFirstTest,
    ::testing::Values(
        SinkCase{"Uinput", true, true, &kUinput, {}, 0},
        SinkCase{"XTestWithoutUinput", false, true, &kXTest, {"uinput: no node"}, 1},
        SinkCase{"Neither", false, false, &kTrace, {"uinput: no node", "x11: no server"}, 1}),
    [](const auto& info) { return info.param.name; });

// Sets or unsets an environment variable for a test, and puts it back.
class ScopedVariable {
 public:
  // A null value unsets the variable, while an empty string sets it to empty. The name is kept as
  // a pointer, so it must outlive the object; the literals used here do.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    // The old value is copied before the change, because setenv and unsetenv may invalidate what
    // getenv returned. An empty saved_ means that the variable was not set, which differs from
    // being set to an empty string.
    if (old != nullptr) saved_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, perhaps over a value set in between.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(AutoCandidatesTest, WithoutADisplayTheXSessionIsPassedOverUntried) {
  OpenContext context;
  context.uinput_node = "/nonexistent/uinput";
  // Optionals, so that the choices outlive the block below, at whose end the environment is put
  // back before anything is checked.
  std::optional<DesktopChoice> desktop;
  std::optional<SinkChoice> sink;
  {
    const ScopedVariable display("DISPLAY", nullptr);
    const ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    const ScopedVariable desktops("XDG_CURRENT_DESKTOP", nullptr);
    const ScopedVariable swaysock("SWAYSOCK", nullptr);
    const ScopedVariable i3sock("I3SOCK", nullptr);
    // The first row of each table is the fallback, which the checks below expect to be "sim" for
    // the desktop and "trace" for the sink.
    desktop = ChooseFirst(AutoDesktops(context), DesktopRows().front());
    sink = ChooseFirst(AutoSinks(context), SinkRows().front());
  }
  // The Wayland desktops, where they are built, are passed over before the X session without
  // being tried: a Wayland session's $DISPLAY is often XWayland's.
  std::vector<std::string> desktops_passed_over;
  // The pairs are in the order in which the candidates are tried, since the comparison below is
  // ordered. RowNamed gives null for a desktop that is not built in, and its reason is then not
  // expected.
  for (const auto& [name, why] : std::vector<std::pair<const char*, const char*>>{
           {"sway", "sway: neither $SWAYSOCK nor $I3SOCK is set"},
           {"kde", "kde: $XDG_CURRENT_DESKTOP does not name KDE"},
           {"gnome", "gnome: $XDG_CURRENT_DESKTOP does not name GNOME"},
           {"wlroots", "wlroots: $WAYLAND_DISPLAY is not set"}}) {
    if (RowNamed(DesktopRows(), name) != nullptr) desktops_passed_over.emplace_back(why);
  }
  desktops_passed_over.emplace_back("x11: $DISPLAY is not set");

  EXPECT_STREQ(desktop->row->name, "sim");
  EXPECT_THAT(desktop->passed_over, ElementsAreArray(desktops_passed_over));
  EXPECT_STREQ(sink->row->name, "trace");
  // The Wayland sink, where it is built, comes after uinput and before XTest.
  std::vector<testing::Matcher<std::string>> sinks_passed_over = {
      HasSubstr("uinput: cannot open /nonexistent/uinput")};
  if (RowNamed(SinkRows(), "wayland") != nullptr) {
    sinks_passed_over.emplace_back("wayland: $WAYLAND_DISPLAY is not set");
  }
  sinks_passed_over.emplace_back("x11: $DISPLAY is not set");
  EXPECT_THAT(sink->passed_over, ElementsAreArray(sinks_passed_over));
}

// A GNOME session has $DISPLAY for XWayland too; GNOME comes before the X session, and is tried
// only on Wayland.
TEST(AutoCandidatesTest, GnomeIsTriedOnlyWhenTheSessionIsGnomeOnWayland) {
  const DesktopRow* gnome = RowNamed(DesktopRows(), "gnome");
  if (gnome == nullptr) GTEST_SKIP() << "built without the GNOME desktop";
  if (const DesktopRow* x11 = RowNamed(DesktopRows(), "x11")) {
    // This compares addresses, which stand for the order of preference only as long as both rows
    // are elements of one array.
    EXPECT_LT(gnome, x11);
  }
  struct Case {
    const char* desktops;
    const char* wayland;
    const char* why;  // what opening it says
  };
  // The first case fails on the desktop's name although Wayland is there. "ubuntu:GNOME" passes
  // that check, as the variable is a list separated by colons, and then fails on the display,
  // where an empty value counts as unset. Only the last case passes both checks and gets as far as
  // the bus.
  const Case cases[] = {{"KDE", "wayland-0", "$XDG_CURRENT_DESKTOP does not name GNOME"},
                        {"ubuntu:GNOME", nullptr, "$WAYLAND_DISPLAY is not set"},
                        {"ubuntu:GNOME", "", "$WAYLAND_DISPLAY is not set"},
                        // Tried: the session bus is asked for the extension.
                        {"GNOME", "wayland-0", "cannot reach the session bus"}};
  // A bus address that leads nowhere makes the last case fail in the same way on every machine,
  // even inside a running GNOME session.
  const ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  for (const Case& test : cases) {
    const ScopedVariable desktops("XDG_CURRENT_DESKTOP", test.desktops);
    const ScopedVariable wayland("WAYLAND_DISPLAY", test.wayland);
    // The candidates are built anew for each case, after its variables are set and while they
    // still hold, so no case sees the environment of the one before.
    const std::vector<DesktopCandidate> candidates = AutoDesktops({});
    const auto candidate =
        std::find_if(candidates.begin(), candidates.end(),
                     [gnome](const DesktopCandidate& each) { return each.row == gnome; });
    ASSERT_NE(candidate, candidates.end());
    std::string why;
    EXPECT_EQ(candidate->open(why), nullptr) << test.desktops;
    EXPECT_THAT(why, HasSubstr(test.why)) << test.desktops;
  }
}

// After uinput and before XTest: a Wayland session's $DISPLAY is often XWayland's.
TEST(AutoCandidatesTest, AWaylandSessionIsTriedBeforeTheXSession) {
  if (RowNamed(SinkRows(), "wayland") == nullptr) GTEST_SKIP() << "built without the Wayland sink";
  const ScopedVariable display("DISPLAY", nullptr);
  // An absolute path in WAYLAND_DISPLAY is used as the socket itself, without $XDG_RUNTIME_DIR in
  // front, so the error text does not depend on the machine.
  const ScopedVariable wayland("WAYLAND_DISPLAY", "/nonexistent/wayland-test");
  OpenContext context;
  context.uinput_node = "/nonexistent/uinput";
  const SinkChoice sink = ChooseFirst(AutoSinks(context), SinkRows().front());
  EXPECT_THAT(sink.passed_over,
              ElementsAre(HasSubstr("uinput: "),
                          "wayland: cannot connect to the Wayland compositor on "
                          "/nonexistent/wayland-test: No such file or directory (is "
                          "$XDG_RUNTIME_DIR the session's?)",
                          "x11: $DISPLAY is not set"));
}

TEST(ExplicitChoiceTest, AnExplicitSinkThatCannotBeHadIsTheRunsFailure) {
  SinkChoice chosen;
  std::string error;
  OpenContext context;
  context.uinput_node = "/nonexistent/uinput";
  EXPECT_FALSE(ChooseSink("uinput", context, chosen, error));
  EXPECT_THAT(error, HasSubstr("cannot open /nonexistent/uinput"));
  // The same missing node is no failure under "auto", which has the trace sink to fall back on.
  EXPECT_TRUE(ChooseSink("auto", context, chosen, error));
  // A word no row has is refused too, and said so.
  EXPECT_FALSE(ChooseSink("carrier-pigeon", context, chosen, error));
  // The whole text is compared, so nothing of the first call's error may remain in front of it.
  EXPECT_EQ(error, "there is no event sink named carrier-pigeon");
}

// The session's choices as the rows of these words.
SessionChoices ChoicesOf(const char* usb, const char* desktop, const char* deliver, bool grab) {
  // RowNamed gives null for a word without a row. The check below reports that with the three
  // words run together, but does not stop the test, so the caller still gets the null pointer.
  SessionChoices choices{RowNamed(BusRows(), usb), RowNamed(DesktopRows(), desktop),
                         RowNamed(SinkRows(), deliver), grab};
  EXPECT_TRUE(choices.usb && choices.desktop && choices.deliver) << usb << desktop << deliver;
  return choices;
}

std::string Said(Verbosity verbosity, bool desktop_auto, bool deliver_auto,
                 const SessionChoices& choices) {
  // The verbosity is shared by the whole process, so it is set back to normal before returning.
  // The capture must begin before the notes are made and is ended by GetCapturedStderr.
  notes::SetVerbosity(verbosity);
  ::testing::internal::CaptureStderr();
  // The lists of candidates passed over are the same in every call, so the output differs only by
  // verbosity, by the two flags and by the rows chosen.
  live_notes::NoteAutoChoices(desktop_auto, {"x11: $DISPLAY is not set"}, deliver_auto,
                              {"uinput: cannot open /dev/uinput: fix it so", "x11: none"}, choices);
  notes::SetVerbosity(Verbosity::kNormal);
  return ::testing::internal::GetCapturedStderr();
}

TEST(AutoNotesTest, SayOnceWhatIsMissingAndHowToFixIt) {
  const SessionChoices watched = ChoicesOf("evdev", "sim", "trace", false);
  const std::string said = Said(Verbosity::kNormal, true, true, watched);
  // At normal verbosity the desktop's reason is left out and only the first sink's is given,
  // without its name: "uinput: cannot open /dev/uinput: fix it so" appears from "cannot open" on,
  // and "x11: none" not at all.
  EXPECT_EQ(said,
            "input_server: no desktop to act on (-v says why): the workspace, minimise and "
            "browser buttons only show in the trace\n"
            "input_server: cannot open /dev/uinput: fix it so. Until the virtual pointer can be "
            "made, the mice are only watched: the desktop keeps them, and each button's action "
            "comes on top of what the desktop makes of the click\n");
  const std::string verbose = Said(Verbosity::kVerbose, true, true, watched);
  EXPECT_THAT(verbose, HasSubstr("input_server: desktop x11: $DISPLAY is not set\n"));
  EXPECT_THAT(verbose, HasSubstr("input_server: sink x11: none\n"));

  ::testing::internal::CaptureStderr();
  // Called directly because Said does not pass the last argument. With false there, the buttons
  // are said to "do nothing" instead of to "only show in the trace".
  live_notes::NoteAutoChoices(true, {}, false, {}, watched, false);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("the workspace, minimise and browser buttons do nothing"));

  // What the user chose by name needs no excuse.
  EXPECT_EQ(Said(Verbosity::kNormal, false, false, watched), "");
  // With libusb the mice are away from the kernel's driver, so a sink that only traces leaves the
  // pointer still, and the note differs from the one for watched mice. A real desktop is chosen,
  // so the desktop note must be absent.
  const SessionChoices libusb = ChoicesOf("libusb", "x11", "trace", false);
  EXPECT_THAT(Said(Verbosity::kNormal, true, true, libusb),
              HasSubstr("the mice taken from the kernel's driver do not move the pointer"));
  EXPECT_THAT(Said(Verbosity::kNormal, true, true, libusb), Not(HasSubstr("no desktop")));
}

TEST(ChoicesTest, LiveModeSaysWhereTheMiceAreReadAndWhereTheirEventsGo) {
  EXPECT_EQ(live_notes::DescribeChoices(ChoicesOf("evdev", "x11", "uinput", true)),
            "live mode: the mice of the kernel's input devices (evdev), taken from the desktop, "
            "their events delivered through the virtual pointer (uinput); the actions reach the "
            "X session");
  EXPECT_EQ(live_notes::DescribeChoices(ChoicesOf("evdev", "sim", "trace", false)),
            "live mode: the mice of the kernel's input devices (evdev), only watched: the "
            "desktop keeps them, their events only traced; the actions reach the simulated "
            "desktop");
  // The grab flag is false here as in the case before, yet the mice are described as taken: the
  // libusb row means that in itself.
  EXPECT_EQ(live_notes::DescribeChoices(ChoicesOf("libusb", "sim", "x11", false)),
            "live mode: the wheel mice on the USB bus (libusb), taken from the kernel's driver, "
            "their events delivered into the X session through XTest; the actions reach the "
            "simulated desktop");
}

}  // namespace
