// The list a button's action is chosen from: every action in words, under the name of its group
// (mouse buttons, clipboard, keys, ...), and a code the file holds that the add-on has no action
// for, so that opening such a file changes nothing.
#pragma once

#include <string>
#include <vector>

#include <gtkmm.h>

#include "platform/SupportDefs.h"

namespace settings_app {

class ActionList : public Gtk::DropDown {
 public:
  ActionList();

  // Selects the code's action without telling signal_chosen.
  void ShowCode(int32 code);
  int32 code() const;
  // The user chose an action.
  sigc::signal<void(int32)>& signal_chosen() { return chosen_; }

 private:
  struct Item {
    int32 code;
    std::string group;  // the group's name on its first item, else empty
  };
  void BindItem(const Glib::RefPtr<Gtk::ListItem>& item) const;

  std::vector<Item> items_;
  size_t catalog_size_ = 0;
  Glib::RefPtr<Gtk::StringList> strings_;
  bool showing_ = false;
  sigc::signal<void(int32)> chosen_;
};

}  // namespace settings_app
