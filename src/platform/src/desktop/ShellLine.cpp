#include "platform/desktop/ShellLine.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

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

  // What a /boot word's text means to the shell, from where the path starts up to the first
  // thing whose value only the shell knows (an expansion) or the end of the word: quotes and
  // escapes are taken away, as the shell takes them.
  struct WordValue {
    std::string text;
    std::vector<bool> quoted;   // for each byte of text: whether it was quoted or escaped
    std::vector<size_t> after;  // for each byte of text: where in the line its source ends
    std::vector<Quoting> quoting_after;
    size_t stop = 0;  // where in the line the value ends
    Quoting quoting_at_stop = Quoting::kNone;
    bool word_ended = false;  // it ends with the word, not at an expansion
  };

  WordValue ValueFrom(size_t index) const {
    WordValue value;
    Quoting quoting = quoting_;
    const auto take = [&](char c, bool quoted, size_t after) {
      value.text += c;
      value.quoted.push_back(quoted);
      value.after.push_back(after);
      value.quoting_after.push_back(quoting);
    };
    while (index < line_.size()) {
      const char c = line_[index];
      const char next = At(index + 1);
      if (quoting == Quoting::kSingle) {
        if (c == '\'') {
          quoting = Quoting::kNone;
          ++index;
        } else {
          take(c, true, ++index);
        }
      } else if (quoting == Quoting::kDouble) {
        if (c == '"') {
          quoting = Quoting::kNone;
          ++index;
        } else if (c == '$' || c == '`') {
          break;
        } else if (c == '\\' && next == '\n') {
          index += 2;  // a line continuation: nothing
        } else if (c == '\\' && std::strchr("$`\"\\", next) != nullptr && next != '\0') {
          index += 2;
          take(next, true, index);
        } else {
          take(c, true, ++index);
        }
      } else {
        if (IsBlank(c) || IsOperator(c)) {
          value.word_ended = true;
          break;
        }
        if (c == '\'' || c == '"') {
          quoting = c == '\'' ? Quoting::kSingle : Quoting::kDouble;
          ++index;
        } else if (c == '$' || c == '`' || (c == '\\' && next == '\0')) {
          break;
        } else if (c == '\\' && next == '\n') {
          index += 2;
        } else if (c == '\\') {
          index += 2;
          take(next, true, index);
        } else {
          take(c, false, ++index);
        }
      }
    }
    value.word_ended = value.word_ended || (index >= line_.size() && quoting == Quoting::kNone);
    value.stop = index;
    value.quoting_at_stop = quoting;
    return value;
  }

  // Bytes of a word's value written back so that the shell reads them as they were: quoted ones
  // that mean something to it in single quotes, the others bare.
  static void WriteValue(std::string& out, const WordValue& value, size_t begin, size_t end) {
    std::string run;
    const auto flush = [&] {
      if (!run.empty()) out += QuotedFor(Quoting::kNone, run);
      run.clear();
    };
    for (size_t i = begin; i < end; ++i) {
      const char c = value.text[i];
      if (value.quoted[i] && !IsPlain(std::string_view(&c, 1))) {
        run += c;
      } else {
        flush();
        out += c;
      }
    }
    flush();
  }

  // A /boot word at this point of the line: the /boot written out plainly (unquoted, or inside
  // quotes that open here), its value then going on with "/" or ending with the word. The boot
  // directory takes the place of /boot and "." and ".." in the path's whole components are
  // resolved, stopping at the boot directory, however the word quotes them.
  bool TakeBootPath() {
    if (!line_.substr(at_).starts_with(kBoot)) return false;
    const WordValue value = ValueFrom(at_);
    const bool boot_is_whole =
        value.text.size() == kBoot.size()
            ? value.word_ended
            : value.text.size() > kBoot.size() && value.text[kBoot.size()] == '/';
    if (!boot_is_whole) return false;

    names_boot_ = true;
    path_may_start_ = false;
    in_word_ = true;
    const size_t begin = at_;
    at_ = value.stop;
    const Quoting opened = quoting_;
    quoting_ = value.quoting_at_stop;
    if (!root_) {
      out_.append(line_.substr(begin, value.stop - begin));  // nothing to map to: as it is
      return true;
    }

    // Only whole components are resolved: a last one that an expansion goes on is kept as it is.
    const size_t whole = value.word_ended ? value.text.size() : value.text.rfind('/') + 1;
    const std::string_view path(
        std::string_view(value.text).substr(kBoot.size(), whole - kBoot.size()));
    std::vector<std::pair<size_t, size_t>> kept;  // each kept component's bytes in value.text
    std::string_view last;
    for (size_t from = 0; from < path.size();) {
      const size_t slash = std::min(path.find('/', from), path.size());
      last = path.substr(from, slash - from);
      if (last == "..") {
        if (!kept.empty()) kept.pop_back();
      } else if (!last.empty() && last != ".") {
        kept.emplace_back(kBoot.size() + from, kBoot.size() + slash);
      }
      from = slash + 1;
    }
    // A folder stays one: "/boot/a/" and "/boot/a/b/.." both end in "/a/".
    const bool folder = !path.empty() && (path.back() == '/' || last == "." || last == "..");
    const bool ends_in_slash = folder && (!kept.empty() || path.back() == '/');
    std::string resolved;
    for (const auto& [from, to] : kept) resolved += "/" + value.text.substr(from, to - from);
    if (ends_in_slash) resolved += '/';

    if (resolved == path) {
      // Nothing to resolve: the word stays as written, with the directory in place of /boot.
      out_ += QuotedFor(opened, *root_);
      out_.append(line_.substr(begin + kBoot.size(), value.stop - begin - kBoot.size()));
      return true;
    }
    // Written anew from the value, outside the quotes that opened here, then back into the
    // quoting the line has where the resolved part ends.
    if (opened != Quoting::kNone) out_.pop_back();  // the quote that opened at this word
    out_ += QuotedFor(Quoting::kNone, *root_);
    for (const auto& [from, to] : kept) {
      out_ += '/';
      WriteValue(out_, value, from, to);
    }
    if (ends_in_slash) out_ += '/';
    const Quoting quoting_there = value.quoting_after[whole - 1];
    if (quoting_there != Quoting::kNone) out_ += quoting_there == Quoting::kSingle ? '\'' : '"';
    const size_t resumed = value.after[whole - 1];
    out_.append(line_.substr(resumed, value.stop - resumed));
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
