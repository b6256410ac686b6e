// Where the input events the add-on enqueues are delivered: a virtual input device, an X server,
// or anything else that turns them into the desktop's input.
//
// BInputServerDevice::EnqueueMessage hands each message to the sink first and then to the
// observer, which takes the message over (and owns it, as before: the sink only looks). A sink
// never sees a message that EnqueueMessage refused (a null one).
//
// Threads: Deliver is called on the thread that enqueues, which is a mouse's reader thread or the
// host's thread through Control, and from several of them at once; a sink guards its own state.
// The reader waits while Deliver runs, so a sink returns promptly and leaves slow work to a thread
// of its own. The message is valid only during the call: a sink that keeps anything copies it.
// Deliver has no result; a sink that cannot deliver keeps its failure to itself.
#pragma once

#include "platform/Message.h"

namespace platform {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Deliver(const BMessage& message) = 0;
};

// The sink in effect, as the host installed it (platform/control/Backends.h); null while none is.
EventSink* CurrentEventSink();

}  // namespace platform
