#include "platform/uinput/LayoutDescriptions.h"

#include <xkbcommon/xkbregistry.h>

namespace platform::uinput {

namespace {

struct RegistryDeleter {
  void operator()(rxkb_context* context) const { rxkb_context_unref(context); }
};

std::string OrEmpty(const char* text) {
  return text != nullptr ? text : "";
}

}  // namespace

std::unique_ptr<LayoutDescriptions> LayoutDescriptions::Load(std::string& error) {
  std::unique_ptr<rxkb_context, RegistryDeleter> registry(
      rxkb_context_new(RXKB_CONTEXT_LOAD_EXOTIC_RULES));
  if (!registry) {
    error = "libxkbregistry could not start";
    return nullptr;
  }
  // What it would log (a file it skips) is no concern of the user's.
  rxkb_context_set_log_level(registry.get(), RXKB_LOG_LEVEL_CRITICAL);
  if (!rxkb_context_parse_default_ruleset(registry.get())) {
    error = "cannot read the XKB layouts' list (is xkb-data installed?)";
    return nullptr;
  }
  std::unique_ptr<LayoutDescriptions> descriptions(new LayoutDescriptions);
  for (rxkb_layout* layout = rxkb_layout_first(registry.get()); layout != nullptr;
       layout = rxkb_layout_next(layout)) {
    LayoutNames names;
    names.layout = OrEmpty(rxkb_layout_get_name(layout));
    names.variant = OrEmpty(rxkb_layout_get_variant(layout));
    // The first of two layouts described alike (a base layout and one of its exotic copies).
    descriptions->by_description_.emplace(OrEmpty(rxkb_layout_get_description(layout)),
                                          std::move(names));
  }
  return descriptions;
}

std::optional<LayoutNames> LayoutDescriptions::Find(std::string_view description) const {
  const auto found = by_description_.find(description);
  if (found == by_description_.end()) return std::nullopt;
  return found->second;
}

}  // namespace platform::uinput
