// The add-on's events on the real desktop: every message becomes a frame on the virtual pointer,
// which the kernel hands to X11, a Wayland compositor or the console like any mouse's.
//
// Opening it compiles the keyboard layout and creates the device; closing it releases whatever is
// down and destroys the device. Either everything is set up or nothing is. A source that ends
// (EventSink::SourceEnded) has what it holds released at once. Given the places the desktop's
// layout may be found, it follows that layout while it runs (LayoutFollower).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/EventSink.h"
#include "platform/Message.h"
#include "platform/uinput/FrameDelivery.h"
#include "platform/uinput/LayoutFollower.h"
#include "platform/uinput/LayoutSource.h"
#include "platform/uinput/VirtualPointer.h"

namespace platform::uinput {

struct UinputSettings {
  std::string node = kUinputNode;
  // Where to find the desktop's layout, in order; none: `layout`, for the whole run.
  std::vector<std::unique_ptr<LayoutSource>> layout_sources;
  LayoutNames layout;                  // empty: the XKB settings of the environment
  LayoutFollower::Note layout_detail;  // which layout is typed in, and its changes
  DeliverySettings delivery;
};

class UinputSink final : public EventSink {
 public:
  // Null, with a message saying what to do about it, when the layout or the device fails.
  static std::unique_ptr<UinputSink> Open(UinputSettings settings, std::string& error);
  ~UinputSink() override;

  // Any thread; the frame is written before it returns.
  void Deliver(const BMessage& message) override { delivery_->Deliver(message); }
  // The events as they are, in a frame of their own: the device declares every mouse button and
  // the horizontal wheel (DescribeVirtualPointer); the kernel drops any other code.
  void PassThrough(std::span<const InputEvent> frame) override { delivery_->PassThrough(frame); }
  void SourceEnded() override { delivery_->EndSource(); }
  // Every key up to KEY_MICMUTE but the keypad's, the locks and the power keys is declared.
  bool PressShortcut(std::span<const uint16> keys) override {
    return delivery_->PressShortcut(keys);
  }

  UinputSink(const UinputSink&) = delete;
  UinputSink& operator=(const UinputSink&) = delete;

 private:
  UinputSink() = default;

  std::unique_ptr<LayoutFollower> follower_;
  std::unique_ptr<VirtualDevice> device_;
  std::unique_ptr<DescriptorWriter> writer_;
  std::unique_ptr<FrameDelivery> delivery_;  // goes first, releasing on a device still there
};

}  // namespace platform::uinput
