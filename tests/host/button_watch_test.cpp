// The live service's view of the mice: the roster's verdict on each device while the kit has it,
// and each change of a mouse's button bits queued, with the button's action, while someone listens.
#include "button_watch.h"

#include <poll.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/usb/SimulatedBus.h"

namespace {

using platform::usb::BackendDevice;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Opens each device as the roster does first thing, and lets go of one when it leaves.
class OpeningListener final : public platform::usb::BusListener {
 public:
  void Take(std::vector<std::unique_ptr<BackendDevice>> present) {
    for (auto& device : present) DeviceArrived(std::move(device));
  }
  void DeviceArrived(std::unique_ptr<BackendDevice> device) override {
    device->Open();
    devices.push_back(std::move(device));
  }
  void DeviceLeft(const std::string& name) override {
    std::erase_if(devices, [&](const auto& device) { return device->Name() == name; });
  }
  bool WaitUntilDelivered(std::chrono::milliseconds) override { return true; }

  std::vector<std::unique_ptr<BackendDevice>> devices;
};

bool Readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 0) == 1;
}

// One report through the wrapped device, as the add-on's reader asks for it.
void Read(platform::usb::SimulatedBus& bus, BackendDevice& device, std::vector<uint8> report) {
  ASSERT_TRUE(bus.QueueReport(device.Name(), report, false));
  uint8 data[4] = {};
  uint32 length = 0;
  ASSERT_EQ(device.InterruptTransfer(0x81, data, sizeof data, &length), B_OK);
  ASSERT_EQ(length, report.size());
}

std::tuple<std::string, int, bool, int> Fields(const ButtonTransition& press) {
  return {press.mouse.data(), press.button, press.pressed, press.code};
}

TEST(ButtonWatchTest, ShowsTheRostersVerdictOnEachDeviceWhileTheKitHasIt) {
  platform::usb::SimulatedBus bus;
  ASSERT_TRUE(bus.Plug(platform::usb::WheelMouse("001/004")));
  ButtonWatch watch(bus, "/dev/bus/usb/");
  OpeningListener listener;
  listener.Take(watch.Watch(&listener));
  platform::usb::SimulatedDevice locked = platform::usb::WheelMouse("001/005", 0x046D);
  locked.open_fails = true;
  ASSERT_TRUE(bus.Plug(locked));
  ASSERT_TRUE(bus.Plug(platform::usb::WheelMouse("001/006", 0x1532)));

  EXPECT_TRUE(watch.TakeMiceChanged());
  EXPECT_TRUE(Readable(watch.Presses().Fd()));
  const std::vector<WatchedMouse> mice = watch.Mice();
  ASSERT_EQ(mice.size(), 3u);
  EXPECT_EQ(mice[0], (WatchedMouse{"001/004", 0x045E, 0x0040, "/dev/bus/usb/001/004", true,
                                   "taken: a wheel mouse the add-on reads"}));
  EXPECT_FALSE(mice[1].taken);
  EXPECT_EQ(mice[1].verdict,
            "cannot be opened: B_ERROR; fix: replug it, or look at the kernel's "
            "log (dmesg)");
  EXPECT_FALSE(mice[2].taken);
  EXPECT_THAT(mice[2].verdict, ::testing::StartsWith("not taken: vendor 1532 is not "));

  ASSERT_TRUE(bus.Unplug("001/004"));
  EXPECT_TRUE(watch.TakeMiceChanged());
  EXPECT_EQ(watch.Mice().size(), 2u);
  EXPECT_EQ(watch.Mice()[0].name, "001/005");
  watch.Unwatch(&listener);
}

TEST(ButtonWatchTest, QueuesEachButtonChangeWithItsActionOnlyWhileListening) {
  platform::usb::SimulatedBus bus;
  ASSERT_TRUE(bus.Plug(platform::usb::WheelMouse("input/event5")));
  ButtonWatch watch(bus, "/dev/");
  OpeningListener listener;
  listener.Take(watch.Watch(&listener));
  ASSERT_EQ(listener.devices.size(), 1u);
  BackendDevice& mouse = *listener.devices[0];
  std::vector<ButtonTransition> presses;
  uint64_t dropped = 0;
  watch.Presses().Take(presses, dropped);  // the mouse's arrival woke it

  // Nobody listens: the left button goes down unseen, but the bits are kept for the next report.
  ASSERT_NO_FATAL_FAILURE(Read(bus, mouse, {0x01, 0, 0, 0}));
  EXPECT_FALSE(Readable(watch.Presses().Fd()));

  watch.SetCodes({0, 1, 2, 22, 21});
  watch.SetListening(true);
  ASSERT_NO_FATAL_FAILURE(Read(bus, mouse, {0x01, 5, 0, 0}));  // held, and moved: no change
  EXPECT_FALSE(Readable(watch.Presses().Fd()));
  ASSERT_NO_FATAL_FAILURE(Read(bus, mouse, {0x09, 0, 0, 0}));
  EXPECT_TRUE(Readable(watch.Presses().Fd()));
  ASSERT_NO_FATAL_FAILURE(Read(bus, mouse, {0x00, 0, 0, 0}));
  ASSERT_NO_FATAL_FAILURE(Read(bus, mouse, {0x02, 0}));        // short: the add-on does not take it
  ASSERT_NO_FATAL_FAILURE(Read(bus, mouse, {0x22, 0, 0, 0}));  // bit 5 is no button of its
  watch.SetListening(false);
  ASSERT_NO_FATAL_FAILURE(Read(bus, mouse, {0x00, 0, 0, 0}));

  presses.clear();
  watch.Presses().Take(presses, dropped);
  std::vector<std::tuple<std::string, int, bool, int>> fields;
  for (const ButtonTransition& press : presses) fields.push_back(Fields(press));
  EXPECT_THAT(fields, ElementsAre(std::tuple{"input/event5", 3, true, 22},
                                  std::tuple{"input/event5", 0, false, 0},
                                  std::tuple{"input/event5", 3, false, 22},
                                  std::tuple{"input/event5", 1, true, 1}));
  EXPECT_EQ(dropped, 0u);
  EXPECT_FALSE(Readable(watch.Presses().Fd()));
  watch.Unwatch(&listener);
}

TEST(PressQueueTest, AFullQueueDropsAndCountsWhatItCannotHold) {
  PressQueue queue;
  ButtonTransition press;
  for (size_t i = 0; i < PressQueue::kCapacity + 3; ++i) {
    press.button = static_cast<int32>(i % kButtonCount);
    queue.Push(press);
  }
  EXPECT_TRUE(Readable(queue.Fd()));
  std::vector<ButtonTransition> taken;
  uint64_t dropped = 0;
  queue.Take(taken, dropped);
  ASSERT_EQ(taken.size(), PressQueue::kCapacity);
  EXPECT_EQ(dropped, 3u);
  EXPECT_EQ(taken.back().button, static_cast<int32>((PressQueue::kCapacity - 1) % kButtonCount));
  EXPECT_FALSE(Readable(queue.Fd()));
  // Room again, and the count starts over.
  queue.Push(press);
  taken.clear();
  queue.Take(taken, dropped);
  EXPECT_EQ(taken.size(), 1u);
  EXPECT_EQ(dropped, 0u);
}

}  // namespace
