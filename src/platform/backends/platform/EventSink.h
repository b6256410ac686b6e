// Where the input events the add-on enqueues are delivered: a virtual input device, an X server,
// or anything else that turns them into the desktop's input.
//
// BInputServerDevice::EnqueueMessage hands each message to the sink first and then to the
// observer, which takes the message over (and owns it, as before: the sink only looks). A sink
// never sees a message that EnqueueMessage refused (a null one).
//
// Besides the add-on's messages a sink may be handed what a mouse taken from the desktop (a grabbed
// evdev node) sends that the add-on never sees: its further buttons, its tilt wheel (PassThrough).
// Nothing else would bring those to the desktop while the mouse is taken.
//
// Sources: the thread that calls is the source of what it delivers and passes through. A mouse's
// reader thread delivers the messages of its reports and passes its frames on the same thread, one
// after the other, so a sink that writes each call's events before it returns keeps them in the
// mouse's order. When a thread spawned through spawn_thread ends (a mouse pulled out or let go, so
// its reader ends), the platform calls SourceEnded on that thread, after the last call it made:
// the sink lets go, at once, of every button and key that this source's messages and passed
// events left held down, and of nothing another source holds. A sink keeps whatever it tracks per
// source only while that source holds something, so a thread's id that the system uses again
// later starts afresh.
//
// Threads: Deliver, PassThrough and SourceEnded are called on the thread of their source, which
// is a mouse's reader thread or the host's thread through Control, and from several of them at
// once; a sink guards its own state. The reader waits while a call runs, so a sink returns
// promptly and leaves slow work to a thread of its own. What a call is given is valid only during
// the call: a sink that keeps anything copies it. No call has a result; a sink that cannot deliver
// keeps its failure to itself.
#pragma once

#include <span>

#include "platform/InputEvent.h"
#include "platform/Message.h"

namespace platform {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Deliver(const BMessage& message) = 0;
  // One frame of a mouse taken from the desktop: the events of the frame that the add-on's
  // report cannot carry (EV_KEY and EV_REL only), in the mouse's order, without the SYN_REPORT
  // that ended the frame. It comes before the add-on hears of the same frame. By default dropped:
  // a sink that cannot show such events ignores them.
  virtual void PassThrough(std::span<const InputEvent> frame);
  // The calling thread sends nothing more. By default nothing happens.
  virtual void SourceEnded();
  // A shortcut for a desktop backend to send the window it has just activated (a browser's
  // Alt+Left): `keys` are the kernel's key codes, modifiers first, pressed in that order and let
  // go in reverse before it returns, after whatever the calling source sent before. False when
  // this sink cannot press them; by default it cannot (the trace alone reaches no desktop).
  virtual bool PressShortcut(std::span<const uint16> keys);
};

// The sink in effect, as the host installed it (platform/control/Backends.h); null while none is.
EventSink* CurrentEventSink();

}  // namespace platform
