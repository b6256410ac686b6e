// Scenario scripts made from the script grammar, for the scenario fuzzer's mutator: lines drawn
// from every command's production with values worth trying, and the repair that keeps a mutated
// script one the host would run.
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

// One production, as one or more script lines (a browser window and its scripting window come in
// pairs, so that the browser buttons find one).
std::vector<std::string> GenerateLines(std::mt19937& random);

// A settings file's content: five entries of codes and texts, now and then a malformed one.
std::string GenerateSettings(std::mt19937& random);

std::vector<std::string> SplitLines(std::string_view text);
std::string JoinLines(const std::vector<std::string>& lines);

// Drops every line the script check refuses until none is left, so a mutated script stays one the
// host runs; the script that comes out may be shorter, or empty.
std::string RepairScript(std::string_view text);

}  // namespace fuzzing
