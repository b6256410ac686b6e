// The compositor's virtual pointer and virtual keyboard, made once for the whole run, as where
// the uinput delivery's frames go (FrameRequests.h says how each becomes requests).
//
// The keyboard brings its own keymap, the layout typed in compiled by libxkbcommon: the
// compositor reads its keys through that keymap, whatever layout the user's own keyboard has.
// Its first key would be lost if it came before the compositor had set the keymap up, so Create
// waits for a round trip after sending it. The compositor keeps no modifier state for a virtual
// keyboard: an xkb state here follows each key, and the modifiers are sent whenever a key
// changes them.
#pragma once

#include <memory>
#include <string>

#include "platform/uinput/Frame.h"
#include "platform/uinput/KeyboardLayout.h"
#include "platform/wayland/WaylandConnection.h"

namespace platform::wayland {

class VirtualInput final : public uinput::FrameWriter {
 public:
  // Before the connection watches. Null, with why, when the compositor refuses either device or
  // the keymap cannot be handed over.
  static std::unique_ptr<VirtualInput> Create(WaylandConnection& connection,
                                              const uinput::KeyboardLayout& layout,
                                              std::string& error);
  ~VirtualInput() override;
  VirtualInput(const VirtualInput&) = delete;
  VirtualInput& operator=(const VirtualInput&) = delete;

  // Any thread; false once the compositor is gone.
  bool Write(const uinput::Frame& frame) override;

 private:
  class Devices;
  VirtualInput(WaylandConnection& connection, std::unique_ptr<Devices> devices);

  WaylandConnection& connection_;
  std::unique_ptr<Devices> devices_;  // used under the connection's lock only
};

}  // namespace platform::wayland
