/*
 * Sets up a virtual pointer and keyboard on the compositor and writes evdev frames to them. Create
 * has Devices compile the keymap, make both devices and wait for the compositor to accept them,
 * which must happen before the connection is watched. From then on Write runs RequestFrame inside
 * the connection's Send, and RequestFrame calls back into Devices for each request. The
 * connection's lock therefore also guards the xkb state and the modifiers last sent.
 */
#include "platform/wayland/VirtualInput.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fmt/format.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/wayland/FrameRequests.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace platform::wayland {

namespace {

constexpr xkb_keycode_t kXkbOffset = 8;  // XKB numbers keys 8 above the kernel

// Milliseconds on one clock for every request, as both protocols ask.
uint32_t Now() {
  // The cast keeps the low 32 bits, so the value wraps to zero after about 49.7 days of clock
  // time.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The keymap as the compositor maps it: a sealed memory file holding the text and its NUL.
int KeymapFile(const std::string& text, std::string& error) {
  const int fd = memfd_create("scrollwick-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    error = fmt::format("cannot make a file for the keymap: {}", std::strerror(errno));
    return -1;
  }
  const char* data = text.c_str();
  // Counts the terminating NUL; Make announces the same size to the compositor, so the two must
  // change together.
  size_t left = text.size() + 1;
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = fmt::format("cannot write the keymap: {}", std::strerror(errno));
      close(fd);
      return -1;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  // Sealing comes after the last write, since F_SEAL_WRITE would refuse any more. It succeeds only
  // on a file made with MFD_ALLOW_SEALING. Once sealed, the text can neither change nor shrink
  // under a compositor that has it mapped.
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

}  // namespace

class VirtualInput::Devices final : public VirtualInputRequests {
 public:
  // The null checks let this clean up after a Make that stopped at any step. The connection must
  // still be open, because both devices are proxies on its display.
  ~Devices() override {
    if (pointer_ != nullptr) zwlr_virtual_pointer_v1_destroy(pointer_);
    if (keyboard_ != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard_);
    if (state_ != nullptr) xkb_state_unref(state_);
    if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
    if (context_ != nullptr) xkb_context_unref(context_);
  }

  bool Make(WaylandConnection& connection, const uinput::KeyboardLayout& layout,
            std::string& error) {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const std::string& text = layout.KeymapText();
    if (context_ != nullptr) {
      keymap_ = xkb_keymap_new_from_string(context_, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                           XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    if (keymap_ != nullptr) state_ = xkb_state_new(keymap_);
    // A failure in any of the three steps above leaves state_ null, so this one test covers the
    // context, the keymap and the state.
    if (state_ == nullptr) {
      error = fmt::format("libxkbcommon cannot read back the keymap of {}", layout.Description());
      return false;
    }
    group_ = layout.Group();
    // The last argument is the locked layout: the state starts in the layout's group with no
    // modifier down, and later key updates build on that.
    xkb_state_update_mask(state_, 0, 0, 0, 0, 0, group_);

    const int fd = KeymapFile(text, error);
    if (fd < 0) return false;
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(connection.PointerManager(),
                                                                      connection.Seat());
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
        connection.KeyboardManager(), connection.Seat());
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<uint32_t>(text.size() + 1));
    close(fd);  // the request took a copy of it
    // Forced, because group_ was set above and the masks start at zero: the comparison would find
    // nothing new, and a group other than 0 would never reach the compositor. It has to follow the
    // keymap, which gives the masks and the group their meaning.
    SendModifiers(/*always=*/true);
    // The requests above are only queued until this flushes them; a refusal of either device or of
    // the keymap comes back here as a display error.
    if (!connection.Roundtrip(error)) {
      error = fmt::format("{} while it set up the virtual pointer and keyboard", error);
      return false;
    }
    return true;
  }

  void Motion(double dx, double dy) override {
    zwlr_virtual_pointer_v1_motion(pointer_, Now(), wl_fixed_from_double(dx),
                                   wl_fixed_from_double(dy));
  }
  void Button(uint32_t button, bool pressed) override {
    zwlr_virtual_pointer_v1_button(
        pointer_, Now(), button,
        pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  }
  void Wheel(WheelAxis axis, double length, int32_t discrete) override {
    const auto wl_axis = static_cast<uint32_t>(axis);
    zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
    // The discrete request carries the length as well as the steps, so only one of the two
    // requests is sent for an axis.
    if (discrete != 0) {
      zwlr_virtual_pointer_v1_axis_discrete(pointer_, Now(), wl_axis, wl_fixed_from_double(length),
                                            discrete);
    } else {
      zwlr_virtual_pointer_v1_axis(pointer_, Now(), wl_axis, wl_fixed_from_double(length));
    }
  }
  void PointerFrame() override { zwlr_virtual_pointer_v1_frame(pointer_); }
  void Key(uint32_t key, bool pressed) override {
    zwp_virtual_keyboard_v1_key(
        keyboard_, Now(), key,
        pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    // The state is updated after the key is sent, so changed modifiers follow the key that changed
    // them. Left shift, kernel code 42, is looked up as 50; in a usual keymap it alters the
    // depressed mask and SendModifiers sends it, while a plain letter alters nothing and sends no
    // modifiers.
    xkb_state_update_key(state_, key + kXkbOffset, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    SendModifiers(false);
  }

 private:
  void SendModifiers(bool always) {
    const xkb_mod_mask_t depressed = xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED);
    const xkb_mod_mask_t latched = xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED);
    const xkb_mod_mask_t locked = xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED);
    const xkb_layout_index_t group = xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE);
    if (!always && depressed == depressed_ && latched == latched_ && locked == locked_ &&
        group == group_) {
      return;
    }
    depressed_ = depressed;
    latched_ = latched;
    locked_ = locked;
    group_ = group;
    zwp_virtual_keyboard_v1_modifiers(keyboard_, depressed, latched, locked, group);
  }

  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  xkb_mod_mask_t depressed_ = 0, latched_ = 0, locked_ = 0;  // as last sent
  xkb_layout_index_t group_ = 0;
};

std::unique_ptr<VirtualInput> VirtualInput::Create(WaylandConnection& connection,
                                                   const uinput::KeyboardLayout& layout,
                                                   std::string& error) {
  auto devices = std::make_unique<Devices>();
  if (!devices->Make(connection, layout, error)) return nullptr;
  return std::unique_ptr<VirtualInput>(new VirtualInput(connection, std::move(devices)));
}

VirtualInput::VirtualInput(WaylandConnection& connection, std::unique_ptr<Devices> devices)
    : connection_(connection), devices_(std::move(devices)) {}

// Once the connection is lost, Send does not run the lambda, and devices_ is freed with the other
// members instead. Both ways need the connection to outlive this object.
VirtualInput::~VirtualInput() {
  // Destroyed under the lock, so no writer is half-way through a frame on them.
  connection_.Send([this] { devices_.reset(); });
}

// The whole frame goes into one Send, so frames written from different threads cannot interleave,
// and its requests are flushed together.
bool VirtualInput::Write(const uinput::Frame& frame) {
  return connection_.Send([&] { RequestFrame(frame, *devices_); });
}

}  // namespace platform::wayland
