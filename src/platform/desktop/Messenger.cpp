/*
 * Looks up an application by team or signature once, at construction, and keeps its identity for
 * later sends. Both SendMessage overloads check their pointers and go through Send. Send delivers
 * to the stored team and tells the observer only of messages that were delivered.
 */
#include "platform/desktop/Messenger.h"

#include "platform/Observer.h"
#include "platform/desktop/DesktopState.h"

using platform::desktop::Desktop;

BMessenger::BMessenger(const char* signature, team_id team, status_t* result) {
  status_t status = B_OK;
  platform::desktop::DesktopState& state = Desktop().State();
  std::optional<platform::desktop::AppRecord> app;
  if (team >= 0) {
    app = state.RunningApp(team);
    // When both are given, the team picks the application and the signature must match it; a
    // mismatch ends as B_BAD_TEAM_ID.
    if (app && signature != nullptr && app->signature != signature) app.reset();
  } else if (signature != nullptr) {
    app = state.AppWithSignature(signature);
  }
  if (signature == nullptr && team < 0) {
    status = B_BAD_VALUE;
  } else if (!app) {
    status = B_BAD_TEAM_ID;
  } else {
    signature_ = app->signature;
    team_ = app->team;
  }
  if (result != nullptr) *result = status;
}

BMessenger::~BMessenger() = default;

// `answered` must not be null and is written only after a delivery, so callers preset it to false.
status_t BMessenger::Send(const BMessage& message, bool* answered, BMessage* reply) const {
  if (!IsValid()) return B_BAD_PORT_ID;
  platform::desktop::Delivery delivery = Desktop().State().Deliver(team_, message);
  if (!delivery.delivered) return B_BAD_PORT_ID;
  platform::CurrentObserver().MessageSent(signature_, message);
  *answered = delivery.answered;
  if (reply != nullptr && delivery.answered) *reply = delivery.reply;
  return B_OK;
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t, bigtime_t) const {
  if (message == nullptr || reply == nullptr) return B_BAD_VALUE;
  bool answered = false;
  const status_t status = Send(*message, &answered, reply);
  if (status != B_OK) return status;
  // Both timeouts are ignored: B_TIMED_OUT here means delivered but not answered.
  return answered ? B_OK : B_TIMED_OUT;
}

status_t BMessenger::SendMessage(BMessage* message, BHandler*, bigtime_t) const {
  if (message == nullptr) return B_BAD_VALUE;
  bool answered = false;
  return Send(*message, &answered, nullptr);
}
