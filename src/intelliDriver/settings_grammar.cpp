#include "intelliDriver/settings_grammar.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A byte stream with two bytes of look-ahead, which is all the grammar needs: a sign is only part
// of a number when a digit follows it. It counts the bytes it has consumed, so that each entry can
// be placed in the file.
class SettingsScanner {
 public:
  explicit SettingsScanner(const SettingsSource& source) : source_(source) {}

  size_t Offset() const { return consumed_; }

  // "%d\n": whitespace, an optionally signed decimal number, whitespace. False, with nothing of the
  // number consumed, when there is none. Numbers beyond int32 saturate at its bounds.
  bool ReadCode(SettingsEntrySpan& span) {
    SkipWhitespace();
    span.code_begin = span.code_end = consumed_;
    size_t digits_at = 0;
    bool negative = false;
    if (Peek(0) == '+' || Peek(0) == '-') {
      negative = Peek(0) == '-';
      digits_at = 1;
    }
    if (!IsDigit(Peek(digits_at))) return false;
    Consume(digits_at);

    int64 magnitude = 0;
    constexpr int64 kCeiling = int64{std::numeric_limits<int32>::max()} + 1;
    while (IsDigit(Peek(0))) {
      magnitude = std::min(magnitude * 10 + (Get() - '0'), kCeiling);
    }
    const int64 value = negative ? -magnitude : magnitude;
    span.code = static_cast<int32>(std::clamp<int64>(value, std::numeric_limits<int32>::min(),
                                                     std::numeric_limits<int32>::max()));
    span.code_read = true;
    span.code_end = consumed_;
    SkipWhitespace();
    return true;
  }

  // fgets: up to size - 1 bytes, through the first line feed, then a NUL. False, leaving the buffer
  // alone, when the stream has already ended.
  bool ReadLine(char* buffer, size_t size) {
    size_t count = 0;
    while (count + 1 < size) {
      const int byte = Get();
      if (byte < 0) break;
      buffer[count++] = static_cast<char>(byte);
      if (byte == '\n') break;
    }
    if (count == 0) return false;
    buffer[count] = '\0';
    return true;
  }

 private:
  static bool IsDigit(int byte) { return byte >= '0' && byte <= '9'; }
  static bool IsSpace(int byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
           byte == '\r';
  }

  void SkipWhitespace() {
    while (IsSpace(Peek(0))) Get();
  }

  // The byte `ahead` positions on, or -1 past the end.
  int Peek(size_t ahead) {
    while (end_ - next_ <= ahead && Fill()) {
    }
    return end_ - next_ > ahead ? static_cast<unsigned char>(buffer_[next_ + ahead]) : -1;
  }

  int Get() {
    const int byte = Peek(0);
    if (byte >= 0) {
      ++next_;
      ++consumed_;
    }
    return byte;
  }

  void Consume(size_t count) {
    for (size_t i = 0; i < count; ++i) Get();
  }

  bool Fill() {
    if (ended_) return false;
    std::memmove(buffer_, buffer_ + next_, end_ - next_);
    end_ -= next_;
    next_ = 0;
    const ssize_t count = source_(buffer_ + end_, sizeof buffer_ - end_);
    if (count <= 0) {
      ended_ = true;
      return false;
    }
    end_ += static_cast<size_t>(count);
    return true;
  }

  const SettingsSource& source_;
  char buffer_[4096];
  size_t next_ = 0;
  size_t end_ = 0;
  size_t consumed_ = 0;
  bool ended_ = false;
};

}  // namespace

size_t ReadButtonSettings(const SettingsSource& source, SettingsTarget& target) {
  SettingsScanner scanner(source);
  for (int button = 0; button < kButtonCount; ++button) {
    SettingsEntrySpan span;  // the code stays 0, the primary button, when no number can be read
    scanner.ReadCode(span);
    target.SetCode(button, span.code);
    if (TakesArgument(span.code)) {
      char* text = target.Argument(button);
      span.text_begin = scanner.Offset();
      span.text_read = scanner.ReadLine(text, kArgumentSize);
      span.text_end = scanner.Offset();
      const size_t length = span.text_read ? std::strlen(text) : 0;
      if (length > 0 && text[length - 1] == '\n') text[length - 1] = '\0';
    }
    target.EntryRead(button, span);
  }
  return scanner.Offset();
}
