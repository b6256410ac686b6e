// One button's row beside the drawing: its name, the action list, a text field where the action
// takes a text (with a file chooser for a launch), and what the checker and the model say about
// the button: the problem that keeps a change from being written, what else a change touches,
// and the warnings.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "action_list.h"
#include "settings_document.h"

namespace settings_app {

// How the window names the buttons: index, place on the mouse.
std::string ButtonName(int index);

class ButtonRow : public Gtk::Box {
 public:
  explicit ButtonRow(int index);

  // Forgets the text a text field kept while its action took none: another file is shown.
  void Clear();
  // Shows the button as the document has it, without telling signal_changed.
  void Show(const settings_model::ButtonState& state,
            const std::vector<settings_check::Warning>& warnings);
  // Where a launch entry's /boot paths are on this machine, for the file chooser.
  void SetBootDirectory(std::optional<std::filesystem::path> boot) { boot_ = std::move(boot); }
  void SetSelected(bool selected);
  // Moves the keyboard focus to the action list.
  void FocusAction() { actions_.grab_focus(); }

  // The user changed the action or its text.
  sigc::signal<void(settings_model::ButtonValue)>& signal_changed() { return changed_; }
  // The focus came into the row.
  sigc::signal<void()>& signal_entered() { return entered_; }

 private:
  void ShowTextField(int32 code);
  void Changed();
  void ChooseFile();

  int index_;
  bool showing_ = false;
  std::optional<std::filesystem::path> boot_;
  Gtk::Grid grid_;
  Gtk::Label name_;
  ActionList actions_;
  Gtk::Label text_label_;
  Gtk::Box text_box_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Entry text_;
  Gtk::Button choose_;
  Gtk::Label problem_;
  Gtk::Label notes_;
  Gtk::Label warnings_;
  Glib::RefPtr<Gtk::FileChooserNative> chooser_;
  sigc::signal<void(settings_model::ButtonValue)> changed_;
  sigc::signal<void()> entered_;
};

}  // namespace settings_app
