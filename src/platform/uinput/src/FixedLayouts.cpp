/*
 * Supplies layout choices that are settled when the source is made: one read from the
 * XKB_DEFAULT_* variables, one fixed to "us". Both end up in a Fixed, which hands out the same
 * stored choice at each call.
 */
#include "platform/uinput/FixedLayouts.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <utility>

namespace platform::uinput {

namespace {

// The variable of each name, in LayoutNames' order.
constexpr std::array<std::pair<const char*, std::string LayoutNames::*>, 5> kVariables{{
    {"XKB_DEFAULT_RULES", &LayoutNames::rules},
    {"XKB_DEFAULT_MODEL", &LayoutNames::model},
    {"XKB_DEFAULT_LAYOUT", &LayoutNames::layout},
    {"XKB_DEFAULT_VARIANT", &LayoutNames::variant},
    {"XKB_DEFAULT_OPTIONS", &LayoutNames::options},
}};

// A variable set to an empty string counts as unset, so both callers agree on what is present.
const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// A process' environment does not change under it, so it is read once.
class Fixed final : public LayoutSource {
 public:
  explicit Fixed(std::optional<LayoutChoice> choice) : choice_(std::move(choice)) {}
  std::optional<LayoutChoice> Current(std::string&) override { return choice_; }

 private:
  const std::optional<LayoutChoice> choice_;
};

}  // namespace

bool HasXkbVariables() {
  for (const auto& [variable, field] : kVariables) {
    if (Variable(variable) != nullptr) return true;
  }
  return false;
}

std::unique_ptr<LayoutSource> XkbVariablesLayout() {
  LayoutChoice choice;
  for (const auto& [variable, field] : kVariables) {
    const char* value = Variable(variable);
    if (value == nullptr) continue;
    choice.names.*field = value;
    // Doubles as the sign that a variable was found. With the layout and variant set it reads "the
    // environment: XKB_DEFAULT_LAYOUT, XKB_DEFAULT_VARIANT".
    choice.origin += (choice.origin.empty() ? "the environment: " : ", ") + std::string(variable);
  }
  // The caller still gets a source, one whose Current has no choice to offer.
  if (choice.origin.empty()) return std::make_unique<Fixed>(std::nullopt);
  return std::make_unique<Fixed>(std::move(choice));
}

std::unique_ptr<LayoutSource> DefaultLayout() {
  LayoutChoice choice;
  choice.names.layout = "us";
  choice.origin = "the default, as no desktop setting was found";
  return std::make_unique<Fixed>(std::move(choice));
}

}  // namespace platform::uinput
