/*
 * Lets a test find widgets, wait on the main loop and compare what is drawn. Draw and LoadPicture
 * both end in FromTexture, so a fresh picture and one read from a PNG have the same byte layout
 * and can be compared directly. Waiting is done by running the default main context on the calling
 * thread, so GTK's own work and the test's callbacks happen inside RunUntil and Settle.
 */
#include "WidgetTree.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>

namespace settings_testing {
namespace {

Picture FromTexture(GdkTexture* texture) {
  Picture picture;
  picture.width = gdk_texture_get_width(texture);
  picture.height = gdk_texture_get_height(texture);
  const size_t stride = static_cast<size_t>(picture.width) * 4;
  std::vector<uint8_t> argb(stride * picture.height);
  // Cairo's ARGB32: premultiplied, in the machine's byte order (B, G, R, A here).
  gdk_texture_download(texture, argb.data(), stride);
  picture.rgba.resize(argb.size());
  for (size_t at = 0; at < argb.size(); at += 4) {
    const uint8_t alpha = argb[at + 3];
    for (int channel = 0; channel < 3; ++channel) {
      // Red is taken from offset 2, green from 1 and blue from 0, which turns B, G, R into R, G,
      // B.
      const uint8_t value = argb[at + 2 - channel];
      // Undoes the premultiplication: a value of 64 at alpha 128 becomes 64 * 255 / 128 = 127.
      // Alpha 0 is handled apart, as it would divide by zero.
      picture.rgba[at + channel] =
          alpha == 0 ? 0 : static_cast<uint8_t>(std::min(255, value * 255 / alpha));
    }
    picture.rgba[at + 3] = alpha;
  }
  return picture;
}

}  // namespace

// Searches depth first, starting with the root itself, and returns the first match, or null if
// there is none.
Gtk::Widget* FindNamed(Gtk::Widget& root, const std::string& name) {
  if (std::string(root.get_name()) == name) return &root;
  for (Gtk::Widget* child = root.get_first_child(); child != nullptr;
       child = child->get_next_sibling()) {
    if (Gtk::Widget* found = FindNamed(*child, name)) return found;
  }
  return nullptr;
}

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const Glib::RefPtr<Glib::MainContext> context = Glib::MainContext::get_default();
  bool late = false;
  // The timer also wakes the blocking iteration below, which could otherwise sleep on past the
  // limit. Returning false makes it fire once.
  sigc::connection timer = Glib::signal_timeout().connect(
      [&late] {
        late = true;
        return false;
      },
      static_cast<unsigned>(limit.count()));
  while (!done() && !late) context->iteration(true);
  // The callback refers to a local variable, so it must not outlive this call.
  timer.disconnect();
  // Asked again, so a condition that came true in the same round as the timeout still counts.
  return done();
}

void Settle() {
  const Glib::RefPtr<Glib::MainContext> context = Glib::MainContext::get_default();
  // Bounded: a source that is always ready must not keep a test here.
  for (int round = 0; round < 1000 && context->pending(); ++round) context->iteration(false);
}

Picture Draw(Gtk::Widget& widget) {
  // A widget with a change not laid out yet draws nothing; the frame clock lays it out before it
  // paints.
  bool painted = false;
  // Connected before the redraw is queued, so the paint it causes cannot be missed.
  sigc::connection watch =
      widget.get_frame_clock()->signal_paint().connect([&painted] { painted = true; });
  widget.queue_draw();
  RunUntil([&painted] { return painted; });
  watch.disconnect();
  const Glib::RefPtr<Gtk::WidgetPaintable> paintable = Gtk::WidgetPaintable::create(widget);
  const int width = widget.get_width();
  const int height = widget.get_height();
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(GDK_PAINTABLE(paintable->gobj()), GDK_SNAPSHOT(snapshot), width, height);
  // This also frees the snapshot, so only the node is left to release.
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  // The renderer belongs to the widget's window, which must therefore be realised by now.
  GskRenderer* renderer = gtk_native_get_renderer(widget.get_native()->gobj());
  const graphene_rect_t area =
      GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
  Picture picture = FromTexture(texture);
  g_object_unref(texture);
  gsk_render_node_unref(node);
  return picture;
}

Picture LoadPicture(const std::filesystem::path& png) {
  GError* error = nullptr;
  GdkTexture* texture = gdk_texture_new_from_filename(png.c_str(), &error);
  // A file that cannot be read gives an empty picture; callers tell by its width of 0.
  if (texture == nullptr) {
    g_error_free(error);
    return {};
  }
  Picture picture = FromTexture(texture);
  g_object_unref(texture);
  return picture;
}

void SavePicture(const Picture& picture, const std::filesystem::path& png) {
  GBytes* bytes = g_bytes_new(picture.rgba.data(), picture.rgba.size());
  GdkTexture* texture = gdk_memory_texture_new(picture.width, picture.height, GDK_MEMORY_R8G8B8A8,
                                               bytes, static_cast<gsize>(picture.width) * 4);
  gdk_texture_save_to_png(texture, png.c_str());
  g_object_unref(texture);
  g_bytes_unref(bytes);
}

// Sizes that differ count as the larger picture's whole area, so such a pair fails a limit set as
// a share of it.
size_t DifferingPixels(const Picture& a, const Picture& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) {
    return static_cast<size_t>(std::max(a.width * a.height, b.width * b.height));
  }
  size_t differing = 0;
  for (size_t at = 0; at < a.rgba.size(); at += 4) {
    for (int channel = 0; channel < 4; ++channel) {
      // The bytes are widened to int first, so the difference can be negative. With a tolerance of
      // 48, 100 against 148 passes and 100 against 149 counts. The break counts a pixel once
      // however many channels differ.
      if (std::abs(a.rgba[at + channel] - b.rgba[at + channel]) > tolerance) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

}  // namespace settings_testing
