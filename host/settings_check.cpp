/*
 * Runs the settings grammar over a text held in memory and turns what it stored, and where it
 * found it, into a report with warnings. Check gives the grammar a reader over the text and a
 * CheckedButtons to fill, then walks the buttons in file order. Each button is copied into the
 * report before it is judged, because CheckText takes the code, the lines and the text from there.
 * IsKnownCode and ActionWords depend on the code alone.
 */
#include "settings_check.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "intelliDriver/settings_grammar.h"

namespace settings_check {
namespace {

// The grammar's target: five fresh records, as a device has them when it reads the file at load,
// and each entry's place in the file.
class CheckedButtons final : public SettingsTarget {
 public:
  void SetCode(int button, int32 code) override { codes[button] = code; }
  // The grammar writes the text straight into this buffer of kArgumentSize bytes; Check later
  // reads it as a zero-terminated string.
  char* Argument(int button) override { return arguments[button].data(); }
  void EntryRead(int button, const SettingsEntrySpan& span) override { spans[button] = span; }

  // Zeroed, so an entry the grammar never reaches keeps code 0 and an empty text.
  std::array<int32, kButtonCount> codes{};
  std::array<std::array<char, kArgumentSize>, kButtonCount> arguments{};
  std::array<SettingsEntrySpan, kButtonCount> spans{};
};

// The 1-based line an offset falls on.
int LineAt(std::string_view content, size_t offset) {
  offset = std::min(offset, content.size());
  return 1 + static_cast<int>(std::count(content.begin(), content.begin() + offset, '\n'));
}

bool IsBlank(char byte) {
  // strchr also finds the string's own terminating zero, so without the second test a zero byte
  // would pass as a blank.
  return std::strchr(" \t\n\v\f\r", byte) != nullptr && byte != '\0';
}

// The first word at `offset`, for saying what could not be read.
std::string WordAt(std::string_view content, size_t offset) {
  // The offset must not be past the end, or substr throws; Check calls this only when the entry
  // begins inside the content. At most 20 bytes are quoted, which keeps the message short.
  size_t end = offset;
  while (end < content.size() && !IsBlank(content[end]) && end - offset < 20) ++end;
  return std::string(content.substr(offset, end - offset));
}

// Whether the line that `offset` is in has nothing but blanks from there on (or the file ends).
bool RestOfLineIsBlank(std::string_view content, size_t offset) {
  // The newline has to end the walk before IsBlank sees it: it counts as a blank there, and the
  // walk would run on into the next line.
  for (size_t at = offset; at < content.size() && content[at] != '\n'; ++at) {
    if (!IsBlank(content[at])) return false;
  }
  return true;
}

void AddWarning(Report& report, int line, int button, std::string message) {
  report.warnings.push_back({line, button, std::move(message)});
}

// Called only for a button whose number was read and whose code takes a text, once its report
// entry is filled in.
void CheckText(Report& report, int index, const SettingsEntrySpan& span, std::string_view content) {
  const Button& button = report.buttons[index];
  if (!span.text_read) {
    AddWarning(report, 0, index,
               fmt::format("button {}: code {} needs a text, but the file ends before it; the "
                           "button has none",
                           index, button.code));
    // With no text read, text_line is still 0 and the checks below have nothing to look at.
    return;
  }
  if (button.text_line != button.code_line) {
    AddWarning(report, button.text_line, index,
               fmt::format("button {}: code {} on line {} has nothing after it, so its text is "
                           "taken from line {}",
                           index, button.code, button.code_line, button.text_line));
  }
  // A text cut at the buffer's size leaves the rest of its line to the next entry; a line that
  // was exactly as long as the buffer holds leaves only its end (blanks at most), which the next
  // entry skips as the blanks before its number.
  const bool whole_line = span.text_end > span.text_begin && content[span.text_end - 1] == '\n';
  // The message spells the limit out instead of deriving it from kArgumentSize, so a change of
  // that constant has to be carried over here.
  if (!whole_line && !RestOfLineIsBlank(content, span.text_end)) {
    AddWarning(
        report, button.text_line, index,
        fmt::format("button {}: the text is longer than 2,999 bytes; the rest of the line "
                    "is {}",
                    index, index + 1 < kButtonCount ? "read as the next entry" : "never read"));
  }
  if (!button.text.empty() && button.text.back() == '\r') {
    AddWarning(report, button.text_line, index,
               fmt::format("button {}: the text ends in a carriage return (a CRLF file?), which "
                           "the action keeps",
                           index));
  }
  // rfind from position 0 can match only at the start, so this is a prefix test: "/boot/x" passes,
  // "/bootx" and "x/boot/" do not.
  if (button.code == ACTION_LAUNCH && button.text.rfind("/boot/", 0) != 0) {
    AddWarning(report, button.text_line, index,
               fmt::format("button {}: \"{}\" is not under /boot/, so it is not looked for in the "
                           "boot directory but taken as a path of this machine",
                           index, button.text));
  }
}

}  // namespace

bool IsKnownCode(int32 code) {
  // The gaps are 3, 7, 10, 14, 17, 20, 26, 34 and 42; negative codes and those above ACTION_NONE
  // are unknown too. A new action needs its code here as well as its words in ActionWords, or
  // Check warns that the button does nothing.
  return (code >= 0 && code <= 2) || (code >= 4 && code <= 6) || code == 8 || code == 9 ||
         (code >= 11 && code <= 13) || code == 15 || code == 16 || code == 18 || code == 19 ||
         (code >= 21 && code <= 25) || (code >= 27 && code <= 33) || (code >= 35 && code <= 41) ||
         code == ACTION_NONE;
}

std::string ActionWords(int32 code) {
  // Each table is indexed by the code's distance from the first code of its group, so its words
  // must stand in the order of the codes: ACTION_CLR_NEXT + 3 gives "play". The range tests below
  // keep the index inside the table only while the table has a word for each code of the group.
  static constexpr const char* kBrowser[] = {"forward", "back", "stop", "reload", "home"};
  static constexpr const char* kClr[] = {"next",  "previous",  "stop",       "play",
                                         "pause", "volume up", "volume down"};
  static constexpr const char* kSpctrl[] = {"next", "previous",  "stop",       "play",
                                            "mute", "volume up", "volume down"};
  switch (code) {
    case ACTION_PRIMARY_BUTTON:
      return "primary mouse button";
    case ACTION_SECONDARY_BUTTON:
      return "secondary mouse button";
    case ACTION_TERTIARY_BUTTON:
      return "tertiary mouse button";
    case ACTION_CUT:
      return "cut";
    case ACTION_COPY:
      return "copy";
    case ACTION_PASTE:
      return "paste";
    case ACTION_RUN_COMMAND:
      return "run the text as a shell command";
    case ACTION_LAUNCH:
      return "launch the file named by the text";
    case ACTION_KEY_ENTER:
      return "press Enter";
    case ACTION_KEY_SPACE:
      return "press Space";
    case ACTION_TYPE_TEXT:
      return "type the text";
    case ACTION_NEXT_WORKSPACE:
      return "show the next workspace";
    case ACTION_PREV_WORKSPACE:
      return "show the previous workspace";
    case ACTION_MINIMIZE_APP:
      return "minimise the active application";
    case ACTION_MINIMIZE_ALL:
      return "minimise all applications";
    case ACTION_NONE:
      return "nothing";
    default:
      break;
  }
  if (code >= ACTION_BROWSER_FORWARD && code <= ACTION_BROWSER_HOME)
    return fmt::format("browser {}", kBrowser[code - ACTION_BROWSER_FORWARD]);
  if (code >= ACTION_CLR_NEXT && code <= ACTION_CLR_VOLUME_DOWN)
    return fmt::format("\"clr\" player {}", kClr[code - ACTION_CLR_NEXT]);
  if (code >= ACTION_SPCTRL_NEXT && code <= ACTION_SPCTRL_VOLUME_DOWN)
    return fmt::format("\"spctrl\" player {}", kSpctrl[code - ACTION_SPCTRL_NEXT]);
  return fmt::format("nothing (code {} is no action)", code);
}

Report Check(std::string_view content) {
  CheckedButtons buttons;
  size_t offset = 0;
  const size_t stopped = ReadButtonSettings(
      [&](void* buffer, size_t size) -> ssize_t {
        // Behaves as read() does: it gives at most what is left, and 0 once the content is used
        // up.
        const size_t count = std::min(size, content.size() - offset);
        std::memcpy(buffer, content.data() + offset, count);
        offset += count;
        return static_cast<ssize_t>(count);
      },
      buttons);

  Report report;
  bool unread = false;  // once a number cannot be read, nothing after it is
  for (int index = 0; index < kButtonCount; ++index) {
    const SettingsEntrySpan& span = buttons.spans[index];
    Button& button = report.buttons[index];
    button.code = buttons.codes[index];
    button.code_read = span.code_read;
    button.code_line = span.code_begin < content.size() ? LineAt(content, span.code_begin) : 0;
    button.takes_text = TakesArgument(button.code);
    button.span = span;
    if (span.text_read) {
      button.text = buttons.arguments[index].data();
      button.text_line = LineAt(content, span.text_begin);
    }

    if (!span.code_read) {
      // Only the first unreadable entry is warned about, as its message covers the later ones;
      // their code, line and span are in the report all the same.
      if (unread) continue;
      unread = true;
      // Tells a file that ended from a word that is no number. With index 2 the message says
      // "after 2 entries: button 2 and every later one become primary mouse buttons"; with the
      // last index only that button is named.
      if (span.code_begin >= content.size()) {
        AddWarning(
            report, 0, index,
            fmt::format("the file ends after {} entr{}: button {}{} primary mouse "
                        "button{}",
                        index, index == 1 ? "y" : "ies", index,
                        index + 1 < kButtonCount ? " and every later one become" : " becomes a",
                        index + 1 < kButtonCount ? "s" : ""));
      } else {
        AddWarning(
            report, button.code_line, index,
            fmt::format("\"{}\" is not a number: button {}{} primary mouse button{}",
                        WordAt(content, span.code_begin), index,
                        index + 1 < kButtonCount ? " and every later one become" : " becomes a",
                        index + 1 < kButtonCount ? "s" : ""));
      }
      continue;
    }
    if (!IsKnownCode(button.code)) {
      AddWarning(report, button.code_line, index,
                 fmt::format("button {}: code {} is no action, so the button does nothing", index,
                             button.code));
    }
    if (button.takes_text) CheckText(report, index, span, content);
  }

  // Clamped because substr throws when it starts past the end.
  const std::string_view rest = content.substr(std::min(stopped, content.size()));
  const auto first = std::find_if_not(rest.begin(), rest.end(), IsBlank);
  // After an unreadable number the rest of the file is already accounted for by that warning.
  // Blanks and empty lines at the end are no content, and the line reported is that of the first
  // byte that is not blank.
  if (!unread && first != rest.end()) {
    AddWarning(report, LineAt(content, stopped + (first - rest.begin())), -1,
               "content after the fifth entry is never read");
  }
  return report;
}

}  // namespace settings_check
