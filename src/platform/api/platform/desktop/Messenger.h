// BMessenger: sends messages to a running application, and waits for its reply if asked to.
//
// Scripting messages name what they address with specifiers (BMessage::AddSpecifier); the last one
// added is the outermost, for instance "Window" 2 after "Title".
#pragma once

#include <string>

#include "platform/Message.h"
#include "platform/SupportDefs.h"

class BHandler;

enum : uint32 {
  B_GET_PROPERTY = 'PGET',
  B_SET_PROPERTY = 'PSET',
  B_REPLY = 'RPLY',
  B_NO_REPLY = 'NONE',
  B_MESSAGE_NOT_UNDERSTOOD = '_\?\?\?',  // '_???'
};

class BMessenger {
 public:
  BMessenger() = default;
  // The running application with this signature; with `team` -1, the first in the roster's list,
  // else that team, which must have the signature (a null signature accepts any). `result` gets
  // B_OK, or B_BAD_TEAM_ID when no such application runs.
  explicit BMessenger(const char* signature, team_id team = -1, status_t* result = nullptr);
  ~BMessenger();
  BMessenger(const BMessenger&) = default;
  BMessenger& operator=(const BMessenger&) = default;

  bool IsValid() const { return team_ >= 0; }
  team_id Team() const { return team_; }

  // Delivers the message and waits for the reply. B_OK when a reply came; B_TIMED_OUT when the
  // target did not answer within `reply_timeout` (a desktop may say so at once);
  // B_BAD_PORT_ID when the application no longer runs. The queue is never full, so delivery never
  // waits.
  status_t SendMessage(BMessage* message, BMessage* reply,
                       bigtime_t delivery_timeout = B_INFINITE_TIMEOUT,
                       bigtime_t reply_timeout = B_INFINITE_TIMEOUT) const;
  // Delivers the message without waiting for a reply. Replies to a handler are not supported: any
  // answer is dropped.
  status_t SendMessage(BMessage* message, BHandler* reply_to = nullptr,
                       bigtime_t delivery_timeout = B_INFINITE_TIMEOUT) const;

 private:
  // Without `reply`, nothing is waited for.
  status_t Send(const BMessage& message, BMessage* reply, bigtime_t reply_timeout) const;

  std::string signature_;
  team_id team_ = -1;
};
