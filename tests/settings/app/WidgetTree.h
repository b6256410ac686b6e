// Finding the window's widgets by name, running the main loop until something has happened, and
// the picture GTK draws of a widget, as the tests use them.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtkmm.h>

namespace settings_testing {

Gtk::Widget* FindNamed(Gtk::Widget& root, const std::string& name);

template <typename T>
T* Named(Gtk::Widget& root, const std::string& name) {
  return dynamic_cast<T*>(FindNamed(root, name));
}

// Runs the main loop until `done` holds; false if it did not within `limit`. It sleeps in the
// loop between events, and a timer wakes it at the limit.
bool RunUntil(const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(10));
// Runs what the main loop has to do now.
void Settle();

// A picture in 8-bit RGBA, straight (not premultiplied) alpha.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// What GTK draws for the widget, as the screen would show it.
Picture Draw(Gtk::Widget& widget);
Picture LoadPicture(const std::filesystem::path& png);
void SavePicture(const Picture& picture, const std::filesystem::path& png);

// How many pixels differ by more than `tolerance` in any channel; every pixel when the sizes
// differ.
size_t DifferingPixels(const Picture& a, const Picture& b, int tolerance);

}  // namespace settings_testing
