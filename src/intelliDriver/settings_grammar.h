// The grammar of the button settings file, over any source of bytes, apart from the buttons it
// fills: the add-on reads its five records with it, and the host's checker reads the same bytes
// with it to show where each entry came from.
//
// Five entries, by position, for buttons 0 to 4. Each is a code number as scanf's "%d" reads it and
// the whitespace after it ("%d\n"), then, for codes 8, 9 and 13, an argument line as fgets reads it
// into a 3000-byte buffer, its final line feed dropped. A number that cannot be read counts as 0
// and stays unread, so every later entry is 0 too.
#pragma once

#include <cstddef>
#include <functional>

#include <sys/types.h>

#include "intelliDriver/action_codes.h"

// Fills `buffer` with up to `size` bytes and returns how many; 0 at the end, negative on error.
using SettingsSource = std::function<ssize_t(void* buffer, size_t size)>;

// Where one entry's bytes lay, as offsets from the start of the source.
struct SettingsEntrySpan {
  bool code_read = false;  // false: no number there; the code is 0
  int32 code = 0;
  size_t code_begin = 0;  // the number (with its sign), or where one was looked for
  size_t code_end = 0;
  bool text_read = false;  // an argument line was read into the buffer
  size_t text_begin = 0;   // the bytes fgets took, the line feed included
  size_t text_end = 0;
};

// The buttons the grammar fills.
class SettingsTarget {
 public:
  virtual ~SettingsTarget() = default;
  virtual void SetCode(int button, int32 code) = 0;
  // The button's argument buffer, kArgumentSize bytes; asked for after SetCode, for argument codes.
  virtual char* Argument(int button) = 0;
  // After each entry; the add-on needs nothing of it.
  virtual void EntryRead(int /*button*/, const SettingsEntrySpan& /*span*/) {}
};

// Reads all five entries into `target`. Returns the offset where reading stopped: what follows is
// never looked at.
size_t ReadButtonSettings(const SettingsSource& source, SettingsTarget& target);
