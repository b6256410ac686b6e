/*
 * Gives tests temporary directories, whole-file reads and writes, and text cut into lines they can
 * compare. The line helpers build on one another: Comparable filters through LinesStartingWith,
 * which splits with Lines, while ThreadNames reads each thread's entry with ReadFile.
 */
#include "host_test_support.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

namespace host_testing {

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "input_server-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own mutable
  // buffer, and path_ is copied only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> matching;
  for (const std::string& line : Lines(text)) {
    if (line.starts_with(prefix)) matching.push_back(line);
  }
  return matching;
}

std::vector<std::string> ThreadNames() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name = ReadFile(task.path() / "comm");
    if (name.ends_with('\n')) name.pop_back();
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> Comparable(const std::string& trace, const std::string& kind) {
  static const std::regex varying(" (when|id)=[0-9]+");
  std::vector<std::string> lines;
  // The added space makes the kind match as a whole word. With the pattern above, "message when=12
  // id=7 what=1" becomes "message what=1".
  for (const std::string& line : LinesStartingWith(trace, kind + " ")) {
    lines.push_back(std::regex_replace(line, varying, ""));
  }
  return lines;
}

}  // namespace host_testing
