// The add-on's side of the button settings file: the grammar (settings_grammar.h) filling the five
// button records.
#pragma once

#include <array>

#include "intelliDriver/action_codes.h"
#include "intelliDriver/settings_grammar.h"

class button_action;

// Assigns all five records from the source. The caller holds the settings lock.
void AssignButtonsFromSettings(const SettingsSource& source,
                               const std::array<button_action*, kButtonCount>& actions);
