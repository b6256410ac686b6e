/*
 * Each message is checked on the thread that delivers it and freed on return; only counts and the
 * first violation texts stay. MessageEnqueued looks up the kind, then passes motion and button
 * messages to CheckMotion and CheckButtons, which end in Report when a rule is broken. Counters
 * are atomic and the order check uses thread-local state, so only Report and FirstViolations take
 * a lock.
 */
#include "endurance/EnduranceObserver.h"

#include <fmt/format.h>

#include "platform/InputServerDevice.h"
#include "support/MotionTag.h"

namespace endurance {
namespace {

// The position in this table is the index into kinds_, so its length must equal kKinds; with fewer
// entries the search would read past the end.
constexpr uint32 kKindCodes[] = {
    B_MOUSE_MOVED, B_MOUSE_WHEEL_CHANGED, B_MOUSE_DOWN, B_MOUSE_UP, B_KEY_DOWN, B_CUT, B_COPY,
    B_PASTE};

// What the reader thread calling the observer has delivered so far. A new reader thread starts
// with nothing bound.
struct ReaderProgress {
  int mouse = -1;
  uint32 next_sequence = 0;
};

thread_local ReaderProgress reader_progress;

}  // namespace

EnduranceObserver::EnduranceObserver(int steady_mice) : steady_mice_(steady_mice) {}

status_t EnduranceObserver::MessageEnqueued(std::unique_ptr<BMessage> message) {
  messages_.fetch_add(1, std::memory_order_relaxed);
  size_t kind = 0;
  while (kind < kKinds && kKindCodes[kind] != message->what) ++kind;
  if (kind == kKinds) {
    Report("a message the add-on never makes: " + message->ToString());
    return B_OK;
  }
  kinds_[kind].fetch_add(1, std::memory_order_relaxed);
  switch (message->what) {
    case B_MOUSE_MOVED:
      CheckMotion(*message);
      CheckButtons(*message, false);
      break;
    case B_MOUSE_DOWN:
      CheckButtons(*message, true);
      break;
    case B_MOUSE_UP:
      CheckButtons(*message, false);
      break;
    default:
      break;
  }
  return B_OK;
}

void EnduranceObserver::CheckMotion(const BMessage& message) {
  const std::optional<bench::MotionTag> tag = bench::ReadMotionTag(message);
  if (!tag) {
    Report("motion without a tag: " + message.ToString());
    return;
  }
  // Counted before the order checks, so a repeated or misplaced report still shows in MotionsOf.
  motions_[tag->mouse].fetch_add(1, std::memory_order_relaxed);
  ReaderProgress& progress = reader_progress;
  // Below 0 means that this thread has delivered no motion yet. A churn mouse keeps its numbering
  // when it is plugged again, so only a steady mouse has to begin with 0.
  if (progress.mouse < 0) {
    if (tag->mouse < steady_mice_ && tag->sequence != 0) {
      Report(fmt::format("steady mouse {} began with report {} instead of 0", tag->mouse,
                         tag->sequence));
    }
    progress.mouse = tag->mouse;
  } else if (progress.mouse != tag->mouse) {
    Report(fmt::format("one reader delivered motion of mouse {} and of mouse {}", progress.mouse,
                       tag->mouse));
  } else if (progress.next_sequence != tag->sequence) {
    Report(fmt::format("mouse {}: report {} came where {} was due", tag->mouse, tag->sequence,
                       progress.next_sequence));
  }
  // Set after a violation too, so one gap is reported once: if 7 comes where 5 was due, the next
  // check expects what follows 7.
  progress.next_sequence = bench::NextSequence(tag->sequence);
}

void EnduranceObserver::CheckButtons(const BMessage& message, bool needs_clicks) {
  int32 buttons = -1;
  // Only bits 0 to 2 may be set: 0 to 7 pass, while 8 or a negative value is reported.
  if (message.FindInt32("buttons", &buttons) != B_OK || (buttons & ~0x7) != 0) {
    Report("a buttons mask out of range: " + message.ToString());
  }
  int32 clicks = 0;
  if (needs_clicks && (message.FindInt32("clicks", &clicks) != B_OK || clicks < 1)) {
    Report("a press without a click count: " + message.ToString());
  }
}

std::string EnduranceObserver::CountsByKind() const {
  std::string text;
  for (size_t kind = 0; kind < kKinds; ++kind) {
    const uint64 count = kinds_[kind].load();
    if (count == 0) continue;
    if (!text.empty()) text += ", ";
    text += fmt::format("{} {}", WhatToString(kKindCodes[kind]), count);
  }
  return text;
}

void EnduranceObserver::Report(std::string violation) {
  // The count has no cap: the 21st violation still raises it, though its text is dropped.
  violation_count_.fetch_add(1);
  std::lock_guard lock(violations_mutex_);
  if (violations_.size() < kKeptViolations) violations_.push_back(std::move(violation));
}

std::vector<std::string> EnduranceObserver::FirstViolations() const {
  std::lock_guard lock(violations_mutex_);
  return violations_;
}

}  // namespace endurance
