// The observer of a run without a trace keeps only the device the add-on registered last, to which
// the host addresses its lifecycle calls, and drops every other effect.
#include "trace/registration_observer.h"

#include <gtest/gtest.h>

#include "platform/InputServerDevice.h"
#include "platform/Message.h"

namespace {

using platform::RegisteredDevice;
namespace effect = platform::effect;

int cookie_a, cookie_b;

TEST(RegistrationObserverTest, KeepsTheLastDeviceRegisteredThroughEveryOtherEffect) {
  trace::RegistrationObserver observer;
  EXPECT_EQ(observer.RegisteredDevice(), std::nullopt);

  const std::vector<RegisteredDevice> both = {{"a", B_POINTING_DEVICE, &cookie_a},
                                              {"b", B_POINTING_DEVICE, &cookie_b}};
  EXPECT_EQ(observer.Observe(effect::Registration{both}), B_OK);
  const std::vector<RegisteredDevice> none;
  observer.Observe(effect::Registration{none});
  observer.Observe(effect::FileWrite{"/boot/home/x", "y"});
  observer.Observe(effect::WorkspaceActivation{2});
  EXPECT_EQ(observer.MessageEnqueued(std::make_unique<BMessage>(uint32{'_MMV'})), B_OK);

  const std::optional<RegisteredDevice> registered = observer.RegisteredDevice();
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->name, "b");
  EXPECT_EQ(registered->cookie, &cookie_b);
}

}  // namespace
