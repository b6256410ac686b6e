// The lines the writer gives the commands a recording is made of, exactly: a recorded session is
// read by people too, and its plug lines spell out the device.
#include "script/writer.h"

#include <gtest/gtest.h>

namespace script {
namespace {

// One case: the command goes in, and the line must come back character for character, with no
// newline at its end. The name labels the case in the test's name and in failure output.
struct WrittenLine {
  const char* name;
  Command command;
  std::string line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WrittenLine. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const WrittenLine& written, std::ostream* os) {
  *os << written.name;
}

class WrittenLineTest : public ::testing::TestWithParam<WrittenLine> {};

TEST_P(WrittenLineTest, IsTheLineARecordingHas) {
  EXPECT_EQ(WriteCommand(GetParam().command), GetParam().line);
}

// Starts from the default spec and lets the case change it, so a case states only what differs
// from the default. The parameter is a plain function pointer, so the lambdas passed here cannot
// capture.
DeviceSpec Spec(void (*edit)(DeviceSpec&)) {
  DeviceSpec spec;
  edit(spec);
  return spec;
}

// Defaults are not handled alike: a plug line spells out the default vendor and endpoint, while a
// failure count of 1 is left out, as in "fail d1" against "fail d1 3 nowait".
INSTANTIATE_TEST_SUITE_P(
    Commands, WrittenLineTest,
    ::testing::Values(
        WrittenLine{"wheel_mouse", PlugDevice{"d1", {}},
                    "plug d1 vendor=0x045E type=interrupt dir=in packet=4"},
        WrittenLine{"bulk_out", PlugDevice{"d2", Spec([](DeviceSpec& spec) {
                                             // Hex digits come out in upper case, so 0x1d6b is
                                             // written 0x1D6B.
                                             spec.vendor = 0x1d6b;
                                             spec.bulk = true;
                                             spec.input = false;
                                             spec.packet_size = 64;
                                           })},
                    "plug d2 vendor=0x1D6B type=bulk dir=out packet=64"},
        WrittenLine{"no_configuration", PlugDevice{"d3", Spec([](DeviceSpec& spec) {
                                                     // With no configuration the type, dir and packet
                                                     // words go too, and "config=none" stands in their
                                                     // place.
                                                     spec.configuration = ConfigurationKind::kNone;
                                                   })},
                    "plug d3 vendor=0x045E config=none"},
        WrittenLine{"no_endpoint",
                    PlugDevice{"d4", Spec([](DeviceSpec& spec) { spec.has_endpoint = false; })},
                    "plug d4 vendor=0x045E endpoint=none"},
        WrittenLine{"report", QueueReport{"d1", {0x00, 0x05, 0xfb, 0x7f}, true},
                    "report d1 00 05 fb 7f"},
        WrittenLine{"short_report_nowait", QueueReport{"d1", {0x02}, false}, "report d1 02 nowait"},
        WrittenLine{"one_failure", QueueFailures{"d1", 1, true}, "fail d1"},
        WrittenLine{"failures", QueueFailures{"d1", 3, false}, "fail d1 3 nowait"},
        WrittenLine{"advance", AdvanceClock{1'500'000}, "advance 1500000us"},
        WrittenLine{"settings_file",
                    WriteFile{"/boot/home/config/settings/intelliMouse", "0\n13 \"hi\"\n"},
                    R"(file /boot/home/config/settings/intelliMouse "0\n13 \"hi\"\n")"},
        WrittenLine{"remove", RemoveFile{"/boot/home/config/settings/intelliMouse"},
                    "remove /boot/home/config/settings/intelliMouse"},
        WrittenLine{"control", ControlDevice{9}, "control 9"},
        WrittenLine{"unload", CallDevice{DeviceCall::kUnload}, "unload"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace script
