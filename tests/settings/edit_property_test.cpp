// Edits of generated settings files, many shapes at once: whatever the file looks like, a change
// the model accepts is read back by the add-on's grammar exactly as meant for all five buttons, and
// a change of one read entry keeps every byte before and after that entry.
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "action_catalog.h"
#include "settings_check.h"
#include "settings_document.h"

namespace settings_model {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::vector<std::string> kBlanks = {"", " ", "\n", "\t", "\r\n", "\n\n", "  \n "};
const std::vector<std::string> kCodes = {"0",  "1",  "2",  "3",   "8",    "9", "13",
                                         "22", "43", "-1", "+13", "0013", "21"};
const std::vector<std::string> kTexts = {"hi",
                                         "ls -l /boot/home",
                                         "a b ",
                                         "x\r",
                                         "/boot/home/x",
                                         std::string(3005, 'q'),
                                         std::string("n\0ul", 4)};
const std::vector<std::string> kJunk = {"# note", "junk", "7 8 9", "13"};

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  template <typename T>
  const T& Pick(const std::vector<T>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random_)];
  }
  bool Chance(int percent) {
    return std::uniform_int_distribution<int>(1, 100)(random_) <= percent;
  }

  std::string File() {
    std::string file;
    const int entries =
        Chance(85) ? kButtonCount : std::uniform_int_distribution<int>(0, 4)(random_);
    for (int index = 0; index < entries; ++index) {
      file += Pick(kBlanks);
      if (Chance(5)) file += Pick(kJunk) + Pick(kBlanks);
      const std::string& code = Pick(kCodes);
      file += code;
      const int32 value = std::stoi(code);
      if (TakesArgument(value) && (index + 1 < entries || Chance(80))) {
        file += Chance(50) ? " " : "\n" + std::string(Chance(30) ? "\n" : "");
        file += Pick(kTexts);
        file += Chance(90) ? "\n" : (Chance(50) ? "\r\n" : "");
      } else {
        file += Chance(80) ? Pick(kBlanks) + "\n" : " ";
      }
    }
    if (Chance(20)) file += Pick(kJunk) + (Chance(50) ? "\n" : "");
    return file;
  }

  ButtonValue Value() {
    const ActionGroup& group = Pick(ActionGroups());
    const int32 code = Pick(group.codes);
    static const std::vector<std::string> writable = {
        "Kind regards", "xdg-open /boot/home", "/boot/home/apps/x", "trailing  ",
        "é\r",          std::string(2999, 'w')};
    return {code, TakesArgument(code) ? Pick(writable) : ""};
  }

 private:
  std::mt19937 random_;
};

// A file as a C string literal would write it, for a failure's message.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char byte : text) {
    if (byte == '\n')
      out += "\\n";
    else if (byte == '\r')
      out += "\\r";
    else if (byte == '\t')
      out += "\\t";
    else if (byte == '\0')
      out += "\\0";
    else
      out += byte;
  }
  return out.size() > 400 ? out.substr(0, 400) + "..." : out;
}

struct Meant {
  int32 code;
  std::string text;
  bool operator==(const Meant&) const = default;
};

std::vector<Meant> AsTheAddonReads(const std::string& text) {
  std::vector<Meant> read;
  for (const auto& button : settings_check::Check(text).buttons) {
    read.push_back({button.code, button.takes_text ? button.text : ""});
  }
  return read;
}

TEST(EditPropertyTest, EveryAcceptedChangeReadsBackAsMeant) {
  Generator generate(20270101);
  for (int round = 0; round < 3000; ++round) {
    const std::string file = generate.File();
    SettingsDocument document = SettingsDocument::FromText(file);
    ASSERT_EQ(document.text(), file);
    std::vector<Meant> meant = AsTheAddonReads(file);
    const int edits = generate.Chance(70) ? 1 : 2;
    for (int edit = 0; edit < edits; ++edit) {
      const int button =
          static_cast<int>(generate.Chance(50) ? round % kButtonCount : 4 - round % 5);
      const ButtonValue value = generate.Value();
      document.Set(button, value);
      meant[button] = {value.code, value.text};
    }
    for (int index = 0; index < kButtonCount; ++index) {
      // A refused change names what stands in its way, and the button stays as the file says.
      const std::string& problem = document.button(index).problem;
      ASSERT_THAT(problem, AnyOf(IsEmpty(), HasSubstr("give button")))
          << "round " << round << " file: " << Escaped(file)
          << " became: " << Escaped(document.text());
      if (!problem.empty()) meant[index] = AsTheAddonReads(file)[index];
    }
    ASSERT_TRUE(AsTheAddonReads(document.text()) == meant)
        << "round " << round << " file: " << Escaped(file)
        << " became: " << Escaped(document.text());
  }
}

TEST(EditPropertyTest, OneChangedEntryKeepsEveryByteAroundIt) {
  Generator generate(42);
  int checked = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string file = generate.File();
    const settings_check::Report reading = settings_check::Check(file);
    const int button = round % kButtonCount;
    const settings_check::Button& was = reading.buttons[button];
    if (!was.code_read) continue;  // an entry the add-on does not read has no bytes of its own
    SettingsDocument document = SettingsDocument::FromText(file);
    document.Set(button, generate.Value());
    if (!document.HasChanges()) continue;
    const SettingsEntrySpan& span = was.span;
    size_t end = span.text_read ? span.text_end : span.code_end;
    if (span.text_read && end > span.text_begin && file[end - 1] == '\n') --end;
    const std::string& text = document.text();
    ASSERT_TRUE(text.starts_with(file.substr(0, span.code_begin)) &&
                text.ends_with(file.substr(end)))
        << "round " << round << " button " << button << " file: " << Escaped(file)
        << " became: " << Escaped(text);
    ++checked;
  }
  // The generator makes mostly files whose entries are read; a change to it that made none would
  // check nothing.
  EXPECT_GT(checked, 1000);
}

}  // namespace
}  // namespace settings_model
