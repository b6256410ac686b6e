// What live mode says before it starts and on SIGHUP: the mice it may not open, with the fix; no
// mouse at all; traps in the settings file; a re-read.
#include "live_notes.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_test_support.h"
#include "notes.h"

namespace host_testing {
namespace {

using platform::usb::SurveyedDevice;
using ::testing::HasSubstr;

// Fills in a complete listing and leaves the product id at its default, which the notes print as
// 0000. That way the vendor and the open status are what set one device apart from another in
// these tests.
SurveyedDevice Device(const char* name, uint16 vendor, status_t open_status) {
  SurveyedDevice device;
  device.listing.name = name;
  device.listing.vendor_id = vendor;
  device.listing.has_configuration = true;
  device.listing.has_interface = true;
  device.listing.endpoint = platform::usb::EndpointDescriptor{0x81, 0x03, 4};
  device.open_status = open_status;
  return device;
}

// Verbosity is shared by the whole process, so it is set before the notes are made and put back to
// normal before returning; otherwise a quiet case would silence the tests that run after it.
std::string NotesFor(const std::vector<SurveyedDevice>& devices, Verbosity verbosity) {
  notes::SetVerbosity(verbosity);
  ::testing::internal::CaptureStderr();
  live_notes::NoteDevices(devices);
  notes::SetVerbosity(Verbosity::kNormal);
  // Ends the capture as well as reading it, which has to happen before another call can start a
  // new one.
  return ::testing::internal::GetCapturedStderr();
}

TEST(LiveNotesTest, AMouseThatCannotBeOpenedIsNamedWithTheFix) {
  const std::string said = NotesFor({Device("001/001", 0x1D6B, B_PERMISSION_DENIED),
                                     Device("001/002", 0x045E, B_PERMISSION_DENIED)},
                                    Verbosity::kNormal);
  EXPECT_THAT(said, HasSubstr("input_server: 001/002 (045e:0000) may be a wheel mouse, but "
                              "cannot be opened: permission denied; fix: install the udev rule"));
  // Another vendor's device (a root hub) is never the user's to open: nothing about it.
  EXPECT_THAT(said, ::testing::Not(HasSubstr("001/001")));
  // A mouse that cannot be opened does not count as found, so this note comes in addition to the
  // one with the fix.
  EXPECT_THAT(said, HasSubstr("input_server: no wheel mouse found"));
}

TEST(LiveNotesTest, AMouseToTakeNeedsNoNoteButVerboseSaysWhatEachDeviceIs) {
  const std::vector<SurveyedDevice> devices = {Device("001/001", 0x1D6B, B_OK),
                                               Device("001/002", 0x046D, B_OK)};
  // The second device can be taken, which also holds back the "no wheel mouse found" note.
  EXPECT_EQ(NotesFor(devices, Verbosity::kNormal), "");
  const std::string verbose = NotesFor(devices, Verbosity::kVerbose);
  EXPECT_THAT(verbose, HasSubstr("001/002 (046d:0000): taken: a wheel mouse the add-on reads"));
  EXPECT_THAT(verbose, HasSubstr("001/001 (1d6b:0000): not taken: vendor 1d6b"));
}

TEST(LiveNotesTest, QuietSaysNothingEvenWithoutAMouse) {
  EXPECT_EQ(NotesFor({}, Verbosity::kQuiet), "");
  EXPECT_THAT(NotesFor({}, Verbosity::kNormal), HasSubstr("no wheel mouse found"));
}

struct SettingsNote {
  const char* name;
  std::optional<std::string> content;  // none: no file
  // Picks between the note made before the start (false) and the one made on a re-read (true).
  bool reread;
  std::string note;  // empty: none
};

class LiveSettingsNoteTest : public ::testing::TestWithParam<SettingsNote> {};

TEST_P(LiveSettingsNoteTest, SaysWhatTheSettingsFileGives) {
  TempDir boot;
  // Without content even the settings directory is not made, so the "Missing" row runs against an
  // empty boot directory.
  if (GetParam().content) {
    std::filesystem::create_directories(boot / "home/config/settings");
    WriteFile(boot / "home/config/settings/intelliMouse", *GetParam().content);
  }
  ::testing::internal::CaptureStderr();
  live_notes::NoteSettings(boot.path().string(), GetParam().reread);
  const std::string said = ::testing::internal::GetCapturedStderr();
  // An empty note asks for complete silence, while other notes are matched as a part of the text,
  // since the full text may hold the temporary path.
  if (GetParam().note.empty()) {
    EXPECT_EQ(said, "");
  } else {
    EXPECT_THAT(said, HasSubstr(GetParam().note));
  }
}

// The same clean file is silent at the start but confirmed on a re-read; a file with a trap gives
// its warning count in both cases.
INSTANTIATE_TEST_SUITE_P(
    Files, LiveSettingsNoteTest,
    ::testing::Values(
        SettingsNote{"Clean", "0\n1\n2\n0\n0\n", false, ""},
        SettingsNote{"CleanReread", "0\n1\n2\n0\n0\n", true, "settings re-read from "},
        SettingsNote{"Traps", "# mine\n0\n", false, "(1 warning; input_server check "},
        SettingsNote{"TrapsReread", "0\n1\n", true, "(1 warning; input_server check "},
        SettingsNote{"Missing", std::nullopt, false, "every button does nothing"}),
    [](const auto& info) { return info.param.name; });

// What is no settings file to check is said so at once: a FIFO would hold up the run (and a
// SIGHUP's re-read, and so every signal after it) until something wrote to it, and a device has
// no end.
TEST(LiveSettingsNoteTest, WhatIsNoFileIsSaidAtOnce) {
  TempDir boot;
  const std::filesystem::path folder = boot / "home/config/settings";
  std::filesystem::create_directories(folder);
  const auto note = [&] {
    ::testing::internal::CaptureStderr();
    live_notes::NoteSettings(boot.path().string(), true);
    return ::testing::internal::GetCapturedStderr();
  };
  ASSERT_EQ(mkfifo((folder / "intelliMouse").c_str(), 0600), 0);
  EXPECT_THAT(note(), HasSubstr("not checked: a FIFO, not a regular file"));
  std::filesystem::remove(folder / "intelliMouse");
  // Through a link, inside the boot directory: it has no /dev/zero.
  std::filesystem::create_symlink("/dev/zero", folder / "intelliMouse");
  EXPECT_THAT(note(), HasSubstr("(No such file or directory): every button does nothing"));
  std::filesystem::remove(folder / "intelliMouse");
  WriteFile(folder / "intelliMouse", "0\n1\n2\n0\n0\n" + std::string(size_t{1} << 20, ' '));
  EXPECT_THAT(note(), HasSubstr("not checked: larger than 1 MiB"));
}

}  // namespace
}  // namespace host_testing
