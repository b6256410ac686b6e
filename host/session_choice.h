// What a run's `auto` stands for: the desktop the add-on's actions reach and the sink its input
// events go to, each the first of a list of candidates that can be had on this machine, with the
// reasons the others were passed over.
//
// An explicit choice is one candidate alone, and its failure is the run's: a user who asked for
// the X session and has none is told so and the run does not start. With `auto` a candidate that
// cannot be had is passed over, and the last resort (the simulated desktop, the trace only) is
// always there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "platform/EventSink.h"
#include "platform/desktop/DesktopBackend.h"
#include "x11_session.h"

template <typename Kind, typename Backend>
struct Candidate {
  Kind kind;
  // Null, with why, when it cannot be had here.
  std::function<std::unique_ptr<Backend>(std::string& why)> open;
};

template <typename Kind, typename Backend>
struct Choice {
  Kind kind;                         // what is in use; never auto
  std::unique_ptr<Backend> backend;  // null for the last resort
  // "uinput: cannot open /dev/uinput: ..." for each candidate that could not be had.
  std::vector<std::string> passed_over;
};

using DesktopCandidate = Candidate<DesktopKind, platform::desktop::DesktopBackend>;
using DesktopChoice = Choice<DesktopKind, platform::desktop::DesktopBackend>;
using SinkCandidate = Candidate<DeliveryKind, platform::EventSink>;
using SinkChoice = Choice<DeliveryKind, platform::EventSink>;

// The first of `candidates` that opens; `last_resort` with no backend when none does.
template <typename Kind, typename Backend>
Choice<Kind, Backend> ChooseFirst(const std::vector<Candidate<Kind, Backend>>& candidates,
                                  Kind last_resort, const char* (*name)(Kind)) {
  Choice<Kind, Backend> choice{last_resort, nullptr, {}};
  for (const Candidate<Kind, Backend>& candidate : candidates) {
    std::string why;
    choice.backend = candidate.open(why);
    if (choice.backend) {
      choice.kind = candidate.kind;
      return choice;
    }
    choice.passed_over.push_back(std::string(name(candidate.kind)) + ": " + why);
  }
  return choice;
}

// The option's word for each: "sim", "x11"; "trace", "x11", "uinput".
const char* DesktopName(DesktopKind kind);
const char* DeliveryName(DeliveryKind kind);

// The candidates `auto` tries, in the order of the backend table (backend_table.h): the X
// session when $DISPLAY is set; the virtual pointer (choosing the clipboard keys by
// `focus_is_terminal`, when there is one), then XTest when $DISPLAY is set.
std::vector<DesktopCandidate> AutoDesktops(const XSessionSettings& x11);
std::vector<SinkCandidate> AutoSinks(const XSessionSettings& x11, const std::string& uinput_node,
                                     const std::function<bool()>& focus_is_terminal);

// The requested desktop, or with kAuto the first that opens. Not ok (with `error`) only when an
// explicit choice cannot be had.
bool ChooseDesktop(DesktopKind requested, const XSessionSettings& x11, DesktopChoice& chosen,
                   std::string& error);
bool ChooseSink(DeliveryKind requested, const XSessionSettings& x11, const std::string& uinput_node,
                const std::function<bool()>& focus_is_terminal, SinkChoice& chosen,
                std::string& error);
