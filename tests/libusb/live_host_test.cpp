// The input_server host in live mode over a mocked USB bus: reports at the device become the exact
// events of the trace, the mouse goes back to the kernel's driver at the end, and --list-devices
// prints what libusb can open.
#include <csignal>
#include <map>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "device_list.h"
#include "libusb/LiveHostTest.h"
#include "notify_listener.h"
#include "platform/Clock.h"
#include "service_ready.h"
#include "support/Fifo.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using usb_mock::DeviceSpec;

using LiveHostTest = testing_support::LiveHostTest;

class LiveTraceTest : public LiveHostTest, public ::testing::WithParamInterface<int> {};

// Buttons 0 to 2 act as the three mouse buttons; the default mouse speed scales moves larger than
// one count by four. Both presses of the one report are a click and a double click, whatever the
// real clock does between reports.
TEST_P(LiveTraceTest, ReportsBecomeTheExactEventsUntilTheSignalStopsEverything) {
  WriteSettings("0\n1\n2\n43\n43\n");
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  const bigtime_t before = system_time();
  StartHost(LiveSettings());
  ASSERT_TRUE(mouse.WaitForReader());
  for (std::vector<uint8_t> report : {std::vector<uint8_t>{0x00, 0x01, 0xff, 0x00},
                                      {0x00, 0x05, 0xfb, 0x00},
                                      {0x00, 0x00, 0x00, 0x01},
                                      {0x00, 0x00, 0x00, 0xff},
                                      {0x01, 0x05, 0x05},
                                      {0x06, 0x03, 0x00, 0x00},
                                      {0x00, 0x00, 0x00, 0x00}}) {
    Send(mouse, report);
  }
  const LiveRun::Result result = EndHost(GetParam());
  const bigtime_t after = system_time();
  ASSERT_TRUE(result.ok) << result.message;
  session.reset();

  const std::string trace = LiveTrace();
  EXPECT_THAT(
      testing_support::Comparable(trace, "event"),
      ElementsAre("event     _MMV buttons=0 y=1 x=1", "event     _MMV buttons=0 y=20 x=20",
                  "event     _MWC be:wheel_delta_y=-2.0", "event     _MWC be:wheel_delta_y=2.0",
                  "event     _MMV buttons=0 y=0 x=12", "event     _MDN x=0 y=0 buttons=2 clicks=1",
                  "event     _MDN x=0 y=0 buttons=6 clicks=2", "event     _MUP x=0 y=0 buttons=4",
                  "event     _MUP x=0 y=0 buttons=0"))
      << trace;
  // Stamped on the real clock, while the run lasted.
  for (const std::string& line : host_testing::LinesStartingWith(trace, "event ")) {
    const size_t at = line.find(" when=");
    ASSERT_NE(at, std::string::npos) << line;
    const bigtime_t when = std::stoll(line.substr(at + 6));
    EXPECT_GE(when, before) << line;
    EXPECT_LE(when, after) << line;
  }
  EXPECT_THAT(host_testing::LinesStartingWith(trace, "usb "),
              Contains("usb       001/002 control type=0x21 request=0x0b value=1 index=0 length=0 "
                       "ok"));
  EXPECT_THAT(testing_support::Comparable(trace, "thread"),
              ElementsAre("thread    start \"USB intelliMouse #1\" priority=104",
                          "thread    end \"USB intelliMouse #1\""));
  // The desktop's own driver has the mouse back.
  EXPECT_TRUE(mouse.WaitUntilClosed());
  EXPECT_EQ(mouse.KernelDriver(0), "usbhid");
  EXPECT_THAT(mouse.Calls(), Contains("attach 0"));
}

INSTANTIATE_TEST_SUITE_P(Signals, LiveTraceTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                           return info.param == SIGINT ? "SIGINT" : "SIGTERM";
                         });

// The listing's entries, one a device: its first line and the indented lines under it.
std::vector<std::string> Entries(const std::string& listing) {
  std::vector<std::string> entries;
  for (const std::string& line : host_testing::Lines(listing)) {
    if (line.rfind("    ", 0) == 0 && !entries.empty()) {
      entries.back() += "\n" + line.substr(4);
    } else {
      entries.push_back(line);
    }
  }
  return entries;
}

TEST_F(LiveHostTest, ListsEveryDeviceWithWhatTheRosterWouldDoAndTouchesNone) {
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  usb_mock::DeviceRecord locked = usb_mock::MakeRecord(DeviceSpec{.address = 3});
  locked.opens = false;
  mock->Plug(locked);
  usb_mock::MockUsbDevice& other = mock->Plug(usb_mock::MakeRecord(DeviceSpec{
      .address = 4,
      .vendor_id = 0x046D,
      .product_id = 0xC077,
      .manufacturer = "Logitech",
      .product = "USB Optical Mouse",
      .interfaces = {usb_mock::InterfaceSpec{
          .endpoints = {usb_mock::EndpointSpec{.address = 0x82, .max_packet_size = 8}}}}}));

  std::ostringstream out, err;
  EXPECT_EQ(ListUsbDevices("libusb", out, err), 0);
  EXPECT_THAT(Entries(out.str()),
              UnorderedElementsAre(
                  "001/001 1d6b:0002 Linux 6.1.0 xhci-hcd xHCI Host Controller\n"
                  "endpoint 0x81 interrupt in packet 4\n"
                  "not taken: vendor 1d6b is not Microsoft 045e, Logitech 046d or Primax 0461",
                  "001/002 045e:0040 Microsoft Microsoft 3-Button Mouse with IntelliEye(TM)\n"
                  "endpoint 0x81 interrupt in packet 4\n"
                  "taken: a wheel mouse the add-on reads",
                  "001/003 045e:0040 (no name)\n"
                  "cannot be opened: B_IO_ERROR\n"
                  "fix: replug it, or look at the kernel's log (dmesg)",
                  "001/004 046d:c077 Logitech USB Optical Mouse\n"
                  "endpoint 0x82 interrupt in packet 8\n"
                  "not taken: its reports are 8 bytes, not the 4 of a wheel mouse"))
      << out.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_THAT(mouse.Calls(), IsEmpty());
  EXPECT_THAT(other.Calls(), IsEmpty());
  EXPECT_TRUE(mouse.WaitUntilClosed());
  EXPECT_EQ(mouse.KernelDriver(0), "usbhid");
}

TEST_F(LiveHostTest, ASignalEndsAButtonsCommandAndGivesTheMouseBack) {
  // Button 0 runs a command that tells the test it started and then ignores SIGTERM for ten
  // minutes, far beyond any bound of this test.
  testing_support::Fifo started((dir / "started").string());
  WriteSettings("8 trap '' TERM; echo up > '" + started.path() + "'; exec sleep 600\n");
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  SessionSettings settings = LiveSettings();
  settings.dry_run = false;
  StartHost(settings);
  ASSERT_TRUE(mouse.WaitForReader());
  mouse.QueueReport({0x01, 0x00, 0x00, 0x00});  // the reader stays in the command
  ASSERT_EQ(started.ReadLine(), "up");

  // The grace, then SIGKILL; without them the run would outlast EndHost's bound.
  const LiveRun::Result result = EndHost(SIGTERM);
  EXPECT_TRUE(result.ok) << result.message;
  session.reset();
  EXPECT_TRUE(mouse.WaitUntilClosed());
  EXPECT_EQ(mouse.KernelDriver(0), "usbhid");
}

// Under a service manager that asks for readiness, live mode says READY=1 once, when its device
// runs: until then the manager holds back a reload rather than send a SIGHUP.
TEST_F(LiveHostTest, TellsTheServiceManagerOnceThatItIsReady) {
  host_testing::NotifyListener manager;
  setenv("NOTIFY_SOCKET", manager.Name().c_str(), 1);
  service_ready::TakeNotifySocket();  // as main does
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartHost(LiveSettings());
  EXPECT_EQ(manager.Receive(std::chrono::seconds(30)), "READY=1");
  ASSERT_TRUE(mouse.WaitForReader());
  ASSERT_TRUE(EndHost(SIGTERM).ok);
  EXPECT_EQ(manager.Receive(std::chrono::milliseconds(0)), std::nullopt);
}

TEST_F(LiveHostTest, ListsEveryDeviceAsOneJsonObjectALine) {
  PlugFixtureMouse();
  usb_mock::DeviceRecord locked = usb_mock::MakeRecord(DeviceSpec{.address = 3});
  locked.opens = false;
  mock->Plug(locked);

  std::ostringstream out, err;
  EXPECT_EQ(ListUsbDevices("libusb", out, err, TraceFormatKind::kJson), 0);
  std::map<std::string, nlohmann::json> devices;
  for (const std::string& line : host_testing::Lines(out.str())) {
    const nlohmann::json device = nlohmann::json::parse(line);
    devices[device.at("device")] = device;
  }
  ASSERT_EQ(devices.size(), 3u) << out.str();
  const nlohmann::json& mouse = devices["001/002"];
  EXPECT_EQ(mouse["vendor_id"], "045e");
  EXPECT_EQ(mouse["product_id"], "0040");
  EXPECT_EQ(mouse["manufacturer"], "Microsoft");
  EXPECT_EQ(mouse["taken"], true);
  EXPECT_EQ(mouse["endpoint"]["address"], 0x81);
  EXPECT_EQ(mouse["endpoint"]["packet"], 4);
  EXPECT_TRUE(mouse["fix"].is_null());
  const nlohmann::json& hub = devices["001/001"];
  EXPECT_EQ(hub["taken"], false);
  EXPECT_THAT(hub["reason"].get<std::string>(), ::testing::HasSubstr("vendor 1d6b"));
  const nlohmann::json& closed = devices["001/003"];
  EXPECT_EQ(closed["opened"], false);
  EXPECT_TRUE(closed["endpoint"].is_null());
  EXPECT_TRUE(closed["manufacturer"].is_null());
  EXPECT_FALSE(closed["fix"].is_null());
}

}  // namespace
