// How the application puts the checker's words in front of a person: as sentences.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings_check.h"

namespace settings_model {

std::string Capitalised(std::string text);

std::string Joined(const std::vector<std::string>& parts, std::string_view separator);

// "Line 4: button 2: ...", or the message as a sentence for a warning about no line.
std::string WarningText(const settings_check::Warning& warning);

}  // namespace settings_model
