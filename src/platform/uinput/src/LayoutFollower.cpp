#include "platform/uinput/LayoutFollower.h"

#include <optional>
#include <utility>

namespace platform::uinput {

std::unique_ptr<KeyboardLayout> CompileChoice(const LayoutChoice& choice, std::string& error) {
  if (!choice.keymap.empty())
    return KeyboardLayout::CompileKeymap(choice.keymap, choice.group, error);
  return KeyboardLayout::Compile(choice.names, error);
}

std::unique_ptr<LayoutFollower> LayoutFollower::Start(
    std::vector<std::unique_ptr<LayoutSource>> sources, Note detail,
    std::unique_ptr<KeyboardLayout>& first, std::string& error) {
  error = "no keyboard layout could be found";
  for (std::unique_ptr<LayoutSource>& source : sources) {
    std::string why;
    std::optional<LayoutChoice> choice = source->Current(why);
    if (!choice) {
      if (!why.empty()) Say(detail, why);
      continue;
    }
    first = CompileChoice(*choice, error);
    if (!first) {
      Say(detail, error + " (from " + choice->origin + ")");
      continue;
    }
    Say(detail, "typing in " + first->Description() + ", from " + choice->origin);
    std::unique_ptr<LayoutFollower> follower(
        new LayoutFollower(std::move(source), *std::move(choice), std::move(detail)));
    follower->typing_in_ = first->Description();
    return follower;
  }
  return nullptr;
}

std::unique_ptr<KeyboardLayout> LayoutFollower::Update() {
  std::lock_guard lock(mutex_);
  std::string why;
  std::optional<LayoutChoice> choice = source_->Current(why);
  if (!choice) {
    if (!why.empty() && why != last_why_) Say(detail_, why + "; still typing in " + typing_in_);
    last_why_ = why;
    return nullptr;
  }
  last_why_.clear();
  if (*choice == last_) return nullptr;
  last_ = *std::move(choice);
  std::string error;
  std::unique_ptr<KeyboardLayout> layout = CompileChoice(last_, error);
  if (!layout) {
    Say(detail_, error + " (from " + last_.origin + "); still typing in " + typing_in_);
    return nullptr;
  }
  typing_in_ = layout->Description();
  Say(detail_, "now typing in " + typing_in_ + ", from " + last_.origin);
  return layout;
}

void LayoutFollower::Say(const Note& detail, const std::string& text) {
  if (detail) detail("keyboard layout: " + text);
}

}  // namespace platform::uinput
