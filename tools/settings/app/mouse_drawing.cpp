/*
 * Paints the mouse with cairo and lays real, see-through GTK buttons over the painted parts. Both
 * take their places from kAreas, so a picture and its button move together. The setters only store
 * state and queue a redraw; Draw then paints everything again from that state, body first, then
 * the parts, then the numbers and warning marks on top. Clicks come back as a signal with the
 * button's index, and selection changes only when the owner calls SetSelected.
 */
#include "mouse_drawing.h"

#include <fmt/format.h>

#include "button_row.h"

namespace settings_app {
namespace {

struct Area {
  double x, y, width, height;
};

constexpr int kWidth = 220;
constexpr int kHeight = 320;
// Where each button is: index 0 and 1 the two main buttons, 2 the wheel, 3 and 4 the rear and
// front side buttons under the thumb.
constexpr Area kAreas[kButtonCount] = {
    {40, 14, 60, 106}, {120, 14, 60, 106}, {100, 38, 20, 56}, {24, 190, 20, 44}, {24, 140, 20, 44}};
constexpr double kSplit = 120;  // where the main buttons end and the palm rest begins

struct Colour {
  double red, green, blue;
};
constexpr Colour kOutline{0.37, 0.36, 0.39};
constexpr Colour kBody{0.87, 0.88, 0.90};
constexpr Colour kKey{0.96, 0.96, 0.97};
constexpr Colour kWheel{0.47, 0.46, 0.48};
constexpr Colour kSide{0.72, 0.72, 0.74};
constexpr Colour kSelected{0.60, 0.76, 0.95};
constexpr Colour kSelectedEdge{0.11, 0.44, 0.85};
constexpr Colour kPressed{0.97, 0.70, 0.16};
constexpr Colour kWarning{0.90, 0.38, 0.0};
constexpr Colour kInk{0.14, 0.12, 0.19};

void Use(const Cairo::RefPtr<Cairo::Context>& cairo, const Colour& colour) {
  cairo->set_source_rgb(colour.red, colour.green, colour.blue);
}

// The outline is symmetrical about x = 110, from 40 to 180. The main buttons reuse it for their
// rounded tops, so their areas have to match its edges: 40 to 100 on the left and 120 to 180 on
// the right.
void BodyPath(const Cairo::RefPtr<Cairo::Context>& cairo) {
  cairo->begin_new_path();
  cairo->move_to(40, 120);
  cairo->curve_to(40, 40, 70, 14, 110, 14);
  cairo->curve_to(150, 14, 180, 40, 180, 120);
  cairo->line_to(180, 230);
  cairo->curve_to(180, 280, 150, 308, 110, 308);
  cairo->curve_to(70, 308, 40, 280, 40, 230);
  cairo->close_path();
}

// Four quarter circles, clockwise from the top right; cairo joins each to the next with a straight
// line. The radius must not exceed half the shorter side: the wheel is 20 wide, so its 9 just
// fits.
void RoundedPath(const Cairo::RefPtr<Cairo::Context>& cairo, const Area& area, double radius) {
  const double right = area.x + area.width;
  const double bottom = area.y + area.height;
  cairo->begin_new_path();
  cairo->arc(right - radius, area.y + radius, radius, -M_PI / 2, 0);
  cairo->arc(right - radius, bottom - radius, radius, 0, M_PI / 2);
  cairo->arc(area.x + radius, bottom - radius, radius, M_PI / 2, M_PI);
  cairo->arc(area.x + radius, area.y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo->close_path();
}

// A main button is the top of the body, on its side of the middle.
void PartPath(const Cairo::RefPtr<Cairo::Context>& cairo, int index) {
  const Area& area = kAreas[index];
  if (index <= 1) {
    // The clip stays on the context after the return, so the caller must wrap this call and its
    // painting in save() and restore(). It cuts off the outline's stroke too, which is why no line
    // appears where a main button meets the palm rest until Draw adds one.
    cairo->reset_clip();
    cairo->rectangle(area.x, 0, area.width, kSplit);
    cairo->clip();
    BodyPath(cairo);
    return;
  }
  RoundedPath(cairo, area, index == 2 ? 9 : 6);
}

}  // namespace

MouseDrawing::MouseDrawing() {
  set_name("drawing");
  body_.set_content_width(kWidth);
  body_.set_content_height(kHeight);
  body_.set_draw_func(sigc::mem_fun(*this, &MouseDrawing::Draw));
  // The picture says nothing a screen reader does not get from the buttons on it.
  body_.set_can_target(false);
  // Put in before the buttons, so that they lie above the picture.
  put(body_, 0, 0);
  for (int index = 0; index < kButtonCount; ++index) {
    Gtk::Button& button = parts_[index].button;
    const Area& area = kAreas[index];
    button.set_name(fmt::format("part-{}", index));
    button.add_css_class("mouse-part");
    button.set_size_request(static_cast<int>(area.width), static_cast<int>(area.height));
    button.signal_clicked().connect([this, index] { chosen_.emit(index); });
    put(button, area.x, area.y);
    // Gives the button its accessible name at once, before any action is known.
    Describe(index, "", 0);
  }
}

void MouseDrawing::SetSelected(int index) {
  selected_ = index;
  body_.queue_draw();
}

void MouseDrawing::SetPressed(int index, bool pressed) {
  parts_[index].pressed = pressed;
  body_.queue_draw();
}

// With "Copy" and 2 warnings the description is "Copy; 2 warnings"; with no action and 1 warning
// it is "1 warning". The tooltip puts the button's name before it, or is the name alone when there
// is nothing to describe.
void MouseDrawing::Describe(int index, const std::string& action, size_t warnings) {
  Part& part = parts_[index];
  part.warnings = warnings;
  const std::string name = ButtonName(index);
  std::string description = action;
  if (warnings > 0) {
    description += fmt::format("{}{} warning{}", description.empty() ? "" : "; ", warnings,
                               warnings == 1 ? "" : "s");
  }
  // The tooltip first: GTK makes it the description, which is then set as screen readers want it.
  part.button.set_tooltip_text(description.empty() ? name : name + ": " + description);
  Glib::Value<Glib::ustring> value;
  value.init(Glib::Value<Glib::ustring>::value_type());
  value.set(name);
  part.button.update_property(Gtk::Accessible::Property::LABEL, value);
  value.set(description);
  part.button.update_property(Gtk::Accessible::Property::DESCRIPTION, value);
  body_.queue_draw();
}

void MouseDrawing::Draw(const Cairo::RefPtr<Cairo::Context>& cairo, int, int) {
  cairo->set_line_join(Cairo::Context::LineJoin::ROUND);
  BodyPath(cairo);
  Use(cairo, kBody);
  // Keeps the path, so the same outline can be stroked afterwards.
  cairo->fill_preserve();
  Use(cairo, kOutline);
  cairo->set_line_width(2);
  cairo->stroke();

  for (int index = 0; index < kButtonCount; ++index) {
    const Part& part = parts_[index];
    const Colour& plain = index <= 1 ? kKey : (index == 2 ? kWheel : kSide);
    cairo->save();
    PartPath(cairo, index);
    // Pressed wins over selected for the fill, but the edge below still shows the selection, so a
    // button that is both shows both.
    Use(cairo, part.pressed ? kPressed : (index == selected_ ? kSelected : plain));
    cairo->fill_preserve();
    Use(cairo, index == selected_ ? kSelectedEdge : kOutline);
    cairo->set_line_width(index == selected_ ? 3 : 2);
    cairo->stroke();
    cairo->restore();
  }
  // The line between the main buttons and the palm rest, over their edges.
  Use(cairo, kOutline);
  cairo->set_line_width(2);
  cairo->move_to(41, kSplit);
  cairo->line_to(179, kSplit);
  cairo->stroke();

  // A second pass, so that no part's fill or outline can cover a number or a mark.
  for (int index = 0; index < kButtonCount; ++index) {
    const Area& area = kAreas[index];
    auto layout = create_pango_layout(std::to_string(index));
    Pango::FontDescription font("Sans Bold 12");
    layout->set_font_description(font);
    int text_width = 0, text_height = 0;
    layout->get_pixel_size(text_width, text_height);
    // The wheel's plain fill is dark and takes a light number; pressed or selected, its fill is
    // light and the number is dark as on the others.
    Use(cairo, index == 2 && !parts_[index].pressed && index != selected_ ? kKey : kInk);
    // Centred across and set near the bottom edge: for button 0 and a number 10 wide, x is 40 +
    // (60 - 10) / 2 = 65.
    cairo->move_to(area.x + (area.width - text_width) / 2,
                   area.y + area.height - text_height - (index <= 1 ? 10 : 4));
    layout->show_in_cairo_context(cairo);

    if (parts_[index].warnings == 0) continue;
    // A warning mark on the button's outer corner.
    const double x = index == 1 ? area.x + area.width - 14 : area.x + (index <= 1 ? 14 : 0);
    const double y = area.y + (index <= 1 ? 24 : 0);
    Use(cairo, kWarning);
    cairo->arc(x, y, 8, 0, 2 * M_PI);
    cairo->fill();
    cairo->set_source_rgb(1, 1, 1);
    cairo->set_line_width(2.5);
    // An exclamation mark in two strokes, a long one and a short one for its dot.
    cairo->move_to(x, y - 4.5);
    cairo->line_to(x, y + 1);
    cairo->move_to(x, y + 3.5);
    cairo->line_to(x, y + 4.5);
    cairo->stroke();
  }
}

}  // namespace settings_app
