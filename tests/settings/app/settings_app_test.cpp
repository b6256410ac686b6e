// The application under Xvfb, driven in process as a user would drive it: its window against a
// reference picture, choosing an action and typing its text, saving to the file or through live
// mode's service, a button lighting up as a real mouse presses it, and every control reached by
// the keyboard and named for screen readers.
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeLiveService.h"
#include "GtkSession.h"
#include "WidgetTree.h"
#include "child_process.h"
#include "host_test_support.h"
#include "mouse_drawing.h"
#include "settings_location.h"
#include "settings_window.h"

namespace fs = std::filesystem;

namespace settings_testing {
namespace {

using host_testing::ReadFile;
using host_testing::WriteFile;
using ::testing::HasSubstr;

// Relative on purpose: joining an absolute path to a folder would replace the folder.
const fs::path kInBoot = "boot/home/config/settings/intelliMouse";

// Holds one window per test and the steps a user takes in it. Open comes first, since the other
// helpers look widgets up in `window_`. Helpers that change something settle the main loop before
// they return, so a test can look at the result straight away.
class SettingsAppTest : public ::testing::Test {
 protected:
  // Closes the window while the main loop can still run, so work left by its closing does not
  // spill into the next test.
  void TearDown() override {
    window_.reset();
    Settle();
  }

  // A settings file in a boot directory of the test's own.
  fs::path Settings(const std::string& text) {
    // The test's name is part of the path, so tests do not see each other's files.
    const fs::path file = GtkSession::scratch() /
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() / kInBoot;
    fs::create_directories(file.parent_path());
    WriteFile(file, text);
    return file;
  }

  // Waits until the window is mapped and has a width, because Shown and Draw mean nothing before
  // that. The reference holds until the next Open or TearDown.
  settings_app::SettingsWindow& Open(const fs::path& file, bool follow_live = false) {
    window_ = std::make_unique<settings_app::SettingsWindow>(file, follow_live);
    window_->present();
    EXPECT_TRUE(RunUntil([&] { return window_->get_mapped() && window_->get_width() > 0; }));
    Settle();
    return *window_;
  }

  // Throws because it has no reference to return otherwise; googletest reports that as a failure
  // of the test. A widget of another type than T ends here too, as Named casts dynamically.
  template <typename T>
  T& Widget(const std::string& name) {
    T* widget = Named<T>(*window_, name);
    if (widget == nullptr) throw std::runtime_error("the window has no widget " + name);
    return *widget;
  }

  // Picks an action from a button's list, by its words, as a click in the open list does.
  void Choose(int button, const std::string& label) {
    // Goes through the list's own strings, so the test depends on an action's words and not on its
    // position.
    auto& list = Widget<Gtk::DropDown>("action-" + std::to_string(button));
    auto strings = std::dynamic_pointer_cast<Gtk::StringList>(list.get_model());
    for (guint position = 0; position < strings->get_n_items(); ++position) {
      if (std::string(strings->get_string(position)) == label) {
        list.set_selected(position);
        Settle();
        return;
      }
    }
    ADD_FAILURE() << "no action \"" << label << "\" in the list";
  }

  // Activates a button as Enter or Space does: GTK shows it pressed for a moment, then clicks.
  void Click(const std::string& name) {
    auto& button = Widget<Gtk::Button>(name);
    ASSERT_TRUE(button.get_sensitive()) << name << " cannot be clicked";
    bool clicked = false;
    // The click comes some time after activate() returns, so the test waits for the signal itself.
    // The handler refers to a local variable and is disconnected before that goes.
    sigc::connection watch = button.signal_clicked().connect([&] { clicked = true; });
    button.activate();
    EXPECT_TRUE(RunUntil([&] { return clicked; })) << name << " did not click";
    watch.disconnect();
    Settle();
  }

  // Mapped is stricter than visible: a widget inside a hidden parent is not mapped. A hidden
  // widget must still be in the tree, as Widget throws for a name it cannot find.
  bool Shown(const std::string& name) {
    Gtk::Widget& widget = Widget<Gtk::Widget>(name);
    return widget.get_mapped();
  }

  std::unique_ptr<settings_app::SettingsWindow> window_;
};

TEST_F(SettingsAppTest, TheWindowLooksAsItShould) {
  // A path of the same length on every run: the window shows it.
  const fs::path folder = GtkSession::scratch() / "shot";
  // The file is opened by its relative path from this folder, so the changing name of the scratch
  // folder never shows in the picture.
  fs::create_directories(folder / kInBoot.parent_path());
  WriteFile(folder / kInBoot, "0\n1\n13\nKind regards\n22\n21\n");
  ASSERT_EQ(::chdir(folder.c_str()), 0);
  Open(kInBoot);

  const Picture actual = Draw(*window_);
  const fs::path reference = fs::path(SETTINGS_REFERENCE_DIR) / "window.png";
  // The reference is written before it is loaded, so a run that updates it compares the picture
  // with itself.
  if (std::getenv("SCROLLWICK_UPDATE_REFERENCE") != nullptr) SavePicture(actual, reference);
  const Picture expected = LoadPicture(reference);
  ASSERT_GT(expected.width, 0) << "no reference picture " << reference;
  // Allows for small differences in drawing: a channel may be off by 48, and one pixel in a
  // hundred may be off by more. A reference of 800 by 600 would allow 4800 such pixels. A window
  // of another size counts as differing everywhere and fails.
  const size_t differing = DifferingPixels(actual, expected, 48);
  const size_t allowed = static_cast<size_t>(expected.width) * expected.height / 100;
  if (differing > allowed) SavePicture(actual, fs::path(SETTINGS_OUTPUT_DIR) / "window.png");
  EXPECT_LE(differing, allowed) << "the window differs from " << reference << "; it is in "
                                << SETTINGS_OUTPUT_DIR << "/window.png (to take it as the new "
                                << "reference, run the test with SCROLLWICK_UPDATE_REFERENCE=1)";
}

// Follows one edit from start to end: Save stays off without a change, stays off while the chosen
// action lacks its text, comes on once the text is there, and goes off again after saving.
TEST_F(SettingsAppTest, ChoosingTypeTextTypingAndSavingWritesThatEntryAlone) {
  const fs::path file = Settings("0\n1\n2\n22\n21\n");
  Open(file);
  EXPECT_FALSE(Shown("text-2"));
  EXPECT_FALSE(Widget<Gtk::Button>("save").get_sensitive());

  Choose(2, "Type the text");
  EXPECT_TRUE(Shown("text-2"));
  EXPECT_FALSE(Shown("choose-2"));
  EXPECT_FALSE(Shown("text-1"));
  // Without a text the add-on would take the next line as one: nothing is saved yet.
  EXPECT_TRUE(Shown("problem-2"));
  EXPECT_FALSE(Widget<Gtk::Button>("save").get_sensitive());

  Widget<Gtk::Entry>("text-2").set_text("Kind regards");
  Settle();
  EXPECT_FALSE(Shown("problem-2"));
  Click("save");

  // Only the third line, button 2's, has changed; the text now stands on the same line as its
  // code.
  EXPECT_EQ(ReadFile(file), "0\n1\n13 Kind regards\n22\n21\n");
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // The mask drops the file type from the mode and keeps the permission bits, which must let the
  // owner alone read and write.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_THAT(Widget<Gtk::Label>("status").get_text(), HasSubstr("Saved to"));
  EXPECT_FALSE(Widget<Gtk::Button>("save").get_sensitive());
}

// Sets two kinds of message apart: a problem keeps Save off, while a warning is shown and the file
// can still be saved.
TEST_F(SettingsAppTest, ALaunchGetsAFileChooserAndATextTheAddonCannotReadIsNotSaved) {
  const fs::path file = Settings("0\n1\n2\n22\n21\n");
  Open(file);
  Choose(4, "Launch the file named by the text");
  EXPECT_TRUE(Shown("text-4"));
  EXPECT_TRUE(Shown("choose-4"));

  // The leading space is the fault under test; the rest is a path like any other.
  Widget<Gtk::Entry>("text-4").set_text(" /boot/home/apps/Editor");
  Settle();
  EXPECT_THAT(Widget<Gtk::Label>("problem-4").get_text(), HasSubstr("cannot begin with a space"));
  EXPECT_FALSE(Widget<Gtk::Button>("save").get_sensitive());

  Widget<Gtk::Entry>("text-4").set_text("/usr/bin/xterm");
  Settle();
  // The checker's warning, beside the button it is about.
  EXPECT_THAT(Widget<Gtk::Label>("warnings-4").get_text(), HasSubstr("not under /boot/"));
  EXPECT_FALSE(Shown("warnings-3"));
  Click("save");
  EXPECT_EQ(ReadFile(file), "0\n1\n2\n22\n9 /usr/bin/xterm\n");
}

// The file changes while the window has an unsaved edit. Revert must drop the edit and also read
// the file again, since going back to what was read at the start would give button 3 the code 22
// and not 4.
TEST_F(SettingsAppTest, RevertGoesBackToTheFileAsItIsNow) {
  const fs::path file = Settings("0\n1\n13\nKind regards\n22\n21\n");
  Open(file);
  // The text stands on a line of its own after the 13, which is what the warning is about.
  // Choosing an action without a text takes the warning away.
  EXPECT_THAT(Widget<Gtk::Label>("warnings-2").get_text(), HasSubstr("taken from line 4"));
  Choose(2, "Paste");
  EXPECT_FALSE(Shown("warnings-2"));
  WriteFile(file, "0\n1\n2\n4\n5\n");
  Click("revert");
  EXPECT_EQ(window_->document().button(3).wanted.code, 4);
  // Button 0 has code 0, so its position marks where the actions start, and button 3's is counted
  // from there.
  EXPECT_EQ(Widget<Gtk::DropDown>("action-3").get_selected(),
            Widget<Gtk::DropDown>("action-0").get_selected() + 3);  // cut: the fourth action
  EXPECT_FALSE(window_->document().HasChanges());
  EXPECT_FALSE(Widget<Gtk::Button>("save").get_sensitive());
  EXPECT_EQ(ReadFile(file), "0\n1\n2\n4\n5\n");
}

// The colour of a button of the drawing, near its top, where no number or mark is drawn.
std::array<int, 3> ColourOf(Gtk::Window& window, Gtk::Widget& part) {
  double x = 0, y = 0;
  // The picture is of the whole window, so the point, halfway across the part and 6 pixels down,
  // is turned into window coordinates first.
  EXPECT_TRUE(part.translate_coordinates(window, part.get_width() / 2.0, 6, x, y));
  const Picture picture = Draw(window);
  const uint8_t* pixel = picture.at(static_cast<int>(x), static_cast<int>(y));
  return {pixel[0], pixel[1], pixel[2]};
}

// Uses ranges, so shading does not matter: (240, 170, 40) passes, a grey of (200, 200, 200) fails
// on red, and a yellow of (255, 230, 0) fails on green.
bool Amber(const std::array<int, 3>& colour) {
  return colour[0] > 220 && colour[1] > 150 && colour[1] < 200 && colour[2] < 80;
}

TEST_F(SettingsAppTest, AButtonPressedOnARealMouseLightsUp) {
  const fs::path file = Settings("0\n1\n2\n22\n21\n");
  FakeLiveService service(GtkSession::bus_address(), file);
  Open(file);
  // A signal sent before the window has found the service would be lost, so the test waits for the
  // window to say that it has.
  ASSERT_TRUE(RunUntil([&] {
    return Widget<Gtk::Label>("file").get_text().find("Live mode is running and reads this file") !=
           Glib::ustring::npos;
  })) << Widget<Gtk::Label>("file").get_text();
  auto& drawing = Widget<settings_app::MouseDrawing>("drawing");
  auto& part = Widget<Gtk::Widget>("part-3");
  // The colour before the press; without it, a button that is always amber would pass.
  EXPECT_FALSE(Amber(ColourOf(*window_, part)));

  service.EmitButton("input/event5", 3, true, 22, "browser back");
  ASSERT_TRUE(RunUntil([&] { return drawing.pressed(3); }));
  EXPECT_TRUE(Amber(ColourOf(*window_, part)));
  EXPECT_FALSE(Amber(ColourOf(*window_, Widget<Gtk::Widget>("part-4"))));
  EXPECT_EQ(Widget<Gtk::Label>("status").get_text(),
            "Button 3, rear side pressed on input/event5: browser back");

  // Held on two mice, it is lit until both let go.
  service.EmitButton("input/event7", 3, true, 22, "browser back");
  service.EmitButton("input/event5", 3, false, 22, "browser back");
  // This press marks a point in time. D-Bus delivers one sender's signals in order, so once button
  // 1 is lit, the release on event5 has been handled too, and button 3 being lit means that event7
  // still holds it.
  service.EmitButton("input/event9", 1, true, 1, "secondary mouse button");
  ASSERT_TRUE(RunUntil([&] { return drawing.pressed(1); }));
  EXPECT_TRUE(drawing.pressed(3));
  service.EmitButton("input/event7", 3, false, 22, "browser back");
  ASSERT_TRUE(RunUntil([&] { return !drawing.pressed(3); }));
  EXPECT_FALSE(Amber(ColourOf(*window_, part)));
}

// Uses two files with different contents to show which one is read, edited and saved. The other
// one must come out untouched.
TEST_F(SettingsAppTest, SavingWhileLiveModeRunsHandsTheFileToIt) {
  const fs::path live_file = *settings_model::LiveSettingsFile();
  fs::create_directories(live_file.parent_path());
  WriteFile(live_file, "0\n1\n2\n22\n21\n");
  // Opened on another file, the window follows live mode to the file it reads.
  const fs::path other = Settings("43\n43\n43\n43\n43\n");
  FakeLiveService service(GtkSession::bus_address(), live_file);
  Open(other, /*follow_live=*/true);
  ASSERT_TRUE(RunUntil([&] { return window_->path() == live_file; }));
  // Code 22 can only come from live mode's file, as the other has 43 on each line.
  EXPECT_EQ(window_->document().button(3).read.code, 22);

  Choose(2, "Type the text");
  Widget<Gtk::Entry>("text-2").set_text("Kind regards");
  Click("save");
  // The fake answers Apply from this same main loop, so the status changes only while the loop
  // runs.
  ASSERT_TRUE(RunUntil([&] {
    return Widget<Gtk::Label>("status").get_text() == "Saved; live mode has read the new settings.";
  })) << Widget<Gtk::Label>("status").get_text();
  // One call with the complete text of the file, not just the changed line. The fake writes what
  // it is handed, so the next check reads back its work.
  EXPECT_THAT(service.applied(), ::testing::ElementsAre("0\n1\n13 Kind regards\n22\n21\n"));
  EXPECT_EQ(ReadFile(live_file), "0\n1\n13 Kind regards\n22\n21\n");
  EXPECT_EQ(ReadFile(other), "43\n43\n43\n43\n43\n");
}

// The named control that holds the keyboard focus, or the one the focused part belongs to.
std::string FocusedControl(Gtk::Window& window) {
  static const std::vector<std::string> prefixes = {"part-",   "action-", "text-",
                                                    "choose-", "save",    "revert"};
  // Climbs from the focused widget because GTK often puts the focus on an inner part: in an entry
  // it is the text inside that has it. Gives an empty string when nothing is focused or no parent
  // has a known name.
  for (Gtk::Widget* widget = window.get_focus(); widget != nullptr; widget = widget->get_parent()) {
    const std::string name = widget->get_name();
    for (const std::string& prefix : prefixes) {
      if (name.starts_with(prefix)) return name;
    }
  }
  return {};
}

TEST_F(SettingsAppTest, EveryControlIsReachedWithTabAndNamedForScreenReaders) {
  const fs::path file = Settings("0\n1\n13\nKind regards\n22\n21\n");
  Open(file);
  // Brings up button 4's text field and file chooser, which are hidden otherwise and could not
  // take the focus.
  Choose(4, "Launch the file named by the text");
  Widget<Gtk::Entry>("text-4").set_text("/boot/home/apps/Editor");
  Settle();

  std::set<std::string> reached;
  // Far more steps than there are controls, so the focus can go all the way round wherever it
  // starts. The set ignores repeats.
  for (int step = 0; step < 60; ++step) {
    window_->child_focus(Gtk::DirectionType::TAB_FORWARD);
    reached.insert(FocusedControl(*window_));
  }
  for (const std::string control :
       {"part-0", "part-1", "part-2", "part-3", "part-4", "action-0", "action-1", "action-2",
        "action-3", "action-4", "text-2", "text-4", "choose-4", "save", "revert"}) {
    EXPECT_TRUE(reached.count(control)) << control << " is not reached with Tab";
  }
  EXPECT_FALSE(reached.count("text-0")) << "a hidden text field takes the focus";

  const char* names[] = {"Button 0, left", "Button 1, right", "Button 2, wheel",
                         "Button 3, rear side", "Button 4, front side"};
  for (int index = 0; index < 5; ++index) {
    auto* part = GTK_ACCESSIBLE(Widget<Gtk::Widget>("part-" + std::to_string(index)).gobj());
    // Returns null when the property has the expected value, and otherwise the actual value as a
    // string the caller must free. It works because GtkSession sets GTK_A11Y to "test" before GTK
    // starts.
    char* label =
        gtk_test_accessible_check_property(part, GTK_ACCESSIBLE_PROPERTY_LABEL, names[index]);
    EXPECT_EQ(label, nullptr) << "the drawing's button " << index << " is called " << label;
    g_free(label);
  }
  // The one warning comes from the text standing on its own line in the file, so the description
  // carries both the action and its state.
  char* description = gtk_test_accessible_check_property(
      GTK_ACCESSIBLE(Widget<Gtk::Widget>("part-2").gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
      "Type the text; 1 warning");
  EXPECT_EQ(description, nullptr) << "the drawing's button 2 is described as " << description;
  g_free(description);

  // Alt+3 goes to button 3's action list: its row's name carries the mnemonic.
  Gtk::Widget& row = Widget<Gtk::Widget>("row-3");
  Gtk::Label* name = nullptr;
  // The label has no name to look it up by, so it is found among the row's children by its
  // mnemonic key.
  for (Gtk::Widget* child = row.get_first_child()->get_first_child(); child != nullptr;
       child = child->get_next_sibling()) {
    auto* label = dynamic_cast<Gtk::Label*>(child);
    if (label != nullptr && label->get_mnemonic_keyval() == GDK_KEY_3) name = label;
  }
  ASSERT_NE(name, nullptr) << "no mnemonic 3 in button 3's row";
  EXPECT_EQ(name->get_mnemonic_widget(), &Widget<Gtk::Widget>("action-3"));
  // Activates the mnemonic directly, with no key event sent. The focus may land on a part inside
  // the list, which FocusedControl traces back to "action-3".
  name->mnemonic_activate(false);
  EXPECT_TRUE(RunUntil([&] { return FocusedControl(*window_) == "action-3"; }))
      << "the focus is on " << FocusedControl(*window_);
}

// Runs the built program as a child process: help ends with status 0, and a command line it cannot
// work with ends with 2 and a message on standard error.
TEST(SettingsAppCommandTest, SaysHowToUseItAndRefusesWhatItDoesNotKnow) {
  const auto help = host_testing::RunChild({SETTINGS_APP_PATH, "--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_THAT(help.out, HasSubstr("--file FILE"));
  const auto unknown = host_testing::RunChild({SETTINGS_APP_PATH, "--frobnicate"});
  EXPECT_EQ(unknown.exit_status, 2);
  EXPECT_THAT(unknown.err, HasSubstr("unknown argument \"--frobnicate\"; see --help"));
  // The variables are removed by env for the child alone, so this process keeps its own. With
  // neither of them there is no place to look for the file, and the program asks for one.
  const auto nowhere = host_testing::RunChild(
      {"/usr/bin/env", "-u", "HOME", "-u", "XDG_DATA_HOME", SETTINGS_APP_PATH});
  EXPECT_EQ(nowhere.exit_status, 2);
  EXPECT_THAT(nowhere.err, HasSubstr("name the file with --file FILE"));
}

}  // namespace
}  // namespace settings_testing

// Replaces googletest's own main because the session must be registered before the tests run.
// Googletest takes ownership of the environment and deletes it, so it is created with new and not
// freed here.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new settings_testing::GtkSession);
  return RUN_ALL_TESTS();
}
