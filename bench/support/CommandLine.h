// Command lines of the harness programs, parsed with CLI11.
#pragma once

#include <optional>

#include <CLI/CLI.hpp>

namespace bench {

// Parses the arguments. When the program should not go on, gives the code to exit with: 0 after
// --help, 2 after a message about bad arguments.
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : 2;
  }
  return std::nullopt;
}

}  // namespace bench
