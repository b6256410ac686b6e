// Feeds arbitrary bytes to the settings grammar, in arbitrary read sizes, and checks what every
// reading must leave behind: five codes, and texts that end within their buffer with no line feed;
// and that the host's settings checker shows the buttons of the first reading.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "intelliDriver/button_action.h"
#include "intelliDriver/settings_reader.h"
#include "settings_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks how much each read delivers, so refills land everywhere.
  const size_t chunk = 1 + data[0] % 64;
  ++data;
  --size;

  std::array<std::unique_ptr<button_action>, kButtonCount> owned;
  std::array<button_action*, kButtonCount> actions;
  for (int i = 0; i < kButtonCount; ++i) {
    owned[i] = std::make_unique<button_action>(nullptr);
    actions[i] = owned[i].get();
  }
  // Read it twice, as a re-read would, so texts kept from the first reading are checked too.
  for (int reading = 0; reading < 2; ++reading) {
    size_t offset = 0;
    AssignButtonsFromSettings(
        [&](void* buffer, size_t room) -> ssize_t {
          const size_t count = std::min({chunk, room, size - offset});
          std::memcpy(buffer, data + offset, count);
          offset += count;
          return static_cast<ssize_t>(count);
        },
        actions);
    for (button_action* action : actions) {
      if (!TakesArgument(action->GetType())) continue;
      const size_t length = strnlen(action->Argument(), kArgumentSize);
      if (length >= kArgumentSize) std::abort();
      if (std::memchr(action->Argument(), '\n', length) != nullptr) std::abort();
    }
    if (reading > 0) continue;
    const settings_check::Report report =
        settings_check::Check(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int i = 0; i < kButtonCount; ++i) {
      const settings_check::Button& shown = report.buttons[i];
      if (shown.code != actions[i]->GetType()) std::abort();
      if (shown.takes_text && shown.text != actions[i]->Argument()) std::abort();
    }
  }
  return 0;
}
