// Who holds what down on a sink's device, so that a source that ends (EventSink::SourceEnded)
// lets go of exactly what it held: a mouse pulled out with a button down must not leave the
// desktop dragging, and another mouse's button must stay down.
//
// HeldButtons follows the add-on's mouse buttons. The add-on has one set of buttons for all its
// mice, and each of its button messages carries the mask of all of them, so a bit is held by the
// source whose message turned it on. HeldCodes follows buttons and keys by code, as the events
// passed through from a grabbed mouse press and release them.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "platform/SupportDefs.h"

namespace platform {

// A source as the sinks name it: the calling thread (see EventSink.h).
using InputSource = uint64;

InputSource CurrentInputSource();

class HeldCodes {
 public:
  // `source` pressed `code`.
  void Press(InputSource source, uint32 code);
  // `code` went up: it is up on the device, whoever held it.
  void Release(uint32 code);
  bool Held(uint32 code) const;
  // `source` ends: the codes it held that no other source holds, in ascending order, which the
  // sink releases now. The source holds nothing afterwards.
  std::vector<uint32> End(InputSource source);
  // Every code held, in ascending order; nothing is held afterwards.
  std::vector<uint32> TakeAll();
  bool Any() const { return !held_.empty(); }

 private:
  std::vector<std::pair<InputSource, uint32>> held_;  // few: what is down right now
};

class HeldButtons {
 public:
  struct Change {
    int32 pressed = 0;   // bits to press on the device
    int32 released = 0;  // bits to release
  };

  // A B_MOUSE_DOWN (`down`) or B_MOUSE_UP with the add-on's mask `buttons`, from `source`.
  Change Update(int32 buttons, bool down, InputSource source);
  // `source` ends: the bits its messages pressed that are still down on the device, which the
  // sink releases now. The add-on still counts them held (it never heard them go up), so later
  // masks that carry them change nothing; once a mask has them clear they are ordinary bits
  // again. A press that changes no bit while such bits are set is taken for one of them pressed
  // anew on another mouse (a message does not say which button it is of): Update presses them
  // again, for that source.
  int32 End(InputSource source);
  // The bits down on the device.
  int32 Down() const { return static_cast<int32>(mask_ & ~let_go_); }

 private:
  uint32 mask_ = 0;                        // as the add-on's last button message left it
  uint32 let_go_ = 0;                      // bits of mask_ released because their source ended
  std::array<InputSource, 32> holders_{};  // by bit: the source that pressed it
};

}  // namespace platform
