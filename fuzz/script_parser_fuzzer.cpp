// Feeds arbitrary bytes to the scenario script parser and checker. Besides crashes and undefined
// behaviour it checks what the host relies on: diagnostics and steps come in line order within the
// script, and every word the lexer reads is spelled back to itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/lexer.h"
#include "script/parser.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const script::ParsedScript parsed = script::CompileScript(text);

  int lines = 0;
  for (const char c : text) lines += c == '\n';
  if (!text.empty() && text.back() != '\n') ++lines;

  int previous = 0;
  for (const script::Diagnostic& error : parsed.errors) {
    Require(error.line >= previous && error.line >= 1 && error.line <= lines);
    Require(!error.message.empty());
    previous = error.line;
  }
  previous = 0;
  for (const script::Step& step : parsed.steps) {
    Require(step.line > previous && step.line <= lines);
    previous = step.line;
  }

  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const script::LexedLine lexed = script::LexLine(text.substr(start, end - start));
    for (const script::Word& word : lexed.words) {
      const script::LexedLine again = script::LexLine(script::SpellWord(word.text));
      Require(again.error.empty() && again.words.size() == 1 && again.words[0].text == word.text);
    }
    start = end + 1;
  }
  return 0;
}
