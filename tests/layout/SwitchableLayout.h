// A layout source the test switches, as a user switches layouts on the desktop: it says what it
// was last given (or nothing, with a reason), and counts the questions.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/uinput/LayoutSource.h"

namespace layout_testing {

class SwitchableLayout final : public platform::uinput::LayoutSource {
 public:
  // Shared, so that the test keeps switching it once the follower owns the source.
  struct State {
    std::mutex mutex;
    std::optional<platform::uinput::LayoutChoice> choice;
    std::string why;
    int questions = 0;

    void Switch(const std::string& layout, const std::string& variant = "") {
      std::lock_guard lock(mutex);
      choice = platform::uinput::LayoutChoice{{"", "", layout, variant, ""}, {}, 0, "the test"};
    }
    void Fail(const std::string& reason) {
      std::lock_guard lock(mutex);
      choice.reset();
      why = reason;
    }
    int Questions() {
      std::lock_guard lock(mutex);
      return questions;
    }
  };

  explicit SwitchableLayout(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::optional<platform::uinput::LayoutChoice> Current(std::string& why) override {
    std::lock_guard lock(state_->mutex);
    ++state_->questions;
    if (!state_->choice) why = state_->why;
    return state_->choice;
  }

 private:
  const std::shared_ptr<State> state_;
};

}  // namespace layout_testing
