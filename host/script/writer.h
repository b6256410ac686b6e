// Writing scenario scripts: each command as the one line the parser reads back as the same
// command. The recorder of live sessions and the host write their scripts through it, so what is
// written is always what can be read.
#pragma once

#include <string>

#include "script/commands.h"

namespace script {

// The command's line, without a line end: parsing it gives back an equal command. Words are bare
// where that reads back the same and quoted otherwise; durations are written in microseconds; a
// plug line spells the vendor always, and the endpoint's type, direction and packet size whenever
// the device has that endpoint. A plug's refused control transfers are not on its line: they are
// the `refuse` lines that declare them, each written as its own command.
std::string WriteCommand(const Command& command);

}  // namespace script
