/*
 * Checks how one script line is cut into words and how a word is spelled so that it can be read
 * again. Two tables drive LexLine: lines that must give exact words and no error, and lines that
 * must give an exact error text. SpellWord is then tested as the inverse of LexLine, and
 * MentionWord as its shortened form for long words.
 */
#include "script/lexer.h"

#include <gtest/gtest.h>

namespace script {
namespace {

using namespace std::string_literals;

struct LexCase {
  std::string line;
  std::vector<Word> words;
};

void PrintTo(const LexCase& lex, std::ostream* os) {
  *os << script::Quote(lex.line);
}

class LexWordsTest : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexWordsTest, SplitsTheLineIntoItsWords) {
  const LexedLine lexed = LexLine(GetParam().line);
  EXPECT_EQ(lexed.error, "");
  EXPECT_EQ(lexed.words, GetParam().words);
}

// The flag beside a text is true for a quoted word. A quoted empty word counts as a word, while a
// blank line gives none. A carriage return at the end is dropped like a blank, and # starts a
// comment even right after a word, but not inside quotes.
INSTANTIATE_TEST_SUITE_P(
    Lines, LexWordsTest,
    ::testing::Values(LexCase{"", {}}, LexCase{"   \t  ", {}}, LexCase{"# only a comment", {}},
                      LexCase{"plug m1", {{"plug", false}, {"m1", false}}},
                      LexCase{"  plug\tm1  vendor=0x46d\r", {{"plug"}, {"m1"}, {"vendor=0x46d"}}},
                      LexCase{"load # and a comment", {{"load"}}},
                      LexCase{"load# no blank needed", {{"load"}}},
                      LexCase{R"(file "a # b" "")", {{"file"}, {"a # b", true}, {"", true}}},
                      LexCase{R"("\\ \" \n \r \t \0 \x41\xff")",
                              {{"\\ \" \n \r \t \0 A\xff"s, true}}},
                      LexCase{"caf\xe9", {{"caf\xe9", false}}}));

struct LexErrorCase {
  std::string line;
  std::string error;
};

void PrintTo(const LexErrorCase& lex, std::ostream* os) {
  *os << script::Quote(lex.line);
}

class LexErrorTest : public ::testing::TestWithParam<LexErrorCase> {};

TEST_P(LexErrorTest, SaysWhatIsWrong) {
  EXPECT_EQ(LexLine(GetParam().line).error, GetParam().error);
}

// The s suffix keeps the NUL in the last two inputs; a plain literal would end at it and the case
// would lex without error. A backslash at the very end of a line makes an unterminated word, not
// an unknown escape.
INSTANTIATE_TEST_SUITE_P(
    Lines, LexErrorTest,
    ::testing::Values(LexErrorCase{R"(file "open)", "unterminated quoted word"},
                      LexErrorCase{R"(file "ends in a backslash\)", "unterminated quoted word"},
                      LexErrorCase{R"("\q")", R"(unknown escape \q in a quoted word)"},
                      LexErrorCase{"\"\\\x01\"", "unknown escape in a quoted word"},
                      LexErrorCase{R"("\x4")", R"(\x needs two hex digits)"},
                      LexErrorCase{R"("\xg0")", R"(\x needs two hex digits)"},
                      LexErrorCase{R"("a"b)", "a quoted word must be followed by a blank"},
                      LexErrorCase{R"(a"b")", "a quote may only start a word"},
                      LexErrorCase{"load\0"s, "NUL byte in the script"},
                      LexErrorCase{"lo\0ad"s, "NUL byte in the script"}));

TEST(SpellWordTest, EveryTextReadsBackAsItself) {
  std::vector<std::string> texts = {"plain",       "",      "two words", "#hash", "quote\"d",
                                    "back\\slash", "\0nul"s};
  // This text holds the quote, the backslash and NUL, which LexLine refuses as a raw byte, so
  // SpellWord has to escape them.
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  texts.push_back(every_byte);

  for (const std::string& text : texts) {
    const LexedLine lexed = LexLine(SpellWord(text));
    ASSERT_EQ(lexed.error, "") << SpellWord(text);
    ASSERT_EQ(lexed.words.size(), 1u) << SpellWord(text);
    EXPECT_EQ(lexed.words[0].text, text) << SpellWord(text);
  }
}

TEST(SpellWordTest, LeavesPlainWordsBareAndQuotesTheRest) {
  EXPECT_EQ(SpellWord("m1"), "m1");
  EXPECT_EQ(SpellWord("a b"), R"("a b")");
  // LexLine takes this byte bare, yet SpellWord quotes and escapes it.
  EXPECT_EQ(SpellWord("caf\xe9"), R"("caf\xE9")");
  EXPECT_EQ(Quote("m1"), R"("m1")");
}

// The limit counts the characters of the text, not the quotes around it, and the dots follow the
// closing quote. A text of exactly kMentionLimit characters is still given whole.
TEST(MentionWordTest, NamesAShortWordWholeAndALongOneByItsBeginning) {
  EXPECT_EQ(MentionWord("a b"), SpellWord("a b"));
  const std::string limit(kMentionLimit, 'x');
  EXPECT_EQ(MentionWord(limit), limit);
  EXPECT_EQ(MentionWord(std::string(10'000'000, 'x')), limit + "...");
  EXPECT_EQ(MentionWord(std::string(10'000'000, ' ')),
            "\"" + std::string(kMentionLimit, ' ') + "\"...");
}

}  // namespace
}  // namespace script
