/*
 * Turns the checker's report into plain records that can be compared and sent on the bus. ReadView
 * reads the file and passes its bytes to ViewOf, which runs the checker once and takes both
 * buttons and warnings from that one report. File texts and messages go through BusText on the
 * way.
 */
#include "settings_view.h"

#include <fmt/format.h>

#include "bus_text.h"

namespace {

ButtonView ButtonOf(int32 index, int32 code, std::string_view text) {
  return {index, code, settings_check::ActionWords(code), BusText(text)};
}

}  // namespace

std::vector<WarningView> WarningsOf(const settings_check::Report& report) {
  std::vector<WarningView> warnings;
  for (const settings_check::Warning& warning : report.warnings) {
    warnings.push_back({warning.line, warning.button, BusText(warning.message)});
  }
  return warnings;
}

SettingsView ViewOf(std::string_view text) {
  const settings_check::Report report = settings_check::Check(text);
  SettingsView view;
  for (int32 index = 0; index < kButtonCount; ++index) {
    const settings_check::Button& button = report.buttons[index];
    // A code that takes no text gets an empty one here. The view points into the report, which
    // outlives the call.
    view.buttons[index] =
        ButtonOf(index, button.code, button.takes_text ? button.text : std::string_view());
  }
  view.warnings = WarningsOf(report);
  return view;
}

SettingsView ReadView(const SettingsFile& file, const SettingsView* previous) {
  std::string error;
  if (const std::optional<std::string> text = file.Read(error)) return ViewOf(*text);
  SettingsView view;
  // Only the buttons are carried over; the previous warnings are dropped, as they describe a text
  // that can no longer be read.
  if (previous != nullptr) {
    view.buttons = previous->buttons;
  } else {
    for (int32 index = 0; index < kButtonCount; ++index) {
      view.buttons[index] = ButtonOf(index, ACTION_NONE, {});
    }
  }
  view.warnings.push_back(
      {0, -1,
       BusText(fmt::format("no settings file {} ({}): {}", file.HostPath(), error,
                           previous != nullptr ? "the buttons keep the settings read before"
                                               : "every button does nothing"))});
  return view;
}

std::array<int32, kButtonCount> CodesOf(const SettingsView& view) {
  std::array<int32, kButtonCount> codes{};
  for (int index = 0; index < kButtonCount; ++index) codes[index] = view.buttons[index].code;
  return codes;
}
