#include "entry_writer.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace settings_model {
namespace {

bool IsBlank(char byte) {
  return byte != '\0' && std::strchr(" \t\n\v\f\r", byte) != nullptr;
}

int LineAt(std::string_view file, size_t offset) {
  offset = std::min(offset, file.size());
  return 1 + static_cast<int>(std::count(file.begin(), file.begin() + offset, '\n'));
}

// Where an entry's text ends, short of the line feed that closes its line: that line feed stays
// the file's, whatever the entry becomes.
size_t TextEnd(std::string_view file, const SettingsEntrySpan& span) {
  const bool closed = span.text_end > span.text_begin && file[span.text_end - 1] == '\n';
  return closed ? span.text_end - 1 : span.text_end;
}

// Builds the new text from the file's bytes and the pieces that replace some of them, in order.
class Splicer {
 public:
  explicit Splicer(std::string_view file) : file_(file) {}

  void Replace(size_t begin, size_t end, std::string_view bytes) {
    out_.append(file_.substr(copied_, begin - copied_));
    out_.append(bytes);
    copied_ = end;
  }
  void CopyTo(size_t offset) { Replace(offset, offset, {}); }
  void Append(std::string_view bytes) { out_.append(bytes); }
  // The file's byte right after what has been copied or replaced; -1 at its end.
  int Next() const {
    return copied_ < file_.size() ? static_cast<unsigned char>(file_[copied_]) : -1;
  }
  size_t copied() const { return copied_; }
  const std::string& out() const { return out_; }
  std::string Finish() {
    CopyTo(file_.size());
    return std::move(out_);
  }

 private:
  std::string_view file_;
  std::string out_;
  size_t copied_ = 0;
};

// A text runs to the end of its line, and a code to the next blank: what follows a rewritten
// entry on its line must not become part of it.
void EndEntry(Splicer& splicer, std::string_view file, const ButtonValue& value,
              std::vector<std::string>& notes) {
  const int next = splicer.Next();
  if (next < 0) return;
  const bool text = TakesArgument(value.code);
  if (text ? next == '\n' : IsBlank(static_cast<char>(next))) return;
  splicer.Append("\n");
  const int line = LineAt(file, splicer.copied());
  if (text && next == '\r') {
    notes.push_back(fmt::format(
        "a line feed goes after the text, ahead of line {}'s carriage return, which the "
        "text would otherwise end in",
        line));
  } else {
    notes.push_back(
        fmt::format("a line feed goes after the {}, so that what followed it on line "
                    "{} starts a line of its own",
                    text ? "text" : "code", line));
  }
}

}  // namespace

std::string EntryBytes(const ButtonValue& value) {
  if (!TakesArgument(value.code)) return std::to_string(value.code);
  return fmt::format("{} {}", value.code, value.text);
}

WrittenEntries WriteEntries(std::string_view file, const settings_check::Report& reading,
                            bool missing, const std::array<ButtonValue, kButtonCount>& values,
                            const std::array<bool, kButtonCount>& changed) {
  WrittenEntries written;
  int first_unread = missing ? 0 : kButtonCount;
  for (int index = 0; index < kButtonCount && first_unread == kButtonCount; ++index) {
    if (!reading.buttons[index].code_read) first_unread = index;
  }

  Splicer splicer(file);
  for (int index = 0; index < first_unread; ++index) {
    if (!changed[index]) continue;
    const settings_check::Button& was = reading.buttons[index];
    const SettingsEntrySpan& span = was.span;
    const ButtonValue& value = values[index];
    const bool had_text = was.takes_text && span.text_read;
    if (had_text && TakesArgument(value.code)) {
      // Code and text are replaced each in its place, so a text on the line after its code stays
      // there.
      if (value.code != was.code) {
        splicer.Replace(span.code_begin, span.code_end, std::to_string(value.code));
      }
      if (value.text != was.text) {
        splicer.Replace(span.text_begin, TextEnd(file, span), value.text);
        EndEntry(splicer, file, value, written.notes[index]);
      }
      continue;
    }
    splicer.Replace(span.code_begin, had_text ? TextEnd(file, span) : span.code_end,
                    EntryBytes(value));
    EndEntry(splicer, file, value, written.notes[index]);
  }

  bool fill =
      std::any_of(changed.begin() + first_unread, changed.end(), [](bool is) { return is; });
  // A text code that ends the file without its text would take the first entry written after it
  // as its text.
  const int last_read = first_unread - 1;
  if (fill && last_read >= 0 && !changed[last_read] && reading.buttons[last_read].takes_text &&
      !reading.buttons[last_read].span.text_read) {
    for (int index = first_unread; index < kButtonCount; ++index) {
      if (!changed[index]) continue;
      written.refused[index] = fmt::format(
          "button {} ends the file with code {} and no text, so the entries written after it "
          "would become its text: give button {} a text first",
          last_read, reading.buttons[last_read].code, last_read);
    }
    fill = false;
  }
  if (fill) {
    const size_t stopped = missing ? 0 : reading.buttons[first_unread].span.code_begin;
    splicer.CopyTo(stopped);
    if (!splicer.out().empty() && splicer.out().back() != '\n') splicer.Append("\n");
    for (int index = first_unread; index < kButtonCount; ++index) {
      splicer.Append(EntryBytes(values[index]) + "\n");
    }
    if (!missing) {
      std::string note =
          first_unread == kButtonCount - 1
              ? std::string(
                    "the file has no entry for button 4 that the add-on reads: one is "
                    "written")
              : fmt::format(
                    "the file has no entries for buttons {} to 4 that the add-on reads: "
                    "each is written, as it is now",
                    first_unread);
      const auto rest = std::find_if_not(file.begin() + stopped, file.end(), IsBlank);
      if (rest != file.end()) {
        note += fmt::format(
            "; what stood in its place from line {} on stays after the fifth "
            "entry, where it is never read",
            LineAt(file, rest - file.begin()));
      }
      for (int index = first_unread; index < kButtonCount; ++index) {
        if (changed[index]) written.notes[index].push_back(note);
      }
    }
  }
  written.text = splicer.Finish();
  return written;
}

}  // namespace settings_model
