// The drawing of a wheel mouse with its five buttons. Each button on it is a real button of the
// window: it takes clicks and the keyboard focus, and has an accessible name and description for
// screen readers; the drawing beneath shows which is selected, which has warnings, and which is
// held down on a real mouse right now.
#pragma once

#include <array>
#include <string>

#include <gtkmm.h>

#include "intelliDriver/action_codes.h"

namespace settings_app {

class MouseDrawing : public Gtk::Fixed {
 public:
  MouseDrawing();

  void SetSelected(int index);
  void SetPressed(int index, bool pressed);
  bool pressed(int index) const { return parts_[index].pressed; }
  // What a button does, in words, and how many warnings it has.
  void Describe(int index, const std::string& action, size_t warnings);

  // A button of the drawing was clicked or activated from the keyboard.
  sigc::signal<void(int)>& signal_chosen() { return chosen_; }

 private:
  struct Part {
    Gtk::Button button;
    bool pressed = false;
    size_t warnings = 0;
  };
  void Draw(const Cairo::RefPtr<Cairo::Context>& cairo, int width, int height);

  Gtk::DrawingArea body_;
  std::array<Part, kButtonCount> parts_;
  int selected_ = -1;
  sigc::signal<void(int)> chosen_;
};

}  // namespace settings_app
