// What the shell is given for a command line, so that /boot means the boot directory in shell
// lines as it does for files and launches.
//
// The line is rewritten as text, before the shell sees it, and only where a word begins with a
// /boot path written out plainly: at the start of a word (after blanks or an operator such as
// `;`, `|`, `>`, `(`), or right after the first unquoted `=` of a word (`X=/boot/a`, `if=/boot/a`),
// possibly inside quotes that open there (`"/boot/a b"`, `'/boot/a'`). What follows is taken as
// the shell reads it, quotes and escapes removed (`/boot""/a`, `'/boot'"/a"`, `"/boot/.."/a`),
// up to the word's end or an expansion: that value must go on with `/` after `/boot`, or end
// there. The `/boot` is replaced by the boot directory, quoted for where it lands, so the line
// means what it meant with only the path changed; `.` and `..` among the value's whole components
// are resolved, `..` stopping at the boot directory as for files, and a path they change is
// written anew from its value. A component an expansion goes on (`..$X`) is not whole and stays as
// written. A /boot that is escaped or quoted apart (`\/boot`, `/bo"ot"`), built by an expansion or
// sits in a comment is left alone. Where the quoting cannot be followed without
// parsing the whole shell language (a backquote, `$(` or `${` inside double quotes, `$'`, or the
// lines after a here-document operator), the rest of the line is left as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

struct MappedLine {
  std::string text;
  bool names_boot = false;  // some word was a /boot path
};

// `boot_directory` must be absolute. Without one, the line is returned as it is; names_boot
// says whether it would have been changed.
MappedLine MapBootPaths(std::string_view line, const std::optional<std::string>& boot_directory);

// The environment for a shell line: `environment` (NAME=value entries) with the boot directory's
// home/config/bin first on PATH, as a boot volume's is, so its tools are found by name.
// A directory holding ':' cannot be on PATH and is left off.
std::vector<std::string> ShellEnvironment(const char* const* environment,
                                          const std::optional<std::string>& boot_directory);

struct ShellInvocation {
  std::string line;
  std::vector<std::string> environment;
  // NAME=value pointers for exec, valid while this invocation lives.
  std::vector<char*> EnvironmentPointers();
};

// The line and environment for the shell with the platform's boot directory (made absolute) and
// this process's environment. Null when the line names a /boot path and there is no boot
// directory: such a path does not resolve, and the line is not run.
std::optional<ShellInvocation> PrepareShellInvocation(const char* line);

}  // namespace platform::desktop
