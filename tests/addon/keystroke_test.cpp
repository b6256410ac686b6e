// Keystroke and clipboard actions: the exact messages a press sends, and typing that a settings
// re-read cannot disturb.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "intelliDriver/button_action.h"
#include "platform/Clock.h"
#include "platform/InputPreferences.h"
#include "platform/control/BootDirectory.h"
#include "platform/control/Clock.h"
#include "platform/control/Preferences.h"
#include "support/AddonTest.h"
#include "support/GatedRecorder.h"
#include "support/InotifyWait.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::DownLine;
using testing_support::KeyLine;
using testing_support::MoveLine;
using testing_support::UpLine;
using testing_support::WheelLine;

class KeystrokeTest : public testing_support::AddonTest {
 protected:
  // The file is written before the device is made, and the recorder is cleared after that, so only
  // what the press and the release send is left to check.
  void Press(const std::string& settings) {
    WriteSettings(settings);
    device = std::make_unique<IntelliMouseUSBInputDevice>();
    recorder.Clear();
    device->do_button(0, kButtonPressed);
    device->do_button(0, kButtonReleased);
  }
};

// The size of 1 also shows that the release, which Press sends as well, adds no message.
TEST_F(KeystrokeTest, ClipboardCommandsAreBareMessages) {
  for (auto [code, what] : {std::pair{4, B_CUT}, {5, B_COPY}, {6, B_PASTE}}) {
    Press(std::to_string(code) + "\n");
    ASSERT_EQ(recorder.Messages().size(), 1u) << code;
    EXPECT_EQ(recorder.Messages()[0].what, static_cast<uint32>(what));
    EXPECT_TRUE(recorder.Messages()[0].IsEmpty());
  }
}

// The modifiers 65 are Shift, 1, plus Option, 64. `when` is taken once and expected in both
// messages, since the virtual clock moves only when a test advances it.
TEST_F(KeystrokeTest, EnterAndSpaceAreOneKeyDownWithSevenFields) {
  platform::SetModifiers(B_SHIFT_KEY | B_OPTION_KEY);
  const std::string when = std::to_string(system_time());
  Press("11\n");
  ASSERT_EQ(recorder.Messages().size(), 1u);
  EXPECT_EQ(recorder.Messages()[0].ToString(),
            "'_KYD' key:int32=71 when:int64=" + when +
                " be:key_repeat:int32=1 modifiers:int32=65 byte:int8=10 bytes:string=\"\\n\" "
                "raw_char:int32=10");
  Press("12\n");
  ASSERT_EQ(recorder.Messages().size(), 1u);
  EXPECT_EQ(recorder.Messages()[0].ToString(),
            "'_KYD' key:int32=94 when:int64=" + when +
                " be:key_repeat:int32=1 modifiers:int32=65 byte:int8=32 bytes:string=\" \" "
                "raw_char:int32=32");
}

struct TextCase {
  const char* name;
  std::string settings;
  std::vector<int> bytes;  // "byte" and "raw_char" of each message
};

class TypeTextTest : public KeystrokeTest, public ::testing::WithParamInterface<TextCase> {};

// Typed text has five fields; unlike Enter and space above, it carries neither "key" nor "bytes".
// The counts are asserted first, so that no index below can run past the end.
TEST_P(TypeTextTest, SendsOneKeyDownPerByte) {
  Press(GetParam().settings);
  const auto messages = recorder.Messages();
  ASSERT_EQ(messages.size(), GetParam().bytes.size());
  for (size_t i = 0; i < messages.size(); ++i) {
    const BMessage& key = messages[i];
    EXPECT_EQ(key.what, static_cast<uint32>(B_KEY_DOWN));
    ASSERT_EQ(key.CountFields(), 5);
    const char* names[] = {"when", "be:key_repeat", "modifiers", "byte", "raw_char"};
    for (int f = 0; f < 5; ++f) EXPECT_EQ(key.FieldAt(f).name, names[f]);
    EXPECT_EQ(key.FieldAt(3).type, FieldType::kInt8);
    EXPECT_EQ(key.FieldAt(3).integer, GetParam().bytes[i]) << i;
    EXPECT_EQ(key.FieldAt(4).integer, GetParam().bytes[i]) << i;
  }
}

// Bytes are compared as int8, so those above 127 are negative: 0xC3 is 195 - 256 = -61, 0xA9 is
// -87 and 0xE9 is -23. The two bytes of one UTF-8 character thus make two messages. A newline ends
// the text, but a carriage return before it is typed.
INSTANTIATE_TEST_SUITE_P(
    Texts, TypeTextTest,
    ::testing::Values(TextCase{"abc", "13 abc\n", {97, 98, 99}},
                      TextCase{"two_bytes_of_e_acute", "13 \xc3\xa9\n", {-61, -87}},
                      TextCase{"latin1_byte", "13 \xe9\n", {-23}},
                      TextCase{"carriage_return_last", "13 ok\r\n", {111, 107, 13}},
                      TextCase{"empty_text_sends_nothing", "13", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeystrokeTest, ALongTextIsTypedWholeAndReadsTheClockAndModifiersForEachByte) {
  Press("13 " + std::string(2999, 'z') + "\n");
  const auto messages = recorder.Messages();
  // Every byte must arrive, and the last one is checked too, so a text cut short or ended wrongly
  // would show.
  ASSERT_EQ(messages.size(), 2999u);
  int8 byte = 0;
  EXPECT_EQ(messages.back().FindInt8("byte", &byte), B_OK);
  EXPECT_EQ(byte, 'z');

  // "when" and "modifiers" are read afresh: change both while the text is being typed.
  class ChangingRecorder : public testing_support::RecordingObserver {
    // Runs after a message has been composed and before the next one is. The first therefore
    // carries the starting time and no modifiers, the second a time 10 later and Shift, which the
    // XOR has switched on.
    status_t MessageEnqueued(std::unique_ptr<BMessage> message) override {
      platform::AdvanceVirtualClock(10);
      platform::SetModifiers(modifiers() ^ B_SHIFT_KEY);
      return RecordingObserver::MessageEnqueued(std::move(message));
    }
  } changing;
  platform::SetObserver(&changing);
  WriteSettings("13 ab\n");
  device->read_settings_file();
  platform::SetModifiers(0);
  const bigtime_t start = system_time();
  // Pressed without a release, as only the typing matters here.
  device->do_button(0, kButtonPressed);
  // Put back before the assertions: a failing ASSERT leaves the test at once, and `changing` is
  // destroyed with it.
  platform::SetObserver(&recorder);
  const auto typed = changing.Messages();
  ASSERT_EQ(typed.size(), 2u);
  int64 when[2];
  int32 mods[2];
  for (int i = 0; i < 2; ++i) {
    typed[i].FindInt64("when", &when[i]);
    typed[i].FindInt32("modifiers", &mods[i]);
  }
  EXPECT_EQ(when[0], start);
  EXPECT_EQ(when[1], start + 10);
  EXPECT_EQ(mods[0], 0);
  EXPECT_EQ(mods[1], B_SHIFT_KEY);
}

// The release comes first, on a new device for each code, so it has no press before it. After the
// press the action must not count as down, since there is nothing for a release to undo.
TEST_F(KeystrokeTest, NoCodeEverSendsAKeyUpOrActsOnARelease) {
  for (int code : {4, 5, 6, 11, 12, 13}) {
    WriteSettings(std::to_string(code) + " text\n");
    device = std::make_unique<IntelliMouseUSBInputDevice>();
    recorder.Clear();
    device->do_button(0, kButtonReleased);
    EXPECT_THAT(recorder.Messages(), IsEmpty()) << code;
    device->do_button(0, kButtonPressed);
    for (const BMessage& message : recorder.Messages()) {
      EXPECT_NE(message.what, static_cast<uint32>(B_KEY_UP));
    }
    EXPECT_FALSE(device->ActionAt(0).IsDown());
  }
}

// The gate holds the typing after its first message while the settings are re-read. The text under
// way must stay "old" to its end, although the action already holds "new" when the assertions run.
TEST_F(KeystrokeTest, ARereadingDuringTypingDoesNotChangeTheTextBeingTyped) {
  WriteSettings("13 old\n");
  StartDevice();
  PlugMouse("m1");
  testing_support::GatedRecorder gate([](const BMessage&) { return true; });
  platform::SetObserver(&gate);
  // Waiting here would never end: the report cannot be finished while the gate holds its first
  // message, and the gate is opened further down by this same thread.
  ASSERT_TRUE(bus.QueueReport("m1", {0x01, 0, 0, 0}, /*wait=*/false));
  gate.WaitUntilHeld();  // 'o' is on its way out; "ld" still to come
  WriteSettings("13 new\n");
  device->Control(nullptr, nullptr, B_MOUSE_ACCELERATION_CHANGED, nullptr);  // does not wait
  gate.Open();
  ASSERT_TRUE(bus.WaitHandled("m1"));
  EXPECT_THAT(gate.Lines("event"), ElementsAre(KeyLine('o'), KeyLine('l'), KeyLine('d')));
  EXPECT_STREQ(device->ActionAt(0).Argument(), "new");
  // The device goes while the gate it may still report to exists, and the observer is put back
  // before the gate leaves scope.
  device.reset();
  platform::SetObserver(&recorder);
}

// How many of this process's descriptors are open on `path`.
int DescriptorsOn(const std::string& path) {
  std::error_code failure;
  // The links in /proc/self/fd show resolved paths, so the wanted path has to be resolved as well
  // before the two can compare equal.
  const std::filesystem::path wanted = std::filesystem::canonical(path, failure);
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", failure)) {
    // Kept apart from `failure`: a descriptor may be closed between the listing and the reading of
    // its link, and that must not throw.
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable) == wanted) ++count;
  }
  return count;
}

// The order is forced step by step: the re-read takes the lock and blocks on the pipe, the press
// is queued, and only then is the new assignment written. A press that did not wait for the lock
// would type "old".
TEST_F(KeystrokeTest, APressDuringARereadingWaitsAndActsWithTheNewAssignment) {
  WriteSettings("13 old\n");
  StartDevice();
  PlugMouse("m1");
  // A settings file that is a pipe keeps the re-read (and its lock) waiting until the test writes:
  // the test holds the pipe's writing end open before the re-read opens it.
  const std::string fifo = *platform::ResolvePath(kSettingsPath);
  RemoveBootFile(kSettingsPath);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // both ends: it does not wait
  ASSERT_GE(writer, 0);
  std::thread rereading(
      [&] { device->Control(nullptr, nullptr, B_MOUSE_ACCELERATION_CHANGED, nullptr); });
  // The re-read takes the lock before it opens the pipe, and keeps it while it waits to read. It
  // must have the pipe open before the writer closes, or the pipe's content goes with the writer.
  const bool rereading_holds_the_lock =
      testing_support::WaitWatching(fifo, IN_OPEN, std::chrono::seconds(10), [&] {
        std::unique_lock lock(device->SettingsLock(), std::try_to_lock);
        // Failing to get the lock means that the re-read has it. One descriptor on the pipe is the
        // test's own writer, so two are needed to show that the re-read has opened it as well.
        return !lock.owns_lock() && DescriptorsOn(fifo) >= 2;
      });
  if (!rereading_holds_the_lock) {
    // Closing the writer gives a reader of the pipe its end of file, so the join can return;
    // leaving the test with the thread unjoined would end the whole process.
    close(writer);
    rereading.join();
    FAIL() << "the re-read never opened the settings file";
  }
  recorder.Clear();
  // Does not wait, because the press can be handled only after the write below lets the re-read
  // finish.
  ASSERT_TRUE(bus.QueueReport("m1", {0x01, 0, 0, 0}, /*wait=*/false));
  const std::string content = "13 new\n";
  ASSERT_EQ(write(writer, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  // The re-read sees the end of the file only when the last writing end is closed; until then it
  // would keep waiting for more and hold on to the lock.
  close(writer);
  rereading.join();
  ASSERT_TRUE(bus.WaitHandled("m1"));
  EXPECT_THAT(EventLines(), ElementsAre(KeyLine('n'), KeyLine('e'), KeyLine('w')));
}

}  // namespace
