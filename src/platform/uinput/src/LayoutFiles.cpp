#include "platform/uinput/LayoutFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace platform::uinput {

namespace {

// Both files are a few hundred bytes; anything far larger is not one of them.
constexpr size_t kLargestFile = 64 * 1024;

using Values = std::map<std::string, std::string, std::less<>>;

std::string_view Trimmed(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// The file's text; nothing when it is missing (said by nothing) or cannot be read (said in `why`).
std::optional<std::string> ReadSmallFile(const std::string& path, std::string& why) {
  // Not blocking, so that a FIFO put in the file's place cannot hold a reader up.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      why = "cannot read " + path + ": " + std::strerror(errno);
    }
    return std::nullopt;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    why = path + " is not a file: not read";
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kLargestFile) {
    text.append(buffer, static_cast<size_t>(count));
  }
  const int read_error = count < 0 ? errno : 0;
  close(fd);
  if (read_error != 0) {
    why = "cannot read " + path + ": " + std::strerror(read_error);
    return std::nullopt;
  }
  if (text.size() > kLargestFile) {
    why = path + " is larger than a keyboard setting file can be: not read";
    return std::nullopt;
  }
  return text;
}

// Each line's NAME=value, in `section` only when one is named ("[Layout]" lines start sections).
Values Assignments(std::string_view text, std::string_view section) {
  Values values;
  std::string_view current;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
      continue;
    }
    if (current != section) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = Trimmed(line.substr(0, equals));
    if (name.starts_with("export ")) name = Trimmed(name.substr(7));
    std::string_view value = Trimmed(line.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    values.insert_or_assign(std::string(name), std::string(value));
  }
  return values;
}

std::string ValueOf(const Values& values, std::string_view name) {
  const auto found = values.find(name);
  return found == values.end() ? std::string() : found->second;
}

class ConsoleFile final : public LayoutSource {
 public:
  explicit ConsoleFile(std::string path) : path_(std::move(path)) {}

  std::optional<LayoutChoice> Current(std::string& why) override {
    const std::optional<std::string> text = ReadSmallFile(path_, why);
    if (!text) return std::nullopt;
    const Values values = Assignments(*text, "");
    LayoutNames names;
    names.model = ValueOf(values, "XKBMODEL");
    names.layout = FirstOfList(ValueOf(values, "XKBLAYOUT"));
    names.variant = FirstOfList(ValueOf(values, "XKBVARIANT"));
    names.options = ValueOf(values, "XKBOPTIONS");
    std::optional<LayoutNames> checked = CheckedNames(std::move(names), why);
    if (!checked) return std::nullopt;
    return LayoutChoice{*std::move(checked), {}, 0, "the console's setting in " + path_};
  }

 private:
  const std::string path_;
};

class KdeFile final : public LayoutSource {
 public:
  explicit KdeFile(std::string path) : path_(std::move(path)) {}

  std::optional<LayoutChoice> Current(std::string& why) override {
    const std::optional<std::string> text = ReadSmallFile(path_, why);
    if (!text) return std::nullopt;
    const Values values = Assignments(*text, "Layout");
    // Without Use=true KDE leaves the layout to the system, and so does this source.
    if (ValueOf(values, "Use") != "true") return std::nullopt;
    LayoutNames names;
    names.model = ValueOf(values, "Model");
    names.layout = FirstOfList(ValueOf(values, "LayoutList"));
    names.variant = FirstOfList(ValueOf(values, "VariantList"));
    names.options = ValueOf(values, "Options");
    std::optional<LayoutNames> checked = CheckedNames(std::move(names), why);
    if (!checked) return std::nullopt;
    return LayoutChoice{*std::move(checked), {}, 0, "KDE's keyboard settings in " + path_};
  }

 private:
  const std::string path_;
};

}  // namespace

std::unique_ptr<LayoutSource> ConsoleKeyboardFile(std::string path) {
  return std::make_unique<ConsoleFile>(std::move(path));
}

std::unique_ptr<LayoutSource> KdeKeyboardFile(std::string path) {
  return std::make_unique<KdeFile>(std::move(path));
}

}  // namespace platform::uinput
