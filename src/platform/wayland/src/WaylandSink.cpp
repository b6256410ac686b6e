/*
 * Builds the sink from the bottom up: connection, layout, virtual devices, watcher, then delivery.
 * A step that fails returns null, and what was built so far is destroyed with the sink.
 */
#include "platform/wayland/WaylandSink.h"

namespace platform::wayland {

std::unique_ptr<WaylandSink> WaylandSink::Open(WaylandSinkSettings settings, std::string& error) {
  std::unique_ptr<WaylandSink> sink(new WaylandSink);
  sink->connection_ = WaylandConnection::Open(settings.display, error);
  if (!sink->connection_) return nullptr;

  std::unique_ptr<uinput::KeyboardLayout> layout;
  if (settings.layout_sources.empty()) {
    layout = uinput::KeyboardLayout::Compile(settings.layout, error);
  } else {
    // Asked once: the keymap goes to the compositor with the keyboard, and stays.
    uinput::LayoutFollower::Start(std::move(settings.layout_sources),
                                  std::move(settings.layout_detail), layout, error);
  }
  if (!layout) return nullptr;

  // Must come before Watch, as it makes a round trip, and before the layout is moved into the
  // delivery.
  sink->input_ = VirtualInput::Create(*sink->connection_, *layout, error);
  if (!sink->input_) return nullptr;
  sink->connection_->Watch(std::move(settings.lost));
  settings.delivery.layout_update = nullptr;
  sink->delivery_ = std::make_unique<uinput::FrameDelivery>(std::move(layout), *sink->input_,
                                                            std::move(settings.delivery));
  return sink;
}

// connection_ goes last, with the members, because the devices are still destroyed through it.
WaylandSink::~WaylandSink() {
  delivery_.reset();
  input_.reset();
}

}  // namespace platform::wayland
