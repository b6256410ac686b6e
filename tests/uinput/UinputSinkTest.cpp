/*
 * Opens the sink under test and collects its warnings. OpenSink fills in a layout and a text pause
 * and hands over to OpenSinkWith, which hooks in the collecting callback before the settings are
 * moved into the sink.
 */
#include "uinput/UinputSinkTest.h"

namespace uinput_testing {

void UinputSinkTest::OpenSink(const std::string& layout, std::chrono::milliseconds text_pause) {
  platform::uinput::UinputSettings settings;
  settings.layout.layout = layout;
  settings.delivery.text_pause = text_pause;
  OpenSinkWith(std::move(settings));
}

void UinputSinkTest::OpenSinkWith(platform::uinput::UinputSettings settings) {
  // Replaces any `warn` the test had set in its settings.
  settings.delivery.warn = [this](const std::string& warning) {
    std::lock_guard lock(warnings_mutex_);
    warnings_.push_back(warning);
  };
  std::string error;
  sink = platform::uinput::UinputSink::Open(std::move(settings), error);
  // A fatal failure leaves just this function; the calling test goes on unless it checks for it.
  ASSERT_NE(sink, nullptr) << error;
}

std::vector<std::string> UinputSinkTest::Warnings() const {
  std::lock_guard lock(warnings_mutex_);
  return warnings_;
}

}  // namespace uinput_testing
