// Bytes of typed text back to characters: UTF-8 where it is valid, Latin-1 for every byte that
// cannot be part of it, and nothing held back once the text is flushed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Utf8Assembler.h"

namespace {

using platform::CodePoints;
using platform::Utf8Assembler;

// Feeds the bytes one at a time and collects the code points each call gives back, which may be
// none or several. With `flush` false, bytes still held go away with the assembler, so the result
// has only what was settled by then.
std::u32string Decode(const std::string& bytes, bool flush = true) {
  Utf8Assembler assembler;
  std::u32string out;
  const auto take = [&out](const CodePoints& points) {
    for (size_t i = 0; i < points.count; ++i) out.push_back(points.items[i]);
  };
  // Where char is signed, a byte such as 0xC3 is negative; the cast passes it on as 195.
  for (const char byte : bytes) take(assembler.Feed(static_cast<unsigned char>(byte)));
  if (flush) take(assembler.Flush());
  return out;
}

// The name becomes the end of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct Case {
  const char* name;
  std::string bytes;
  std::u32string characters;
};

class Utf8AssemblerTest : public testing::TestWithParam<Case> {};

TEST_P(Utf8AssemblerTest, Decodes) {
  EXPECT_EQ(Decode(GetParam().bytes), GetParam().characters);
}

// The invalid rows fail for different reasons: E0 80 AF spells a short character in three bytes,
// ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be U+110000. Bytes that were held
// and then cut off come out one by one as Latin-1, while the byte that cut them off starts afresh:
// E2 82 C3 A9 gives two Latin-1 characters and then U+00E9. The last literal is split because
// "\x98a" would read the a as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8AssemblerTest,
    testing::Values(Case{"ascii", "Hi 1!", U"Hi 1!"},
                    Case{"two_bytes", "caf\xC3\xA9", U"caf\u00E9"},
                    Case{"three_bytes", "\xE2\x82\xAC", U"\u20AC"},
                    Case{"four_bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
                    Case{"latin1_before_ascii", "caf\xE9!", U"caf\u00E9!"},
                    Case{"latin1_at_the_end", "caf\xE9", U"caf\u00E9"},
                    Case{"stray_continuation", "\xA9x", U"\u00A9x"},
                    Case{"lowest_stray_continuation", "\x80z", U"\u0080z"},
                    Case{"overlong_lead", "\xC0\xAF", U"\u00C0\u00AF"},
                    Case{"overlong_three_bytes", "\xE0\x80\xAF", U"\u00E0\u0080\u00AF"},
                    Case{"surrogate", "\xED\xA0\x80", U"\u00ED\u00A0\u0080"},
                    Case{"beyond_unicode", "\xF4\x90\x80\x80", U"\u00F4\u0090\u0080\u0080"},
                    Case{"never_a_lead", "\xF5\xFF", U"\u00F5\u00FF"},
                    Case{"cut_short_by_a_lead", "\xE2\x82\xC3\xA9", U"\u00E2\u0082\u00E9"},
                    Case{"cut_short_by_ascii",
                         "\xF0\x9F\x98"
                         "a",
                         U"\u00F0\u009F\u0098a"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Utf8Assembler, HoldsAnOpenSequenceUntilItEndsOrIsFlushed) {
  Utf8Assembler assembler;
  EXPECT_EQ(assembler.Feed(0xC3).count, 0u);
  EXPECT_TRUE(assembler.Pending());
  const CodePoints done = assembler.Feed(0xA9);
  ASSERT_EQ(done.count, 1u);
  EXPECT_EQ(done.items[0], U'\u00E9');
  EXPECT_FALSE(assembler.Pending());

  // Decode has an assembler of its own, so the one above stays empty for the steps that follow.
  EXPECT_EQ(Decode("\xC3", false), U"");
  assembler.Feed(0xC3);
  const CodePoints flushed = assembler.Flush();
  ASSERT_EQ(flushed.count, 1u);
  EXPECT_EQ(flushed.items[0], U'\u00C3');
  EXPECT_FALSE(assembler.Pending());
  // The first flush gave up the held byte, so a second one has nothing to repeat.
  EXPECT_EQ(assembler.Flush().count, 0u);
}

}  // namespace
