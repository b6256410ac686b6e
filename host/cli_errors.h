// CLI11's complaints in the host's own words: one line, "input_server: ...", plain English.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

// The sentence for a parse error, without the "input_server: " prefix.
std::string PlainParseError(const CLI::ParseError& error);
