// The event sink: every message the add-on enqueues reaches it, in order, on the enqueueing
// thread and before the observer takes the message over; the result and the ownership are the
// observer's as before.
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/EventSink.h"
#include "platform/InputServerDevice.h"
#include "platform/Thread.h"
#include "platform/control/Backends.h"
#include "platform/control/Observer.h"
#include "support/PlatformTest.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes down each message it gets, with how many the observer had by then and on which thread.
class NotingSink final : public platform::EventSink {
 public:
  explicit NotingSink(const testing_support::RecordingObserver& observer) : observer_(observer) {}

  void Deliver(const BMessage& message) override {
    notes.push_back(message.ToString() + " after " + std::to_string(observer_.Messages().size()));
    threads.push_back(std::this_thread::get_id());
  }
  void SourceEnded() override {
    notes.push_back("source ended");
    threads.push_back(std::this_thread::get_id());
  }

  std::vector<std::string> notes;
  std::vector<std::thread::id> threads;

 private:
  const testing_support::RecordingObserver& observer_;
};

class EventSinkTest : public testing_support::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    platform::SetEventSink(&sink);
  }
  void TearDown() override {
    platform::SetEventSink(nullptr);
    PlatformTest::TearDown();
  }

  NotingSink sink{recorder};
  BInputServerDevice device;
};

TEST_F(EventSinkTest, SeesEachMessageBeforeTheObserverTakesItOver) {
  auto* first = new BMessage('_MMV');
  first->AddInt32("x", 4);
  EXPECT_EQ(device.EnqueueMessage(first), B_OK);
  EXPECT_EQ(device.EnqueueMessage(new BMessage('_MDN')), B_OK);
  EXPECT_THAT(sink.notes, ElementsAre("'_MMV' x:int32=4 after 0", "'_MDN' after 1"));
  EXPECT_THAT(sink.threads, ElementsAre(std::this_thread::get_id(), std::this_thread::get_id()));
  EXPECT_EQ(recorder.Messages().size(), 2u);
}

// An observer that takes every message and refuses it.
class RefusingObserver final : public platform::Observer {
 public:
  status_t MessageEnqueued(std::unique_ptr<BMessage>) override { return B_NO_MEMORY; }
};

TEST_F(EventSinkTest, TheObserversResultIsStillTheResult) {
  RefusingObserver refusing;
  platform::SetObserver(&refusing);
  EXPECT_EQ(device.EnqueueMessage(new BMessage('_MUP')), B_NO_MEMORY);
  platform::SetObserver(&recorder);
  EXPECT_THAT(sink.notes, ElementsAre("'_MUP' after 0"));
}

TEST_F(EventSinkTest, ARefusedMessageNeverReachesIt) {
  EXPECT_EQ(device.EnqueueMessage(nullptr), B_BAD_VALUE);
  EXPECT_THAT(sink.notes, IsEmpty());
}

TEST_F(EventSinkTest, NothingReachesASinkTakenOut) {
  platform::SetEventSink(nullptr);
  EXPECT_EQ(device.EnqueueMessage(new BMessage('_MMV')), B_OK);
  EXPECT_THAT(sink.notes, IsEmpty());
  EXPECT_EQ(recorder.Messages().size(), 1u);
}

int32 EnqueueOne(void* device) {
  static_cast<BInputServerDevice*>(device)->EnqueueMessage(new BMessage('_MDN'));
  return B_OK;
}

// A mouse's reader that ends is the end of its source: the sink hears of it on that thread, after
// the thread's last message.
TEST_F(EventSinkTest, HearsOfASpawnedThreadsEndOnThatThread) {
  const thread_id reader = spawn_thread(EnqueueOne, "reader", B_NORMAL_PRIORITY, &device);
  ASSERT_GT(reader, 0);
  ASSERT_EQ(wait_for_thread(reader, nullptr), B_OK);
  EXPECT_THAT(sink.notes, ElementsAre("'_MDN' after 0", "source ended"));
  ASSERT_EQ(sink.threads.size(), 2u);
  EXPECT_EQ(sink.threads[0], sink.threads[1]);
  EXPECT_NE(sink.threads[0], std::this_thread::get_id());
}

}  // namespace
