// An event sink that presses nothing: it records each shortcut a desktop backend sends, with the
// window KWin had active when it came (its internal id as JSON, asked of KWin itself).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "KwinSession.h"
#include "platform/EventSink.h"

namespace kde_testing {

class RecordingSink final : public platform::EventSink {
 public:
  struct Press {
    std::vector<uint16> keys;
    std::string active;
  };

  explicit RecordingSink(KwinSession& session) : session_(session) {}
  void Deliver(const BMessage&) override {}
  bool PressShortcut(std::span<const uint16> keys) override {
    const std::optional<std::string> active =
        session_.Evaluate("String(workspace.activeClient.internalId)");
    std::lock_guard lock(mutex_);
    presses_.push_back({std::vector<uint16>(keys.begin(), keys.end()), active.value_or("none")});
    return true;
  }
  std::vector<Press> Presses() {
    std::lock_guard lock(mutex_);
    return presses_;
  }

 private:
  KwinSession& session_;
  std::mutex mutex_;
  std::vector<Press> presses_;
};

}  // namespace kde_testing
