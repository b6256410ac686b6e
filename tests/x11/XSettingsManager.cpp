/*
 * Turns settings into the byte layout of the XSETTINGS protocol and serves them from a window that
 * owns the selection. The constructor takes the selection first and keeps its window only when
 * that worked, so ok() has to hold before Publish, which writes to that window. Each Publish
 * encodes the whole list under a new serial and replaces the property, so a setting left out is
 * gone.
 */
#include "XSettingsManager.h"

namespace x11_testing {
namespace {

class Writer {
 public:
  explicit Writer(bool most_significant_first) : msb_first_(most_significant_first) {}
  void Number(uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      // The shift picks which byte goes next. For 0x0102 in two bytes, least significant first
      // shifts by 0 then 8 and gives 02 01; most significant first shifts by 8 then 0 and gives 01
      // 02.
      const size_t shift = 8 * (msb_first_ ? size - 1 - i : i);
      bytes_.push_back(static_cast<char>((value >> shift) & 0xff));
    }
  }
  void Padded(const std::string& text) {
    bytes_ += text;
    // Fills up to a multiple of four: five characters get three zeros. The outer remainder keeps a
    // text of four from getting four more.
    bytes_.append((4 - text.size() % 4) % 4, '\0');
  }
  std::string& bytes() { return bytes_; }

 private:
  bool msb_first_;
  std::string bytes_;
};

}  // namespace

std::string EncodeXSettings(
    uint32_t serial, const std::vector<std::pair<std::string, platform::x11::XSetting>>& settings,
    bool most_significant_first) {
  Writer writer(most_significant_first);
  writer.Number(most_significant_first ? 1 : 0, 1);
  writer.Number(0, 3);
  writer.Number(serial, 4);
  writer.Number(settings.size(), 4);
  for (const auto& [name, setting] : settings) {
    writer.Number(static_cast<uint8_t>(setting.type), 1);
    writer.Number(0, 1);
    // The length is that of the name without its padding, which a reader has to work out again to
    // find the next field.
    writer.Number(name.size(), 2);
    writer.Padded(name);
    writer.Number(setting.last_change_serial, 4);
    switch (setting.type) {
      case platform::x11::XSetting::Type::kInteger:
        // Through uint32_t, so a negative value keeps its 32-bit pattern: -1 becomes four 0xff
        // bytes.
        writer.Number(static_cast<uint32_t>(setting.integer), 4);
        break;
      case platform::x11::XSetting::Type::kString:
        writer.Number(setting.text.size(), 4);
        writer.Padded(setting.text);
        break;
      case platform::x11::XSetting::Type::kColor:
        for (const uint16_t channel : setting.color) writer.Number(channel, 2);
        break;
    }
  }
  // bytes() gives a reference, so without the move the string would be copied.
  return std::move(writer.bytes());
}

platform::x11::XSetting IntegerSetting(int32_t value) {
  platform::x11::XSetting setting;
  setting.type = platform::x11::XSetting::Type::kInteger;
  setting.integer = value;
  return setting;
}

XSettingsManager::XSettingsManager(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (display_ == nullptr) return;
  const Window root = RootWindow(display_, 0);
  const Atom selection = XInternAtom(display_, "_XSETTINGS_S0", False);
  const Window window = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display_, selection, window, CurrentTime);
  // XSetSelectionOwner has no reply, so asking for the owner is how a refusal shows. window_ then
  // stays None.
  if (XGetSelectionOwner(display_, selection) != window) {
    XDestroyWindow(display_, window);
    return;
  }
  window_ = window;
  // A manager announces itself to whoever waits for one (ICCCM's manager selections).
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = root;
  event.xclient.message_type = XInternAtom(display_, "MANAGER", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = static_cast<long>(selection);
  event.xclient.data.l[2] = static_cast<long>(window_);
  XSendEvent(display_, root, False, StructureNotifyMask, &event);
  XSync(display_, False);
}

XSettingsManager::~XSettingsManager() {
  if (display_ == nullptr) return;
  if (window_ != None) XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

void XSettingsManager::Publish(
    const std::vector<std::pair<std::string, platform::x11::XSetting>>& settings) {
  const std::string bytes = EncodeXSettings(++serial_, settings, false);
  const Atom property = XInternAtom(display_, "_XSETTINGS_SETTINGS", False);
  XChangeProperty(display_, window_, property, property, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<int>(bytes.size()));
  XSync(display_, False);
}

}  // namespace x11_testing
