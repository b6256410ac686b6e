/*
 * Builds one button's row and keeps it in step with the document. Data goes in through Show, which
 * sets the action list, text field, messages and accessible description from a ButtonState. User
 * edits go out through Changed, which emits the code and text as one ButtonValue. The showing_
 * flag separates the two directions, so that filling in the text field is not reported as an edit.
 */
#include "button_row.h"

#include <fmt/format.h>

#include "action_catalog.h"
#include "settings_location.h"
#include "wording.h"

namespace settings_app {
namespace {

// Indexed by button number without a check, so a row's index must be 0 to 4: ButtonName(2) gives
// "Button 2, wheel".
constexpr const char* kPlaces[] = {"left", "right", "wheel", "rear side", "front side"};

// Sets the description that assistive technology such as a screen reader speaks for the widget.
void SetDescription(Gtk::Widget& widget, const std::string& description) {
  Glib::Value<Glib::ustring> value;
  value.init(Glib::Value<Glib::ustring>::value_type());
  value.set(description);
  widget.update_property(Gtk::Accessible::Property::DESCRIPTION, value);
}

// Lines of a message label; the label is hidden when there are none.
void ShowLines(Gtk::Label& label, const std::vector<std::string>& lines) {
  const std::string text = settings_model::Joined(lines, "\n");
  label.set_text(text);
  label.set_visible(!text.empty());
}

// Returns the label it was given so that it can be styled and appended in one expression. It
// starts hidden; ShowLines reveals it once there is text.
Gtk::Label& MessageLabel(Gtk::Label& label, const char* style) {
  label.set_xalign(0);
  label.set_wrap(true);
  label.set_max_width_chars(60);
  label.set_selectable(false);
  label.add_css_class(style);
  label.set_visible(false);
  return label;
}

}  // namespace

std::string ButtonName(int index) {
  return fmt::format("Button {}, {}", index, kPlaces[index]);
}

ButtonRow::ButtonRow(int index)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 4),
      index_(index),
      name_(fmt::format("Button _{}, {}", index, kPlaces[index]), true),
      choose_("C_hoose…", true) {
  set_name(fmt::format("row-{}", index));
  add_css_class("button-row");
  grid_.set_column_spacing(12);
  grid_.set_row_spacing(4);
  name_.set_xalign(0);
  name_.set_width_chars(18);
  name_.add_css_class("heading");
  // The underscore in the name marks the digit after it as the mnemonic, so Alt+2 on the row of
  // button 2 moves the focus to its action list.
  name_.set_mnemonic_widget(actions_);
  actions_.set_name(fmt::format("action-{}", index));
  actions_.set_hexpand(true);
  text_label_.set_xalign(0);
  text_label_.set_mnemonic_widget(text_);
  text_.set_name(fmt::format("text-{}", index));
  text_.set_hexpand(true);
  choose_.set_name(fmt::format("choose-{}", index));
  text_box_.append(text_);
  text_box_.append(choose_);
  grid_.attach(name_, 0, 0);
  grid_.attach(actions_, 1, 0);
  grid_.attach(text_label_, 0, 1);
  grid_.attach(text_box_, 1, 1);
  append(grid_);
  append(MessageLabel(problem_, "error"));
  append(MessageLabel(notes_, "dim-label"));
  append(MessageLabel(warnings_, "warning"));
  problem_.set_name(fmt::format("problem-{}", index));
  notes_.set_name(fmt::format("notes-{}", index));
  warnings_.set_name(fmt::format("warnings-{}", index));

  actions_.signal_chosen().connect([this](int32) { Changed(); });
  // The action list holds back its own signal while ShowCode runs, but the entry signals every
  // change of its text, so the check is made here.
  text_.signal_changed().connect([this] {
    if (!showing_) Changed();
  });
  choose_.signal_clicked().connect([this] { ChooseFile(); });
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_enter().connect([this] { entered_.emit(); });
  add_controller(focus);
}

// Needed because Show leaves the entry alone for an action without a text; the old file's text
// would otherwise reappear when the user picks an action that takes one.
void ButtonRow::Clear() {
  showing_ = true;
  text_.set_text("");
  showing_ = false;
}

void ButtonRow::Show(const settings_model::ButtonState& state,
                     const std::vector<settings_check::Warning>& warnings) {
  // Both widgets are written only where they differ from the document. Setting an entry's text
  // again would move the cursor, which matters if Show runs while the user is typing.
  showing_ = true;
  const settings_model::ButtonValue& value = state.wanted;
  if (actions_.code() != value.code) actions_.ShowCode(value.code);
  ShowTextField(value.code);
  // An entry holds UTF-8 only; bytes of another encoding show as replacement characters, and are
  // only written if the user edits the text.
  const Glib::ustring text = Glib::ustring(value.text).make_valid();
  // compare(), not !=: with C++20's reversed comparisons, clang finds ustring's != ambiguous.
  if (text_.get_text().compare(text) != 0 && TakesArgument(value.code)) text_.set_text(text);
  showing_ = false;

  ShowLines(problem_, state.problem.empty()
                          ? std::vector<std::string>{}
                          : std::vector<std::string>{"Not saved: " + state.problem + "."});
  std::vector<std::string> notes;
  for (const std::string& note : state.notes) notes.push_back("Saving changes more: " + note + ".");
  ShowLines(notes_, notes);
  std::vector<std::string> lines;
  for (const auto& warning : warnings) {
    lines.push_back(settings_model::WarningText(warning));
  }
  ShowLines(warnings_, lines);

  // The colored labels below the list are not tied to it for a screen reader, so the action, the
  // problem and the warnings are repeated in the list's description. The notes are left out.
  std::vector<std::string> said = {settings_model::ActionLabel(value.code)};
  if (!state.problem.empty()) said.push_back(problem_.get_text());
  for (const std::string& line : lines) said.push_back(line);
  SetDescription(actions_, settings_model::Joined(said, ". "));
}

// Only shows or hides the field and leaves its contents alone, so a text survives a switch to an
// action without one and back.
void ButtonRow::ShowTextField(int32 code) {
  const settings_model::TextKind kind = settings_model::TextKindOf(code);
  const bool takes_text = kind != settings_model::TextKind::kNone;
  text_label_.set_text_with_mnemonic(fmt::format("_{}", settings_model::TextFieldLabel(kind)));
  text_label_.set_visible(takes_text);
  text_box_.set_visible(takes_text);
  choose_.set_visible(kind == settings_model::TextKind::kFile);
}

void ButtonRow::SetSelected(bool selected) {
  if (selected) {
    add_css_class("selected-row");
  } else {
    remove_css_class("selected-row");
  }
}

// Adjusts the field first, then reports. For an action that takes no text, an empty string is
// emitted even though the hidden entry may still hold one.
void ButtonRow::Changed() {
  const int32 code = actions_.code();
  ShowTextField(code);
  changed_.emit({code, TakesArgument(code) ? std::string(text_.get_text()) : std::string()});
}

void ButtonRow::ChooseFile() {
  Gtk::Window* window = dynamic_cast<Gtk::Window*>(get_root());
  if (window == nullptr) return;
  // Kept in a member because a native chooser is not a widget owned by the window: it would vanish
  // with the last reference. The response handler releases it.
  chooser_ =
      Gtk::FileChooserNative::create(fmt::format("File for {} to launch", ButtonName(index_)),
                                     *window, Gtk::FileChooser::Action::OPEN, "_Choose", "_Cancel");
  const std::filesystem::path current =
      settings_model::LaunchFileOf(std::string(text_.get_text()), boot_);
  // The error_code overload makes a folder that cannot be examined count as no folder, where the
  // other one would throw.
  std::error_code failure;
  if (current.has_parent_path() && std::filesystem::is_directory(current.parent_path(), failure)) {
    try {
      chooser_->set_current_folder(Gio::File::create_for_path(current.parent_path().string()));
    } catch (const Glib::Error&) {
      // The chooser opens where it likes instead.
    }
  }
  chooser_->signal_response().connect([this](int response) {
    if (response == Gtk::ResponseType::ACCEPT && chooser_->get_file()) {
      // showing_ is false here, so setting the text runs Changed and the chosen file is reported
      // like typed text.
      text_.set_text(settings_model::LaunchTextFor(chooser_->get_file()->get_path(), boot_));
    }
    chooser_.reset();
  });
  chooser_->show();
}

}  // namespace settings_app
