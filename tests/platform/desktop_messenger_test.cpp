// Messengers to simulated applications: whom they reach, how the scripting windows answer, and
// that every message sent goes to the observer in order.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/desktop/Messenger.h"
#include "support/DesktopTest.h"

namespace {

using platform::desktop::ScriptAnswer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sends scripting messages to an application on the simulated desktop and checks both the replies
// and the trace seen by the observer. The fixture adds team 40 with three windows that differ in
// how they answer, and Get builds a property query for one of them by index. A send status tells
// whether the message got through; trouble with the property or the window is told inside the
// reply.
constexpr const char* kSignature = "application/x-vnd.Scripted";
// In microseconds, so a tenth of a second.
constexpr bigtime_t kReplyTimeout = 100000;

class MessengerTest : public testing_support::DesktopTest {
 protected:
  // The order of the windows is part of the tests: index 0 is Start, 1 is Blank and 2 is Hung.
  // Adding one in between would shift the queries.
  void SetUp() override {
    DesktopTest::SetUp();
    desktop().AddApp(40, kSignature);
    desktop().AddScriptWindow(40, "Start", BRect(10, 20, 300, 400));
    desktop().AddScriptWindow(40, "Blank", BRect(1, 2, 3, 4), ScriptAnswer::kNoResult);
    desktop().AddScriptWindow(40, "Hung", BRect(1, 2, 3, 4), ScriptAnswer::kNoReply);
  }

  // Specifiers go from the inside out, first the property, then the window that has it, and the
  // trace lists them in that order, as in Title,Window[0].
  status_t Get(const char* property, int32 index, BMessage* reply) {
    BMessenger messenger(kSignature);
    BMessage query(B_GET_PROPERTY);
    query.AddSpecifier(property);
    query.AddSpecifier("Window", index);
    return messenger.SendMessage(&query, reply, B_INFINITE_TIMEOUT, kReplyTimeout);
  }
};

// Team -1 leaves the choice open, and of 40 and 41 the one added first wins. When both a signature
// and a team are given they must agree, so the right team under another signature is refused.
TEST_F(MessengerTest, ReachesTheFirstApplicationWithTheSignature) {
  desktop().AddApp(41, kSignature);
  status_t result = B_ERROR;
  BMessenger any(kSignature, -1, &result);
  EXPECT_EQ(result, B_OK);
  EXPECT_EQ(any.Team(), 40);

  BMessenger chosen(kSignature, 41, &result);
  EXPECT_EQ(result, B_OK);
  EXPECT_EQ(chosen.Team(), 41);

  BMessenger mismatched("application/x-vnd.Other", 41, &result);
  EXPECT_EQ(result, B_BAD_TEAM_ID);
  EXPECT_FALSE(mismatched.IsValid());

  BMessenger none("application/x-vnd.Be-NPOS", -1, &result);
  EXPECT_EQ(result, B_BAD_TEAM_ID);
  BMessage command('NPFW');
  // A messenger without a target fails to send, and the observer hears of no message.
  EXPECT_EQ(none.SendMessage(&command), B_BAD_PORT_ID);
  EXPECT_THAT(DesktopEffects(), IsEmpty());
}

TEST_F(MessengerTest, WindowsAnswerTitleAndFrame) {
  BMessage reply;
  ASSERT_EQ(Get("Title", 0, &reply), B_OK);
  std::string title;
  EXPECT_EQ(reply.FindString("result", &title), B_OK);
  EXPECT_EQ(title, "Start");

  ASSERT_EQ(Get("Frame", 0, &reply), B_OK);
  BRect frame;
  EXPECT_EQ(reply.FindRect("result", &frame), B_OK);
  EXPECT_EQ(frame, BRect(10, 20, 300, 400));

  EXPECT_THAT(DesktopEffects(),
              ElementsAre("message   application/x-vnd.Scripted PGET specifiers=Title,Window[0]",
                          "message   application/x-vnd.Scripted PGET specifiers=Frame,Window[0]"));
}

// The send succeeds although the reply has no "result", so B_OK alone does not tell a caller that
// there is a value to read.
TEST_F(MessengerTest, AWindowCanAnswerWithoutAResult) {
  BMessage reply;
  ASSERT_EQ(Get("Title", 1, &reply), B_OK);
  EXPECT_FALSE(reply.HasField("result"));
  ASSERT_EQ(Get("Frame", 1, &reply), B_OK);
  EXPECT_FALSE(reply.HasField("result"));
}

TEST_F(MessengerTest, AWindowThatNeverAnswersTimesOutAtOnce) {
  const bigtime_t before = system_time();
  // The marker shows that a timeout leaves the caller's reply untouched.
  BMessage reply('KEEP');
  EXPECT_EQ(Get("Title", 2, &reply), B_TIMED_OUT);
  EXPECT_EQ(reply.what, static_cast<uint32>('KEEP'));
  EXPECT_EQ(system_time(), before) << "nothing waited, not even on the virtual clock";
  EXPECT_EQ(DesktopEffects().size(), 1u) << "the query was delivered";
}

// With three windows, 3 is the first index past the end; -1 is refused in the same way and does
// not count from the back. The error travels in the reply's "error" field while the send itself
// returns B_OK.
TEST_F(MessengerTest, AnIndexPastTheLastWindowGetsAReplyWithoutResult) {
  for (int32 index : {3, 4, -1}) {
    BMessage reply;
    ASSERT_EQ(Get("Title", index, &reply), B_OK) << index;
    EXPECT_FALSE(reply.HasField("result")) << index;
    int32 error = B_OK;
    EXPECT_EQ(reply.FindInt32("error", &error), B_OK);
    EXPECT_EQ(error, B_BAD_INDEX);
  }
}

TEST_F(MessengerTest, UnknownPropertiesAreNotUnderstood) {
  BMessage reply;
  // Here too the send succeeds, and the refusal is the reply's what code.
  ASSERT_EQ(Get("Colour", 0, &reply), B_OK);
  EXPECT_EQ(reply.what, B_MESSAGE_NOT_UNDERSTOOD);
  EXPECT_FALSE(reply.HasField("result"));
}

TEST_F(MessengerTest, CommandsAreDeliveredInCallOrderWithTheirSpecifiers) {
  BMessenger messenger(kSignature);
  BMessage forward('NPFW');
  forward.AddSpecifier("Window", 2);
  BMessage home('NPHM');
  home.AddSpecifier("Window", 0);
  // The cast picks the overload that takes a reply handler; a bare nullptr would fit a BMessage
  // pointer as well.
  EXPECT_EQ(messenger.SendMessage(&forward, static_cast<BHandler*>(nullptr), B_INFINITE_TIMEOUT),
            B_OK);
  EXPECT_EQ(messenger.SendMessage(&home), B_OK);
  EXPECT_THAT(DesktopEffects(),
              ElementsAre("message   application/x-vnd.Scripted NPFW specifiers=Window[2]",
                          "message   application/x-vnd.Scripted NPHM specifiers=Window[0]"));
}

// The messenger is made while team 40 is still running, so the failure must be found when sending,
// both with a reply and without.
TEST_F(MessengerTest, NothingIsDeliveredOnceTheApplicationEnded) {
  BMessenger messenger(kSignature);
  desktop().QuitApp(40);
  BMessage query(B_GET_PROPERTY);
  query.AddSpecifier("Title");
  query.AddSpecifier("Window", 0);
  BMessage reply;
  EXPECT_EQ(messenger.SendMessage(&query, &reply, B_INFINITE_TIMEOUT, kReplyTimeout),
            B_BAD_PORT_ID);
  EXPECT_EQ(messenger.SendMessage(&query), B_BAD_PORT_ID);
  EXPECT_THAT(DesktopEffects(), IsEmpty());
}

}  // namespace
