#include "platform/uinput/UinputSink.h"

#include <cstring>

#include <fmt/format.h>

namespace platform::uinput {

std::unique_ptr<UinputSink> UinputSink::Open(UinputSettings settings, std::string& error) {
  std::unique_ptr<UinputSink> sink(new UinputSink);
  std::unique_ptr<KeyboardLayout> layout;
  if (settings.layout_sources.empty()) {
    layout = KeyboardLayout::Compile(settings.layout, error);
  } else {
    sink->follower_ = LayoutFollower::Start(std::move(settings.layout_sources),
                                            std::move(settings.layout_detail), layout, error);
    if (sink->follower_) {
      settings.delivery.layout_update = [follower = sink->follower_.get()] {
        return follower->Update();
      };
    }
  }
  if (!layout) return nullptr;
  sink->device_ = VirtualDevice::Create(DescribeVirtualPointer(*layout), settings.node, error);
  if (!sink->device_) return nullptr;
  MessageTranslator::Warn warn = settings.delivery.warn;
  sink->writer_ = std::make_unique<DescriptorWriter>(
      sink->device_->Descriptor(), [warn, node = settings.node](int error) {
        if (warn) {
          warn(
              fmt::format("cannot write to the virtual pointer through {}: {}; its events are lost",
                          node, std::strerror(error)));
        }
      });
  sink->delivery_ = std::make_unique<FrameDelivery>(std::move(layout), *sink->writer_,
                                                    std::move(settings.delivery));
  return sink;
}

UinputSink::~UinputSink() = default;

}  // namespace platform::uinput
