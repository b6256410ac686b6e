#include "platform/desktop/Messenger.h"

#include "platform/control/Observer.h"
#include "platform/desktop/WindowManagerBackend.h"

using platform::desktop::CurrentWindowManager;

BMessenger::BMessenger(const char* signature, team_id team, status_t* result) {
  status_t status = B_OK;
  platform::desktop::WindowManagerBackend& desktop = CurrentWindowManager();
  std::optional<platform::desktop::RunningApp> app;
  if (team >= 0) {
    app = desktop.FindApp(team);
    if (app && signature != nullptr && app->signature != signature) app.reset();
  } else if (signature != nullptr) {
    app = desktop.FindApp(std::string_view(signature));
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

status_t BMessenger::Send(const BMessage& message, BMessage* reply, bigtime_t reply_timeout) const {
  if (!IsValid()) return B_BAD_PORT_ID;
  const status_t status =
      CurrentWindowManager().DeliverMessage(team_, message, reply, reply_timeout);
  // A reply that never came still means the message was delivered.
  if (status != B_OK && status != B_TIMED_OUT) return B_BAD_PORT_ID;
  platform::CurrentObserver().Observe(platform::effect::MessageSend{signature_, message});
  return status;
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t,
                                 bigtime_t reply_timeout) const {
  if (message == nullptr || reply == nullptr) return B_BAD_VALUE;
  return Send(*message, reply, reply_timeout);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler*, bigtime_t) const {
  if (message == nullptr) return B_BAD_VALUE;
  return Send(*message, nullptr, 0);
}
