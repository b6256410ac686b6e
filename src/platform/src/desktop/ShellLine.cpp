/*
 * Turns a command line and environment in platform terms into ones the local shell can use: /boot
 * paths become paths under the boot directory, and that directory's own bin folder goes first in
 * PATH. PrepareShellInvocation settles the directory, has the line rewritten by Mapper and then
 * builds the environment. Mapper follows the shell's quoting only as far as it needs to find where
 * words start; where the syntax nests, it copies the rest unchanged.
 */
#include "platform/desktop/ShellLine.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "platform/control/BootDirectory.h"

extern char** environ;

namespace platform::desktop {
namespace {

constexpr std::string_view kBoot = "/boot";
constexpr std::string_view kBinFolder = "/home/config/bin";

enum class Quoting { kNone, kSingle, kDouble };

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

bool IsOperator(char c) {
  // strchr also finds the terminating zero, so the second test is needed to keep a zero byte from
  // counting as an operator.
  return std::strchr(";&|<>()", c) != nullptr && c != '\0';
}

// Characters that mean nothing to the shell in any quoting, so such a directory is written bare.
bool IsPlain(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("/._+,@%:-", c) != nullptr;
  });
}

std::string Replace(std::string_view text, char from, std::string_view to) {
  std::string result;
  for (char c : text) {
    if (c == from) {
      result += to;
    } else {
      result += c;
    }
  }
  return result;
}

// The directory written so that, where it lands, it is read as exactly its own bytes.
std::string QuotedFor(Quoting quoting, std::string_view directory) {
  if (IsPlain(directory)) return std::string(directory);
  switch (quoting) {
    case Quoting::kSingle:
      // An apostrophe cannot be escaped inside single quotes, so the quotes are closed, an escaped
      // one is written and they are opened again: it's becomes it'\''s.
      return Replace(directory, '\'', "'\\''");
    case Quoting::kDouble: {
      std::string result;
      for (char c : directory) {
        if (std::strchr("$`\"\\", c) != nullptr) result += '\\';
        result += c;
      }
      return result;
    }
    case Quoting::kNone:
      break;
  }
  // Outside quotes the directory brings its own pair, and the rest of the path follows after it:
  // with the directory "/a b", /boot/x becomes '/a b'/x.
  return "'" + Replace(directory, '\'', "'\\''") + "'";
}

// Scans the line once, building the result in out_. It refers to the caller's line and root, which
// must outlive it, and Run moves the result out, so a Mapper serves for one run.
class Mapper {
 public:
  Mapper(std::string_view line, const std::optional<std::string>& root)
      : line_(line), root_(root) {}

  MappedLine Run() {
    while (at_ < line_.size()) {
      // When TakeBootPath declines it leaves the position alone, and the step below then consumes
      // at least one character, so the loop always advances.
      if (path_may_start_ && TakeBootPath()) continue;
      switch (quoting_) {
        case Quoting::kSingle:
          StepSingleQuoted();
          break;
        case Quoting::kDouble:
          StepDoubleQuoted();
          break;
        case Quoting::kNone:
          StepUnquoted();
          break;
      }
    }
    return {std::move(out_), names_boot_};
  }

 private:
  char At(size_t index) const { return index < line_.size() ? line_[index] : '\0'; }

  void Copy(size_t count, bool literal) {
    // A backslash at the very end asks for two characters where one is left.
    count = std::min(count, line_.size() - at_);
    out_.append(line_.substr(at_, count));
    at_ += count;
    // Once ordinary text is copied, a following /boot is the middle of a word, as in x/boot, and
    // is not mapped. Quotes and the first "=" are copied as not literal, so a path may still start
    // after them.
    if (literal) path_may_start_ = false;
  }
  void CopyRest() { Copy(line_.size() - at_, true); }

  void StepSingleQuoted() {
    if (At(at_) == '\'') {
      quoting_ = Quoting::kNone;
      Copy(1, false);
    } else {
      Copy(1, true);
    }
  }

  void StepDoubleQuoted() {
    const char c = At(at_);
    if (c == '"') {
      quoting_ = Quoting::kNone;
      Copy(1, false);
    } else if (c == '\\') {
      Copy(2, true);
    } else if (c == '`' || (c == '$' && (At(at_ + 1) == '(' || At(at_ + 1) == '{'))) {
      CopyRest();  // a nested command or expansion with quoting of its own
    } else {
      Copy(1, true);
    }
  }

  void StepUnquoted() {
    const char c = At(at_);
    if (IsBlank(c) || IsOperator(c)) {
      if (c == '\n' && here_document_) return CopyRest();  // its body is text, not words
      // Only noted here and acted on at the next newline, so further words on the same line are
      // still mapped.
      if (c == '<' && At(at_ + 1) == '<') here_document_ = true;
      Copy(1, false);
      path_may_start_ = true;
      in_word_ = false;
      seen_equals_ = false;
      return;
    }
    const bool word_start = !in_word_;
    in_word_ = true;
    // "#" opens a comment only at the start of a word, so a#b is ordinary text. The newline is
    // left for the next step, which begins a new word.
    if (c == '#' && word_start) {
      const size_t end = line_.find('\n', at_);
      Copy((end == std::string_view::npos ? line_.size() : end) - at_, true);
      in_word_ = false;
    } else if (c == '\'' || c == '"') {
      quoting_ = c == '\'' ? Quoting::kSingle : Quoting::kDouble;
      Copy(1, false);
    } else if (c == '\\') {
      Copy(2, true);
    } else if (c == '`' || (c == '$' && At(at_ + 1) == '\'')) {
      CopyRest();
    } else if (c == '=' && !seen_equals_) {
      // Lets DIR=/boot/home and --out=/boot/x be mapped. Only the first "=" of a word counts: in
      // a=b=/boot the path is left alone.
      seen_equals_ = true;
      Copy(1, false);
      path_may_start_ = true;
    } else {
      Copy(1, true);
    }
  }

  // Whether the word ends at `index`, in the current quoting.
  bool WordEndsAt(size_t index) const {
    const auto unquoted_end = [this](size_t i) {
      return i >= line_.size() || IsBlank(line_[i]) || IsOperator(line_[i]);
    };
    switch (quoting_) {
      case Quoting::kNone:
        return unquoted_end(index);
      case Quoting::kSingle:
        return At(index) == '\'' && unquoted_end(index + 1);
      case Quoting::kDouble:
        return At(index) == '"' && unquoted_end(index + 1);
    }
    return false;
  }

  bool EndsRun(char c) const {
    switch (quoting_) {
      case Quoting::kNone:
        return IsBlank(c) || IsOperator(c) || std::strchr("'\"\\$`", c) != nullptr;
      case Quoting::kSingle:
        return c == '\'';
      case Quoting::kDouble:
        return std::strchr("\"\\$`", c) != nullptr;
    }
    return true;
  }

  // A /boot path at this point of the line: its plain part is written out with the boot
  // directory in place of /boot.
  bool TakeBootPath() {
    if (!line_.substr(at_).starts_with(kBoot)) return false;
    const size_t after = at_ + kBoot.size();
    const char closing = quoting_ == Quoting::kSingle ? '\'' : '"';
    // Keeps /bootleg from matching. The last case accepts a quote closed right after the name, as
    // in "/boot"/home.
    const bool boot_is_whole =
        At(after) == '/' || WordEndsAt(after) ||
        (quoting_ != Quoting::kNone && At(after) == closing && At(after + 1) == '/');
    if (!boot_is_whole) return false;

    size_t end = after;
    while (end < line_.size() && !EndsRun(line_[end])) ++end;
    const std::string_view run = line_.substr(at_, end - at_);
    // Only whole components are normalised: a last one the word goes on with is kept as it is.
    const size_t whole = WordEndsAt(end) || run.size() == kBoot.size()
                             ? run.size()
                             : std::max(kBoot.size(), run.rfind('/') + 1);
    // For /boot/home/a$X the run stops at "$" with 12 characters, of which the first 11,
    // /boot/home/, are normalised; the "a" is appended as written.
    const std::string_view components = run.substr(0, whole);
    // Set even when there is no root, so that the caller can tell such a line from one that does
    // not mention /boot.
    names_boot_ = true;
    path_may_start_ = false;
    at_ = end;
    if (!root_) {
      out_.append(run);  // nothing to map to: the line stays as it is
      return true;
    }
    // Normalising from "/" drops any ".." that would climb above the top: with the root /srv/b,
    // /boot/../etc becomes /srv/b/etc.
    const std::string inside =
        std::filesystem::path("/" + std::string(components.substr(kBoot.size())))
            .lexically_normal()
            .relative_path()
            .string();
    std::string tail = inside.empty() ? "" : "/" + inside;
    // /boot/ normalises to nothing, but its slash has to stay: without it /boot/$X would become
    // /srv/b$X.
    if (components.back() == '/' && (tail.empty() || tail.back() != '/')) tail += '/';
    out_ += QuotedFor(quoting_, *root_);
    out_ += tail;
    out_.append(run.substr(whole));
    return true;
  }

  const std::string_view line_;
  const std::optional<std::string>& root_;
  std::string out_;
  size_t at_ = 0;
  Quoting quoting_ = Quoting::kNone;
  bool path_may_start_ = true;
  bool in_word_ = false;
  bool seen_equals_ = false;
  bool here_document_ = false;
  bool names_boot_ = false;
};

}  // namespace

MappedLine MapBootPaths(std::string_view line, const std::optional<std::string>& boot_directory) {
  // Trailing slashes go because the mapped tail brings its own leading one.
  std::optional<std::string> root = boot_directory;
  while (root && root->size() > 1 && root->back() == '/') root->pop_back();
  return Mapper(line, root).Run();
}

std::vector<std::string> ShellEnvironment(const char* const* environment,
                                          const std::optional<std::string>& boot_directory) {
  std::vector<std::string> result;
  std::optional<std::string> path;
  for (const char* const* entry = environment; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    if (text.starts_with("PATH=")) {
      // PATH is held back and added once at the end; if it occurs more than once, the last value
      // wins.
      path = std::string(text.substr(5));
    } else {
      result.emplace_back(text);
    }
  }
  // A colon separates PATH entries, so a directory containing one cannot be listed there, and PATH
  // is then passed on as it was.
  if (boot_directory && boot_directory->find(':') == std::string::npos) {
    if (!path) {
      // What the shell would search with no PATH at all.
      const size_t size = ::confstr(_CS_PATH, nullptr, 0);
      std::string fallback(size, '\0');
      ::confstr(_CS_PATH, fallback.data(), size);
      // confstr counts the terminating zero in its size, and returns 0 when it has no value.
      fallback.resize(size > 0 ? size - 1 : 0);
      path = fallback;
    }
    std::string bin = *boot_directory;
    while (bin.size() > 1 && bin.back() == '/') bin.pop_back();
    // With /srv/b and PATH=/usr/bin this gives /srv/b/home/config/bin:/usr/bin. An empty PATH adds
    // no colon, since an empty entry would mean the current directory.
    path = bin + std::string(kBinFolder) + (path->empty() ? "" : ":" + *path);
  }
  if (path) result.push_back("PATH=" + *path);
  return result;
}

// The pointers lead into `environment`, so the invocation must stay alive and unchanged while they
// are used. The closing null marks the end of the array.
std::vector<char*> ShellInvocation::EnvironmentPointers() {
  std::vector<char*> pointers;
  for (std::string& entry : environment) pointers.push_back(entry.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::optional<ShellInvocation> PrepareShellInvocation(const char* line) {
  std::optional<std::string> root = BootDirectory();
  if (root) {
    std::error_code failure;
    // A relative root would change its meaning as soon as the command line changes directory.
    const std::filesystem::path absolute = std::filesystem::absolute(*root, failure);
    if (failure) {
      root.reset();
    } else {
      root = absolute.lexically_normal().string();
    }
  }
  MappedLine mapped = MapBootPaths(line, root);
  // A line that names /boot cannot be run without a directory to stand for it; other lines go
  // ahead with no root.
  if (mapped.names_boot && !root) return std::nullopt;
  return ShellInvocation{std::move(mapped.text), ShellEnvironment(environ, root)};
}

}  // namespace platform::desktop
