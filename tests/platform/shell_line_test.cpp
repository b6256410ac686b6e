// What the shell is given for a line: /boot paths mapped into the boot directory with the line's
// quoting kept, everything else as it was; and PATH with the boot directory's bin first.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/desktop/ShellLine.h"

namespace {

using platform::desktop::MapBootPaths;

struct LineCase {
  const char* line;
  const char* runs;  // what the shell is given
};

void PrintTo(const LineCase& line_case, std::ostream* os) {
  *os << line_case.line;
}

// A directory whose name means nothing to the shell is written bare.
constexpr const char* kPlainRoot = "/srv/b";

class PlainRootTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(PlainRootTest, MapsOnlyBootPaths) {
  const platform::desktop::MappedLine mapped = MapBootPaths(GetParam().line, kPlainRoot);
  EXPECT_EQ(mapped.text, GetParam().runs);
  EXPECT_EQ(mapped.names_boot, std::string(GetParam().line) != GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PlainRootTest,
    ::testing::Values(
        // The add-on's media lines and the README's example.
        LineCase{"/boot/home/config/bin/clr next", "/srv/b/home/config/bin/clr next"},
        LineCase{"/boot/home/config/bin/spctrl vol+", "/srv/b/home/config/bin/spctrl vol+"},
        LineCase{"ls -l /boot/home", "ls -l /srv/b/home"}, LineCase{"cd /boot", "cd /srv/b"},
        LineCase{"ls /boot/", "ls /srv/b/"},
        // After operators and redirections, in assignments and options with '='.
        LineCase{"echo hi >/boot/log;cat</boot/in|wc", "echo hi >/srv/b/log;cat</srv/b/in|wc"},
        LineCase{"(cd /boot/home && ls) 2>/boot/err", "(cd /srv/b/home && ls) 2>/srv/b/err"},
        LineCase{"X=/boot/a dd if=/boot/b", "X=/srv/b/a dd if=/srv/b/b"},
        LineCase{"echo $(cat /boot/x)", "echo $(cat /srv/b/x)"},
        // Quoted paths keep their quotes; the word's rest stays as written.
        LineCase{"cat \"/boot/my file\" '/boot/it'", "cat \"/srv/b/my file\" '/srv/b/it'"},
        LineCase{"cat \"/boot\"/x /boot/\"a b\"", "cat \"/srv/b\"/x /srv/b/\"a b\""},
        LineCase{"cat /boot/$NAME/x /boot/a\\ b", "cat /srv/b/$NAME/x /srv/b/a\\ b"},
        // ".." stops at the boot directory, as for files; a name it only begins does not.
        LineCase{"cat /boot/../etc/passwd", "cat /srv/b/etc/passwd"},
        LineCase{"cat /boot/home/..\"x\"", "cat /srv/b/home/..\"x\""},
        // Not /boot paths: other names, mid-word, escaped, quoted apart, in a comment.
        LineCase{"ls /bootstrap /boots x/boot a=b=/boot", "ls /bootstrap /boots x/boot a=b=/boot"},
        LineCase{"echo \\/boot '/boot'x /bo\"ot\" \"a /boot\"",
                 "echo \\/boot '/boot'x /bo\"ot\" \"a /boot\""},
        LineCase{"echo hi # see /boot/x", "echo hi # see /boot/x"},
        LineCase{"echo a#/boot", "echo a#/boot"},
        // Where quoting is not followed, the rest of the line stays as written.
        LineCase{"cat /boot/a \"$(cat /boot/x)\" /boot/b",
                 "cat /srv/b/a \"$(cat /boot/x)\" /boot/b"},
        LineCase{"cat /boot/a `cat /boot/x`", "cat /srv/b/a `cat /boot/x`"},
        LineCase{"cat /boot/a <<E\n/boot/x\nE", "cat /srv/b/a <<E\n/boot/x\nE"},
        // Lines without /boot at all.
        LineCase{"", ""}, LineCase{"-e 2>/dev/null", "-e 2>/dev/null"},
        LineCase{"printf '%s\\n' one | wc -l", "printf '%s\\n' one | wc -l"}),
    [](const auto& info) { return "line" + std::to_string(info.index); });

// A directory with blanks, quotes and expansions in its name is quoted for where it lands, so it
// stays one path and nothing in it runs.
constexpr const char* kAwkwardRoot = "/srv/it's $(id) \"b\"";

class AwkwardRootTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(AwkwardRootTest, QuotesTheDirectoryForItsPlace) {
  EXPECT_EQ(MapBootPaths(GetParam().line, kAwkwardRoot).text, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AwkwardRootTest,
    ::testing::Values(LineCase{"ls /boot/home", "ls '/srv/it'\\''s $(id) \"b\"'/home"},
                      LineCase{"ls \"/boot/a b\"", "ls \"/srv/it's \\$(id) \\\"b\\\"/a b\""},
                      LineCase{"ls '/boot/a'", "ls '/srv/it'\\''s $(id) \"b\"/a'"}),
    [](const auto& info) { return "line" + std::to_string(info.index); });

// What the shell makes of a /boot word is what is mapped: quotes and escapes inside the path, or
// right after /boot, neither keep ".." from being resolved nor the word from being mapped.
class WordValueTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(WordValueTest, MapsWhatTheShellReads) {
  const platform::desktop::MappedLine mapped = MapBootPaths(GetParam().line, kPlainRoot);
  EXPECT_EQ(mapped.text, GetParam().runs);
  EXPECT_TRUE(mapped.names_boot);
}

INSTANTIATE_TEST_SUITE_P(Lines, WordValueTest,
                         ::testing::Values(
                             // ".." right before a quote or an escape is a whole component.
                             LineCase{"cat \"/boot/..\"/etc", "cat /srv/b/etc"},
                             LineCase{"cat /boot/..\\/../etc", "cat /srv/b/etc"},
                             LineCase{"cat /boot/..\"\"/etc", "cat /srv/b/etc"},
                             LineCase{"cat '/boot/..'/etc/passwd", "cat /srv/b/etc/passwd"},
                             LineCase{"cat /boot/\"../\"etc", "cat /srv/b/etc"},
                             LineCase{"X=\"/boot/..\"/etc", "X=/srv/b/etc"},
                             // A quoted part keeps its quoting, and so does the rest of the word.
                             LineCase{"cat \"/boot/a b/../c d\"x", "cat /srv/b/c' 'dx"},
                             LineCase{"cat \"/boot/../a b\"", "cat /srv/b/a' 'b\"\""},
                             LineCase{"cat /boot/../$HOME/x", "cat /srv/b/$HOME/x"},
                             // /boot continued by quotes: the same path.
                             LineCase{"cat /boot\"\"/etc", "cat /srv/b\"\"/etc"},
                             LineCase{"cat '/boot'\"/etc\"", "cat '/srv/b'\"/etc\""},
                             LineCase{"cat /boot''", "cat /srv/b''"},
                             // A component an expansion goes on is not whole: left as written.
                             LineCase{"cat /boot/a/..$X", "cat /srv/b/a/..$X"}),
                         [](const auto& info) { return "line" + std::to_string(info.index); });

// The shell itself, given the mapped line: every word that named a /boot path is inside the boot
// directory.
struct ShellValueCase {
  const char* words;  // after printf '%s\n'
  const char* printed;
};

void PrintTo(const ShellValueCase& c, std::ostream* os) {
  *os << c.words;
}

class ShellValueTest : public ::testing::TestWithParam<ShellValueCase> {};

std::string ShellPrints(const std::string& line) {
  FILE* shell = ::popen(line.c_str(), "r");
  if (shell == nullptr) return "(popen failed)";
  std::string printed;
  char buffer[256];
  while (const size_t count = std::fread(buffer, 1, sizeof buffer, shell)) {
    printed.append(buffer, count);
  }
  ::pclose(shell);
  return printed;
}

TEST_P(ShellValueTest, EveryBootWordLandsInTheBootDirectory) {
  for (const char* root : {kPlainRoot, kAwkwardRoot}) {
    const std::string line = std::string("printf '%s\\n' ") + GetParam().words;
    std::string expected = GetParam().printed;
    for (size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, root);
    EXPECT_EQ(ShellPrints(MapBootPaths(line, root).text), expected) << root;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Words, ShellValueTest,
    ::testing::Values(ShellValueCase{"\"/boot/..\"/etc", "@/etc\n"},
                      ShellValueCase{"/boot/..\\/../etc /boot/..\"\"/etc", "@/etc\n@/etc\n"},
                      ShellValueCase{"/boot\"\"/etc '/boot'\"/etc\"", "@/etc\n@/etc\n"},
                      ShellValueCase{"\"/boot/a b/../c 'd\"x /boot/../..", "@/c 'dx\n@\n"},
                      ShellValueCase{"X=\"/boot/../\"..//etc/", "X=@/etc/\n"}),
    [](const auto& info) { return "words" + std::to_string(info.index); });

TEST(MapBootPathsTest, WithoutABootDirectoryTheLineStaysAndSaysItNamesBoot) {
  const platform::desktop::MappedLine named = MapBootPaths("ls /boot/home", std::nullopt);
  EXPECT_EQ(named.text, "ls /boot/home");
  EXPECT_TRUE(named.names_boot);
  EXPECT_FALSE(MapBootPaths("ls /bootstrap", std::nullopt).names_boot);
}

TEST(MapBootPathsTest, ATrailingSlashOfTheDirectoryIsNotDoubled) {
  EXPECT_EQ(MapBootPaths("ls /boot/home /boot", "/srv/b/").text, "ls /srv/b/home /srv/b");
}

struct EnvironmentCase {
  const char* name;
  std::vector<const char*> environment;
  std::optional<std::string> root;
  std::vector<std::string> expected;
};

void PrintTo(const EnvironmentCase& environment_case, std::ostream* os) {
  *os << environment_case.name;
}

class ShellEnvironmentTest : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(ShellEnvironmentTest, PutsTheBootBinFirstOnPath) {
  std::vector<const char*> environment = GetParam().environment;
  environment.push_back(nullptr);
  EXPECT_EQ(platform::desktop::ShellEnvironment(environment.data(), GetParam().root),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ShellEnvironmentTest,
    ::testing::Values(
        EnvironmentCase{"prepended",
                        {"HOME=/h", "PATH=/usr/bin:/bin", "A=b=c"},
                        "/srv/b/",
                        {"HOME=/h", "A=b=c", "PATH=/srv/b/home/config/bin:/usr/bin:/bin"}},
        EnvironmentCase{"no_boot_directory",
                        {"PATH=/usr/bin", "HOME=/h"},
                        std::nullopt,
                        {"HOME=/h", "PATH=/usr/bin"}},
        EnvironmentCase{
            "colon_cannot_be_on_path", {"PATH=/usr/bin"}, "/srv/a:b", {"PATH=/usr/bin"}},
        EnvironmentCase{"empty_path", {"PATH="}, "/srv/b", {"PATH=/srv/b/home/config/bin"}}),
    [](const auto& info) { return info.param.name; });

TEST(ShellEnvironment, WithoutPathTheShellsDefaultFollowsTheBootBin) {
  const char* environment[] = {"HOME=/h", nullptr};
  const std::vector<std::string> result =
      platform::desktop::ShellEnvironment(environment, "/srv/b");
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0], "HOME=/h");
  EXPECT_TRUE(result[1].starts_with("PATH=/srv/b/home/config/bin:/")) << result[1];
}

}  // namespace
