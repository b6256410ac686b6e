// Delivery from several enqueueing threads at once onto one descriptor (a pipe here): every frame
// arrives whole, what is left down is released at the end, and nothing is written after it; what
// a source that ends held is released then, and a frame passed through arrives as it came.
#include <fcntl.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/InputServerDevice.h"
#include "platform/uinput/FrameDelivery.h"
#include "support/SourceThread.h"
#include "uinput/AddonMessages.h"
#include "uinput/FrameText.h"

namespace {

using namespace platform::uinput;
using namespace uinput_testing;

// Delivery writes into a pipe that the fixture owns, and the tests read the other end once their
// threads have joined. The writer borrows the descriptor, so the fixture closes both ends itself.
class FrameDeliveryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(fds_, O_CLOEXEC), 0);
    // Room for everything the tests write, so no writer ever waits for the reader.
    ASSERT_GE(fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20), 1 << 20);
    std::string error;
    // Named outright, because with no name the layout would come from the environment.
    LayoutNames us;
    us.layout = "us";
    auto layout = KeyboardLayout::Compile(us, error);
    ASSERT_NE(layout, nullptr) << error;
    writer_ = std::make_unique<DescriptorWriter>(fds_[1]);
    delivery = std::make_unique<FrameDelivery>(std::move(layout), *writer_, DeliverySettings{});
  }
  void TearDown() override {
    // Delivery uses *writer_, which as a later member would be destroyed before it. Resetting it
    // here ends it while the writer exists and the pipe is open.
    delivery.reset();
    close(fds_[0]);
    close(fds_[1]);
  }

  // Everything written so far.
  std::vector<FrameText> Written() {
    // Events are gathered across reads before they are cut into frames. A full buffer of 64 events
    // holds 21 three-event frames and one event of the next, which would look broken if each read
    // were cut on its own.
    std::vector<input_event> events;
    // The write end is still open, so a blocking read on the drained pipe would hang.
    // Non-blocking, it returns -1 and ends the loop. What is read is gone from the pipe, so a
    // second call returns just what came since.
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    input_event buffer[64];
    for (ssize_t count; (count = read(fds_[0], buffer, sizeof buffer)) > 0;) {
      EXPECT_EQ(count % sizeof(input_event), 0u);
      events.insert(events.end(), buffer, buffer + count / sizeof(input_event));
    }
    return Frames(events);
  }

  std::unique_ptr<FrameDelivery> delivery;

 private:
  int fds_[2] = {-1, -1};
  std::unique_ptr<DescriptorWriter> writer_;
};

// The thread's number is in both axes, so a frame mixed from two threads shows: thread 0 sends (1,
// -1) and must appear as REL_X 1 with REL_Y 1. The counts then show that no thread lost or
// repeated a frame. The order between threads is left open.
TEST_F(FrameDeliveryTest, FramesFromManyThreadsArriveWholeAndAllOfThem) {
  // With its SYN_REPORT a frame is three events, so 2000 frames take 144000 bytes at 24 bytes an
  // event. That is more than a pipe's usual 64 KiB, and nothing reads until the threads have
  // joined, hence the larger pipe.
  constexpr int kThreads = 4, kMessages = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kMessages; ++i)
        delivery->Deliver(uinput_testing::Motion(t + 1, -(t + 1)));
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<FrameText> frames = Written();
  ASSERT_EQ(frames.size(), size_t{kThreads * kMessages});
  std::vector<int> per_thread(kThreads);
  for (const FrameText& frame : frames) {
    ASSERT_EQ(frame.size(), 2u);
    const int x = std::stoi(frame[0].substr(std::string("EV_REL REL_X ").size()));
    ASSERT_GE(x, 1);
    ASSERT_LE(x, kThreads);
    EXPECT_EQ(frame[1], "EV_REL REL_Y " + std::to_string(x));
    ++per_thread[x - 1];
  }
  EXPECT_EQ(per_thread, std::vector<int>(kThreads, kMessages));
}

TEST_F(FrameDeliveryTest, TheReleaseAtTheEndComesAfterEveryFrameUnderWay) {
  // Sent before the threads start, so the press is sure to be the first frame.
  delivery->Deliver(MouseDown(B_PRIMARY_MOUSE_BUTTON));
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < 300; ++i) delivery->Deliver(uinput_testing::Motion(1, 0));
    });
  }
  // Finish while the motion goes on; what comes after it is dropped.
  delivery->Finish();
  for (std::thread& thread : threads) thread.join();
  const std::vector<FrameText> frames = Written();
  // How many motions get in before Finish() depends on timing and may be none. The press and its
  // release are the two frames that must be there.
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames.front(), FrameText{"EV_KEY BTN_LEFT 1"});
  EXPECT_EQ(frames.back(), FrameText{"EV_KEY BTN_LEFT 0"});
  for (size_t i = 1; i + 1 < frames.size(); ++i) {
    ASSERT_EQ(frames[i], FrameText{"EV_REL REL_X 1"}) << i;
  }
}

TEST_F(FrameDeliveryTest, FinishReleasesWhatIsDownAndDropsLaterMessages) {
  delivery->Deliver(MouseDown(B_SECONDARY_MOUSE_BUTTON));
  delivery->Finish();
  // Before Finish() this would have pressed the left button, as the mask adds the primary one.
  delivery->Deliver(MouseDown(B_PRIMARY_MOUSE_BUTTON | B_SECONDARY_MOUSE_BUTTON));
  delivery->Deliver(uinput_testing::Motion(3, 3));
  EXPECT_EQ(Written(), (std::vector<FrameText>{{"EV_KEY BTN_RIGHT 1"}, {"EV_KEY BTN_RIGHT 0"}}));
}

// Two mice: the one that ends lets go at once of what its messages and passed events hold, and of
// nothing the other holds. The add-on's buttons are one set for all its mice, so its mask keeps
// the primary button after that button's mouse went; the other mouse's press of it changes no
// bit, and presses it again.
TEST_F(FrameDeliveryTest, ASourceThatEndsReleasesWhatItHeldAndNothingElse) {
  testing_support::SourceThread first, second;
  const platform::InputEvent forward[] = {{EV_KEY, BTN_FORWARD, 1}};
  const platform::InputEvent task[] = {{EV_KEY, BTN_TASK, 1}};
  first.Run([&] {
    delivery->Deliver(MouseDown(B_PRIMARY_MOUSE_BUTTON));
    delivery->PassThrough(forward);
  });
  second.Run([&] {
    delivery->Deliver(MouseDown(B_PRIMARY_MOUSE_BUTTON | B_SECONDARY_MOUSE_BUTTON));
    delivery->PassThrough(task);
    delivery->PassThrough(forward);
  });
  first.Run([&] { delivery->EndSource(); });
  EXPECT_EQ(Written(), (std::vector<FrameText>{{"EV_KEY BTN_LEFT 1"},
                                               {"EV_KEY BTN_FORWARD 1"},
                                               {"EV_KEY BTN_RIGHT 1"},
                                               {"EV_KEY BTN_TASK 1"},
                                               {"EV_KEY BTN_FORWARD 1"},
                                               {"EV_KEY BTN_LEFT 0"}}));

  second.Run([&] {
    delivery->Deliver(MouseUp(B_PRIMARY_MOUSE_BUTTON));
    delivery->Deliver(MouseDown(B_PRIMARY_MOUSE_BUTTON));
  });
  delivery->Finish();
  EXPECT_EQ(Written(), (std::vector<FrameText>{
                           {"EV_KEY BTN_RIGHT 0"},
                           {"EV_KEY BTN_LEFT 1"},
                           {"EV_KEY BTN_LEFT 0", "EV_KEY BTN_FORWARD 0", "EV_KEY BTN_TASK 0"}}));
}

// A frame is passed as it came, in as many of the device's frames as it takes.
TEST_F(FrameDeliveryTest, PassedEventsArriveAsTheyCame) {
  std::vector<platform::InputEvent> dial(40, {EV_REL, REL_DIAL, 1});
  dial.front() = {EV_REL, REL_HWHEEL, -1};
  delivery->PassThrough(dial);
  const std::vector<FrameText> frames = Written();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].size() + frames[1].size(), dial.size());
  EXPECT_EQ(frames[0].front(), "EV_REL REL_HWHEEL -1");
  EXPECT_EQ(frames[1].back(), "EV_REL REL_DIAL 1");
}

TEST_F(FrameDeliveryTest, AShortcutIsPressedInOrderAndLetGoInReverseAfterWhatCameBefore) {
  delivery->Deliver(TextByte('a'));
  const uint16 alt_right[] = {KEY_LEFTALT, KEY_RIGHT};
  EXPECT_TRUE(delivery->PressShortcut(alt_right));
  std::vector<FrameText> frames = Written();
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames.front().front(), "EV_KEY KEY_A 1");
  frames.erase(frames.begin());
  EXPECT_EQ(frames, (std::vector<FrameText>{{"EV_KEY KEY_LEFTALT 1"},
                                            {"EV_KEY KEY_RIGHT 1"},
                                            {"EV_KEY KEY_RIGHT 0"},
                                            {"EV_KEY KEY_LEFTALT 0"}}));
  // Nothing is left held: the end releases nothing more.
  delivery->Finish();
  EXPECT_TRUE(Written().empty());
  EXPECT_FALSE(delivery->PressShortcut(alt_right));
}

}  // namespace

namespace {

// Writing to a descriptor opened for reading fails with EBADF. Both writes return false, but the
// callback gets the error for the first one alone.
TEST(DescriptorWriter, SaysOnceThatFramesCannotBeWritten) {
  const int read_only = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(read_only, 0);
  std::vector<int> failures;
  platform::uinput::DescriptorWriter writer(read_only,
                                            [&](int error) { failures.push_back(error); });
  platform::uinput::Frame frame;
  frame.Add(EV_REL, REL_X, 1);
  frame.Close();
  EXPECT_FALSE(writer.Write(frame));
  EXPECT_FALSE(writer.Write(frame));
  close(read_only);
  EXPECT_EQ(failures, std::vector<int>{EBADF});
}

}  // namespace
