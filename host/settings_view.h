// The settings as the live service shows them: the five buttons as the add-on has them after its
// last read of the file, in words, and the checker's warnings, in text the bus takes (bus_text.h).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "intelliDriver/action_codes.h"
#include "platform/SupportDefs.h"
#include "settings_check.h"
#include "settings_file.h"

struct ButtonView {
  int32 index = 0;
  int32 code = ACTION_NONE;
  std::string words;  // settings_check::ActionWords
  std::string text;   // empty unless the code takes one
  bool operator==(const ButtonView&) const = default;
};

struct WarningView {
  int32 line = 0;     // 0: the file as a whole
  int32 button = -1;  // -1: none in particular
  std::string message;
  bool operator==(const WarningView&) const = default;
};

struct SettingsView {
  std::array<ButtonView, kButtonCount> buttons;
  std::vector<WarningView> warnings;
  bool operator==(const SettingsView&) const = default;
};

// A text as the add-on's grammar reads it.
SettingsView ViewOf(std::string_view text);
std::vector<WarningView> WarningsOf(const settings_check::Report& report);

// What the add-on has once it has read `file`. With no file to read it keeps what it had: the
// buttons of `previous` after a re-read, none at load (`previous` null); a warning says so.
SettingsView ReadView(const SettingsFile& file, const SettingsView* previous);

std::array<int32, kButtonCount> CodesOf(const SettingsView& view);
