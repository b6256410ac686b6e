// What a run's `auto` stands for: the desktop the add-on's actions reach and the sink its input
// events go to, each the first of a list of candidates that can be had on this machine, with the
// reasons the others were passed over.
//
// An explicit choice is one candidate alone, and its failure is the run's: a user who asked for
// the X session and has none is told so and the run does not start. With `auto` a candidate that
// cannot be had is passed over, and the last resort (the simulated desktop, the trace only: the
// first row of the table) is always there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend_table.h"

template <typename Row, typename Backend>
struct Candidate {
  const Row* row;
  // Null, with why, when it cannot be had here.
  std::function<std::unique_ptr<Backend>(std::string& why)> open;
};

template <typename Row, typename Backend>
struct Choice {
  const Row* row = nullptr;          // what is in use; never auto
  std::unique_ptr<Backend> backend;  // null for the last resort
  // "uinput: cannot open /dev/uinput: ..." for each candidate that could not be had.
  std::vector<std::string> passed_over;
};

using DesktopCandidate = Candidate<DesktopRow, platform::desktop::DesktopBackend>;
using DesktopChoice = Choice<DesktopRow, platform::desktop::DesktopBackend>;
using SinkCandidate = Candidate<SinkRow, platform::EventSink>;
using SinkChoice = Choice<SinkRow, platform::EventSink>;

// The first of `candidates` that opens; `last_resort` with no backend when none does.
template <typename Row, typename Backend>
Choice<Row, Backend> ChooseFirst(const std::vector<Candidate<Row, Backend>>& candidates,
                                 const Row& last_resort) {
  Choice<Row, Backend> choice{&last_resort, nullptr, {}};
  for (const Candidate<Row, Backend>& candidate : candidates) {
    std::string why;
    choice.backend = candidate.open(why);
    if (choice.backend) {
      choice.row = candidate.row;
      return choice;
    }
    choice.passed_over.push_back(std::string(candidate.row->name) + ": " + why);
  }
  return choice;
}

// The candidates `auto` tries, in the order of the backend table (backend_table.h): the X
// session when $DISPLAY is set; the virtual pointer (choosing the clipboard keys by the context's
// focus_is_terminal, when there is one), then XTest when $DISPLAY is set.
std::vector<DesktopCandidate> AutoDesktops(const OpenContext& context);
std::vector<SinkCandidate> AutoSinks(const OpenContext& context);

// The desktop or sink named `requested` (a row's word), or with "auto" the first that opens. Not
// ok (with `error`) only when an explicit choice cannot be had, or names no backend built here.
bool ChooseDesktop(const std::string& requested, const OpenContext& context, DesktopChoice& chosen,
                   std::string& error);
bool ChooseSink(const std::string& requested, const OpenContext& context, SinkChoice& chosen,
                std::string& error);
