/*
 * Ties the rows, the drawing and the live service to one settings document. An edit in a row goes
 * into the document, and Refresh then derives the rows, the drawing, the messages and the state of
 * Save and Revert from it again. Save hands the text to the running service if that reads this
 * very file, and otherwise writes it directly; both ways end in Saved, which makes the saved text
 * the new starting point. The service's coming and going can move the window to another file, but
 * not while there are unsaved changes.
 */
#include "settings_window.h"

#include <fmt/format.h>

#include "action_catalog.h"
#include "settings_file_io.h"
#include "settings_location.h"
#include "wording.h"

namespace fs = std::filesystem;

namespace settings_app {
namespace {

// The zero minimum sizes and padding let a button be as small as its painted part, down to 20
// pixels wide; the theme would otherwise enlarge it beyond the drawing.
constexpr const char* kStyle = R"(
button.mouse-part { background: none; border: none; box-shadow: none; min-width: 0;
                    min-height: 0; padding: 0; }
button.mouse-part:hover { background: alpha(currentColor, 0.07); }
.button-row { padding: 4px 8px; border-radius: 6px; }
.button-row.selected-row { background: alpha(#3584e4, 0.12); }
label.warning { color: #8a5d00; }
label.error { color: #c01c28; }
)";

// The provider belongs to the display, not to a window, so it is added once per process. It needs
// a default display, hence the call from the window's constructor.
void LoadStyle() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(kStyle);
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), provider,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The file system decides first, which also sees through links. If that finds no match, as when a
// file does not exist yet, the spelled-out paths are compared: "/a/b/../c" and "/a/c" count as the
// same.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code failure;
  if (fs::equivalent(a, b, failure)) return true;
  return fs::absolute(a, failure).lexically_normal() == fs::absolute(b, failure).lexically_normal();
}

// What D-Bus can carry as a string: valid UTF-8 without a NUL.
bool FitsAString(const std::string& text) {
  return text.find('\0') == std::string::npos &&
         g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace

SettingsWindow::SettingsWindow(fs::path file, bool follow_live)
    : path_(std::move(file)), follow_live_(follow_live) {
  LoadStyle();
  set_title("Mouse buttons");
  set_icon_name("scrollwick-settings");
  set_default_size(780, -1);

  top_.set_margin(12);
  drawing_.set_valign(Gtk::Align::START);
  top_.append(drawing_);
  rows_box_.set_hexpand(true);
  for (int index = 0; index < kButtonCount; ++index) {
    rows_[index] = std::make_unique<ButtonRow>(index);
    rows_box_.append(*rows_[index]);
    rows_[index]->signal_changed().connect([this, index](settings_model::ButtonValue value) {
      // The document changes first, since Refresh reads the rows' new contents from it. The status
      // is cleared because a "Saved" would no longer hold.
      document_.Set(index, std::move(value));
      status_.set_text("");
      Refresh();
    });
    rows_[index]->signal_entered().connect([this, index] { Select(index); });
  }
  top_.append(rows_box_);
  layout_.append(top_);

  for (Gtk::Label* label : {&file_label_, &file_messages_}) {
    label->set_xalign(0);
    label->set_wrap(true);
    label->set_margin_start(12);
    label->set_margin_end(12);
  }
  file_label_.set_name("file");
  file_messages_.set_name("file-messages");
  file_messages_.add_css_class("warning");
  layout_.append(file_label_);
  layout_.append(file_messages_);

  status_.set_name("status");
  status_.set_xalign(0);
  status_.set_hexpand(true);
  status_.set_ellipsize(Pango::EllipsizeMode::END);
  revert_.set_name("revert");
  save_.set_name("save");
  save_.add_css_class("suggested-action");
  bottom_.set_margin(12);
  bottom_.append(status_);
  bottom_.append(revert_);
  bottom_.append(save_);
  layout_.append(bottom_);
  set_child(layout_);

  drawing_.signal_chosen().connect([this](int index) {
    Select(index);
    rows_[index]->FocusAction();
  });
  save_.signal_clicked().connect([this] { Save(); });
  revert_.signal_clicked().connect([this] { Revert(); });
  auto shortcuts = Gtk::ShortcutController::create();
  shortcuts->add_shortcut(Gtk::Shortcut::create(
      Gtk::ShortcutTrigger::parse_string("<Control>s"),
      Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
        // The shortcut follows the button, whose sensitivity Refresh keeps; the key counts as
        // handled even when there is nothing to save.
        if (save_.get_sensitive()) Save();
        return true;
      })));
  add_controller(shortcuts);

  live_.signal_presence().connect([this] { LiveCameOrWent(); });
  live_.signal_button().connect([this](const ButtonPress& press) { ButtonChanged(press); });

  // Comes after the rows exist and the signals are connected, because Load fills every row. The
  // service's answer arrives later on the main loop, so the window first opens with live mode
  // absent.
  Load(path_);
  Select(0);
}

// A file that is not there gives an empty start without an error. One that cannot be read also
// shows the missing document, but leaves load_error_ set, which turns Save off so that the unread
// file is not replaced, and leaves Revert on to try again.
void SettingsWindow::Load(const fs::path& path) {
  path_ = path;
  settings_model::OpenedFile opened;
  load_error_.clear();
  if (!settings_model::ReadSettingsFile(path_, opened, load_error_)) {
    document_ = settings_model::SettingsDocument::Missing();
  } else {
    document_ = opened.exists ? settings_model::SettingsDocument::FromText(opened.text)
                              : settings_model::SettingsDocument::Missing();
  }
  link_target_ = opened.link_target;
  const std::optional<fs::path> boot = settings_model::BootDirectoryOf(path_);
  for (auto& row : rows_) {
    row->Clear();
    row->SetBootDirectory(boot);
  }
  Refresh();
}

// Has to run after any change to the document, the load error, the link target, saving_ or the
// service's presence, as nothing else updates what depends on them.
void SettingsWindow::Refresh() {
  for (int index = 0; index < kButtonCount; ++index) {
    const std::vector<settings_check::Warning> warnings = document_.WarningsFor(index);
    rows_[index]->Show(document_.button(index), warnings);
    drawing_.Describe(index, settings_model::ActionLabel(document_.button(index).wanted.code),
                      warnings.size());
  }

  std::string where = fmt::format("Settings file: {}", path_.string());
  if (link_target_) {
    where +=
        fmt::format(" (a link to {}: saving puts a file in its place)", link_target_->string());
  }
  file_label_.set_text(where + "\n" + WhereItGoes());

  std::vector<std::string> lines;
  if (!load_error_.empty()) lines.push_back(settings_model::Capitalised(load_error_) + ".");
  for (const std::string& note : document_.FileNotes()) lines.push_back(note);
  for (const auto& warning : document_.FileWarnings()) {
    lines.push_back(settings_model::WarningText(warning));
  }
  const std::string text = settings_model::Joined(lines, "\n");
  file_messages_.set_text(text);
  file_messages_.set_visible(!text.empty());

  // Both buttons are off while the service is still answering. Revert is also offered after a
  // failed read, when there are no changes but reading again may help.
  save_.set_sensitive(document_.CanSave() && load_error_.empty() && !saving_);
  revert_.set_sensitive((document_.HasChanges() || !load_error_.empty()) && !saving_);
}

std::string SettingsWindow::WhereItGoes() const {
  if (SavesThroughLive()) {
    return "Live mode is running and reads this file: saving hands the file to it, and the "
           "buttons change at once.";
  }
  if (live_.present() && live_.settings_path()) {
    return fmt::format("Live mode is running but reads {}: saving writes this file only.",
                       live_.settings_path()->string());
  }
  return "Live mode is not running: the add-on reads the file when it starts.";
}

// Worked out afresh at each call, since the service can come, go or name another file between two
// of them.
bool SettingsWindow::SavesThroughLive() const {
  const std::optional<fs::path> live_path = live_.settings_path();
  return live_.present() && live_path && SameFile(*live_path, path_);
}

void SettingsWindow::Select(int index) {
  drawing_.SetSelected(index);
  for (int row = 0; row < kButtonCount; ++row) rows_[row]->SetSelected(row == index);
}

void SettingsWindow::Save() {
  if (!document_.CanSave() || saving_) return;
  const std::string text = document_.text();
  if (SavesThroughLive() && FitsAString(text)) {
    // Set and shown before the call: Apply may report a failure before it returns, and setting
    // saving_ afterwards would leave the window stuck in saving.
    saving_ = true;
    status_.set_text("Saving…");
    Refresh();
    // The callback can use `this` because live_ is a member and drops the callback once it is
    // destroyed.
    live_.Apply(text, [this, text](const std::string& error) {
      saving_ = false;
      if (!error.empty()) {
        // The document is left as it was, so the edits remain and can be saved again.
        status_.set_text(fmt::format("Not saved: live mode said: {}", error));
        Refresh();
        return;
      }
      Saved(text, "Saved; live mode has read the new settings.");
    });
    return;
  }
  std::string error;
  // What the file held when it was opened, or nothing if it was missing; the writer gets this
  // along with the new text.
  const std::optional<std::string> expected =
      document_.missing() ? std::nullopt : std::optional<std::string>(document_.original());
  if (!settings_model::WriteSettingsFile(path_, text, expected, error)) {
    status_.set_text(fmt::format("Not saved: {}", error));
    return;
  }
  // A file D-Bus cannot carry (bytes that are not UTF-8) is written here, then read by live mode.
  if (SavesThroughLive()) live_.Reload();
  Saved(text, SavesThroughLive() ? "Saved; live mode reads the new settings."
                                 : fmt::format("Saved to {}.", path_.string()));
}

void SettingsWindow::Saved(const std::string& text, const std::string& status) {
  // The saved file is the one opened now: its bytes are what the next changes keep.
  document_ = settings_model::SettingsDocument::FromText(text);
  // A save through a link puts a plain file in its place, so the note about the link must go.
  link_target_.reset();
  load_error_.clear();
  status_.set_text(status);
  Refresh();
}

void SettingsWindow::Revert() {
  // Reads the disk again rather than undoing edits, so changes made by other programs show up too.
  Load(path_);
  status_.set_text("The file as it is now.");
}

void SettingsWindow::LiveCameOrWent() {
  if (!live_.present()) {
    for (int index = 0; index < kButtonCount; ++index) {
      // Once the service has gone no release will be reported, and a button held at that moment
      // would stay lit.
      held_[index].clear();
      drawing_.SetPressed(index, false);
    }
  }
  const std::optional<fs::path> live_path = live_.settings_path();
  // Only a window on live mode's own file follows the service, and only without unsaved changes,
  // because Load discards them. Otherwise the new presence just alters the wording and the way of
  // saving.
  if (follow_live_ && live_path && !SameFile(*live_path, path_) && !document_.HasChanges()) {
    Load(*live_path);
    return;
  }
  Refresh();
}

void SettingsWindow::ButtonChanged(const ButtonPress& press) {
  // The index needs no check here: LiveService passes on only buttons 0 to 4.
  std::set<std::string>& mice = held_[press.button];
  if (press.pressed) {
    mice.insert(press.mouse);
  } else {
    mice.erase(press.mouse);
  }
  // Lit as long as one mouse holds it: if A and B press button 3 and A lets go, B is still in the
  // set; when B lets go it is empty and the light goes out.
  drawing_.SetPressed(press.button, !mice.empty());
  if (press.pressed) {
    status_.set_text(
        fmt::format("{} pressed on {}: {}", ButtonName(press.button), press.mouse, press.action));
  }
}

}  // namespace settings_app
