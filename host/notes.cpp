#include "notes.h"

#include <atomic>
#include <cstdio>

namespace notes {
namespace {

std::atomic<Verbosity> current{Verbosity::kNormal};

void Say(std::string_view text, const char* kind = "") {
  // One call a line, so that lines from several threads never mix.
  std::fprintf(stderr, "input_server: %s%.*s\n", kind, static_cast<int>(text.size()), text.data());
}

}  // namespace

void SetVerbosity(Verbosity verbosity) {
  current.store(verbosity);
}

void Note(std::string_view text) {
  if (current.load() != Verbosity::kQuiet) Say(text);
}

void Detail(std::string_view text) {
  if (current.load() == Verbosity::kVerbose) Say(text);
}

void Warning(std::string_view text) {
  if (current.load() != Verbosity::kQuiet) Say(text, "warning: ");
}

}  // namespace notes
