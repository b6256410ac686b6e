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
  const auto say = [&detail](const std::string& text) {
    if (detail) detail("keyboard layout: " + text);
  };
  error = "no keyboard layout could be found";
  for (std::unique_ptr<LayoutSource>& source : sources) {
    std::string why;
    std::optional<LayoutChoice> choice = source->Current(why);
    if (!choice) {
      if (!why.empty()) say(why);
      continue;
    }
    std::string compile_error;
    first = CompileChoice(*choice, compile_error);
    if (!first) {
      say(compile_error + " (from " + choice->origin + ")");
      error = compile_error;
      continue;
    }
    say("typing in " + first->Description() + ", from " + choice->origin);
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
    if (!why.empty() && why != last_why_) Say(why + "; still typing in " + typing_in_);
    last_why_ = why;
    return nullptr;
  }
  last_why_.clear();
  if (*choice == last_) return nullptr;
  last_ = *std::move(choice);
  std::string error;
  std::unique_ptr<KeyboardLayout> layout = CompileChoice(last_, error);
  if (!layout) {
    Say(error + " (from " + last_.origin + "); still typing in " + typing_in_);
    return nullptr;
  }
  typing_in_ = layout->Description();
  Say("now typing in " + typing_in_ + ", from " + last_.origin);
  return layout;
}

void LayoutFollower::Say(const std::string& text) const {
  if (detail_) detail_("keyboard layout: " + text);
}

}  // namespace platform::uinput
