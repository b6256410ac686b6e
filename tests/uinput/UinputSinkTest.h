// A sink on the mocked /dev/uinput, in the layout a test names, with its warnings kept.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/uinput/UinputSink.h"
#include "uinput/FrameText.h"
#include "uinput/mock/MockUinput.h"

namespace uinput_testing {

class UinputSinkTest : public testing::Test {
 protected:
  // Creates the device; the test fails when that does not work.
  void OpenSink(const std::string& layout = "us",
                std::chrono::milliseconds text_pause = std::chrono::seconds(10));
  // The same with settings of the test's own; the warnings are kept whatever they say.
  void OpenSinkWith(platform::uinput::UinputSettings settings);
  // Every frame written since the device was created.
  std::vector<FrameText> Written() const { return Frames(mock.State().events); }
  std::vector<std::string> Warnings() const;

  uinput_mock::MockUinput mock;
  std::unique_ptr<platform::uinput::UinputSink> sink;

 private:
  mutable std::mutex warnings_mutex_;
  std::vector<std::string> warnings_;
};

}  // namespace uinput_testing
