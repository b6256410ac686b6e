#include "platform/uinput/LayoutSource.h"

#include <algorithm>
#include <utility>

namespace platform::uinput {

namespace {

class Deferred final : public LayoutSource {
 public:
  explicit Deferred(std::function<std::unique_ptr<LayoutSource>(std::string& why)> open)
      : open_(std::move(open)) {}

  std::optional<LayoutChoice> Current(std::string& why) override {
    if (open_) {
      source_ = open_(why_not_opened_);
      open_ = nullptr;
    }
    if (!source_) {
      why = why_not_opened_;
      return std::nullopt;
    }
    return source_->Current(why);
  }

 private:
  std::function<std::unique_ptr<LayoutSource>(std::string& why)> open_;
  std::unique_ptr<LayoutSource> source_;
  std::string why_not_opened_;
};

}  // namespace

std::unique_ptr<LayoutSource> OpenedWhenAsked(
    std::function<std::unique_ptr<LayoutSource>(std::string& why)> open) {
  return std::make_unique<Deferred>(std::move(open));
}

std::string ShownText(std::string_view text) {
  std::string shown(text.substr(0, 80));
  for (char& c : shown) {
    if (c < 0x20 || c > 0x7e) c = '?';
  }
  return shown;
}

bool IsPlainXkbName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '+' || c == ':' || c == ',' || c == '.';
  });
}

std::string FirstOfList(std::string_view list) {
  return std::string(list.substr(0, list.find(',')));
}

std::optional<LayoutNames> CheckedNames(LayoutNames names, std::string& why) {
  if (names.layout.empty()) return std::nullopt;
  for (const std::string* name :
       {&names.rules, &names.model, &names.layout, &names.variant, &names.options}) {
    if (!IsPlainXkbName(*name)) {
      why = "the XKB name \"" + ShownText(*name) + "\" has characters no XKB name has: not used";
      return std::nullopt;
    }
  }
  return names;
}

}  // namespace platform::uinput
