// The desktop as where input events go, when it is a Wayland compositor that offers virtual
// input (wlroots' virtual pointer and the virtual keyboard): no /dev/uinput, no udev rule.
//
// Messages become evdev frames exactly as for the uinput sink (FrameDelivery: the same mapping,
// the same text typing, the same release of what an ended source holds) and each frame becomes
// requests on the compositor's virtual devices (VirtualInput). The keyboard layout is chosen once,
// at start, from the places given, and sent as the virtual keyboard's keymap: the compositor
// reads these keys through that keymap, so a later switch of the user's layout changes nothing
// for them. A compositor that goes away is said once; what comes after is dropped.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/EventSink.h"
#include "platform/Message.h"
#include "platform/uinput/FrameDelivery.h"
#include "platform/uinput/LayoutFollower.h"
#include "platform/uinput/LayoutSource.h"
#include "platform/wayland/VirtualInput.h"
#include "platform/wayland/WaylandConnection.h"

namespace platform::wayland {

struct WaylandSinkSettings {
  std::string display;  // empty: $WAYLAND_DISPLAY
  // Where to find the layout to type in, in order; none: `layout`.
  std::vector<std::unique_ptr<uinput::LayoutSource>> layout_sources;
  uinput::LayoutNames layout;  // empty: the XKB settings of the environment
  uinput::LayoutFollower::Note layout_detail;
  uinput::DeliverySettings delivery;  // its layout_update is not used
  // Hears once that the compositor went away or refused a request.
  WaylandConnection::LostHandler lost;
};

class WaylandSink final : public EventSink {
 public:
  // Null, with one line saying why and what to do, when there is no Wayland session, no
  // compositor answers, it lacks virtual input, or the layout does not compile.
  static std::unique_ptr<WaylandSink> Open(WaylandSinkSettings settings, std::string& error);
  // Types what is open and releases what is held, then ends the devices and the connection.
  ~WaylandSink() override;
  WaylandSink(const WaylandSink&) = delete;
  WaylandSink& operator=(const WaylandSink&) = delete;

  void Deliver(const BMessage& message) override { delivery_->Deliver(message); }
  // Mouse buttons and both wheels reach the virtual pointer; other codes are dropped.
  void PassThrough(std::span<const InputEvent> frame) override { delivery_->PassThrough(frame); }
  void SourceEnded() override { delivery_->EndSource(); }
  bool PressShortcut(std::span<const uint16> keys) override {
    return delivery_->PressShortcut(keys);
  }

 private:
  WaylandSink() = default;

  std::unique_ptr<WaylandConnection> connection_;
  std::unique_ptr<VirtualInput> input_;
  std::unique_ptr<uinput::FrameDelivery> delivery_;  // goes first, releasing on devices still there
};

}  // namespace platform::wayland
