// The settings application's window: the mouse drawing, a row for each button, what holds for the
// file as a whole, and Save and Revert. It edits one settings file: the one it was given, or live
// mode's, which it follows to the file the running service reads. Saving goes through the
// service when it reads this file, so the add-on reads the new file at once; else straight to
// the file.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gtkmm.h>

#include "button_row.h"
#include "live_service.h"
#include "mouse_drawing.h"
#include "settings_document.h"

namespace settings_app {

class SettingsWindow : public Gtk::Window {
 public:
  // `follow_live`: the file is live mode's own, so the file the running service names wins.
  SettingsWindow(std::filesystem::path file, bool follow_live);

  const settings_model::SettingsDocument& document() const { return document_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  void Load(const std::filesystem::path& path);
  void Refresh();
  void Select(int index);
  void Save();
  void Saved(const std::string& text, const std::string& status);
  void Revert();
  void LiveCameOrWent();
  void ButtonChanged(const ButtonPress& press);
  bool SavesThroughLive() const;
  std::string WhereItGoes() const;

  std::filesystem::path path_;
  bool follow_live_;
  settings_model::SettingsDocument document_ = settings_model::SettingsDocument::Missing();
  std::string load_error_;
  std::optional<std::filesystem::path> link_target_;
  bool saving_ = false;
  // Per button, the mice that hold it down now.
  std::array<std::set<std::string>, kButtonCount> held_;

  LiveService live_;
  Gtk::Box layout_{Gtk::Orientation::VERTICAL, 12};
  Gtk::Box top_{Gtk::Orientation::HORIZONTAL, 18};
  Gtk::Box rows_box_{Gtk::Orientation::VERTICAL, 10};
  MouseDrawing drawing_;
  std::array<std::unique_ptr<ButtonRow>, kButtonCount> rows_;
  Gtk::Label file_label_;
  Gtk::Label file_messages_;
  Gtk::Box bottom_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label status_;
  Gtk::Button revert_{"_Revert", true};
  Gtk::Button save_{"_Save", true};
};

}  // namespace settings_app
