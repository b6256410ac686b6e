/*
 * Runs rule text against one device in a single pass from top to bottom. ParseLine cuts a line
 * into terms; their operators then divide them into matches, tested first, and assignments, made
 * once the matches hold. Two things carry over from line to line: the outcome so far and the label
 * a GOTO is looking for. A term that Unknown rejects throws, so the caller then gets no partial
 * outcome.
 */
#include "udev_rules.h"

#include <fnmatch.h>

#include <sstream>
#include <vector>

namespace host_testing {
namespace {

struct Term {
  std::string key;
  std::string op;
  std::string value;
};

[[noreturn]] void Unknown(const std::string& what, const std::string& line) {
  throw std::runtime_error("unknown " + what + " in: " + line);
}

// `KEY OP "VALUE", ...` as udev writes a rule line.
std::vector<Term> ParseLine(const std::string& line) {
  std::vector<Term> terms;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == ',')) ++at;
    if (at == line.size()) break;
    const size_t op = line.find_first_of("=!+", at);
    const size_t quote = line.find('"', at);
    if (op == std::string::npos || quote == std::string::npos || quote < op) Unknown("term", line);
    const size_t close = line.find('"', quote + 1);
    if (close == std::string::npos) Unknown("quoting", line);
    // For TAG+="seat" the operator is at 3 and the quotes at 5 and 10, which gives TAG, += and
    // seat. Spaces around the operator land at the end of key and op and are trimmed below.
    Term term{line.substr(at, op - at), line.substr(op, quote - op),
              line.substr(quote + 1, close - quote - 1)};
    while (!term.key.empty() && term.key.back() == ' ') term.key.pop_back();
    while (!term.op.empty() && term.op.back() == ' ') term.op.pop_back();
    terms.push_back(term);
    at = close + 1;
  }
  return terms;
}

bool IsMatchKey(const std::string& key) {
  return key == "ACTION" || key == "SUBSYSTEM" || key == "KERNEL" ||
         (key.starts_with("ENV{") && key.ends_with("}")) ||
         (key.starts_with("ATTR{") && key.ends_with("}"));
}

bool Matches(const std::string& pattern, const std::string& value) {
  std::stringstream alternatives(pattern);
  std::string alternative;
  while (std::getline(alternatives, alternative, '|')) {
    if (fnmatch(alternative.c_str(), value.c_str(), 0) == 0) return true;
  }
  return false;
}

}  // namespace

UdevOutcome ApplyUdevRules(const std::string& rules, const UdevDevice& device) {
  std::vector<std::string> lines;
  std::stringstream in(rules);
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    lines.push_back(line.substr(start));
  }
  UdevOutcome outcome;
  std::string skipping_to;  // a GOTO's label, until it is reached
  for (const std::string& line : lines) {
    const std::vector<Term> terms = ParseLine(line);
    // Labels come before the skip test, or a GOTO could not end; a label other than the one sought
    // changes nothing.
    if (terms.size() == 1 && terms[0].key == "LABEL" && terms[0].op == "=") {
      if (terms[0].value == skipping_to) skipping_to.clear();
      continue;
    }
    if (!skipping_to.empty()) continue;
    bool applies = true;
    for (const Term& term : terms) {
      if (term.op != "==" && term.op != "!=") continue;
      if (!IsMatchKey(term.key)) Unknown("match key", line);
      const auto found = device.find(term.key);
      const std::string value = found == device.end() ? "" : found->second;
      // A property the device lacks compares as empty: ENV{X}!="1" holds without X, since Matches
      // gives false and the operator is not ==.
      applies = applies && (Matches(term.value, value) == (term.op == "=="));
    }
    if (!applies) continue;
    for (const Term& term : terms) {
      if (term.op == "==" || term.op == "!=") continue;
      if (term.key == "TAG" && term.op == "+=") {
        outcome.tags.insert(term.value);
      } else if (term.key == "OPTIONS" && term.op == "+=") {
        outcome.options.insert(term.value);
      } else if (term.key == "GOTO" && term.op == "=") {
        // Takes effect from the next line on; further assignments on this line are still made.
        skipping_to = term.value;
      } else {
        Unknown("assignment", line);
      }
    }
  }
  // The search runs forward only, so a label above its GOTO ends here too.
  if (!skipping_to.empty()) throw std::runtime_error("no LABEL \"" + skipping_to + "\"");
  return outcome;
}

}  // namespace host_testing
