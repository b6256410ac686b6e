// The layouts settings files name: the system's console setting (/etc/default/keyboard) and KDE's
// kxkbrc, read from files the tests write, as they are after each edit.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_test_support.h"
#include "platform/uinput/LayoutFiles.h"

namespace {

using platform::uinput::LayoutChoice;
using platform::uinput::LayoutNames;
using platform::uinput::LayoutSource;
using testing::HasSubstr;

struct FileCase {
  const char* name;
  std::function<std::unique_ptr<LayoutSource>(std::string)> source;
  const char* text;
  std::optional<LayoutNames> names;  // nothing: the file says no layout
};

std::unique_ptr<LayoutSource> Console(std::string path) {
  return platform::uinput::ConsoleKeyboardFile(std::move(path));
}
std::unique_ptr<LayoutSource> Kde(std::string path) {
  return platform::uinput::KdeKeyboardFile(std::move(path));
}

LayoutNames Names(std::string model, std::string layout, std::string variant, std::string options) {
  return {"", std::move(model), std::move(layout), std::move(variant), std::move(options)};
}

class LayoutFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(LayoutFileTest, NamesTheLayout) {
  const FileCase& c = GetParam();
  host_testing::TempDir dir;
  const std::string path = (dir / "settings").string();
  host_testing::WriteFile(path, c.text);
  std::string why;
  const std::optional<LayoutChoice> choice = c.source(path)->Current(why);
  ASSERT_EQ(choice.has_value(), c.names.has_value()) << why;
  if (!choice) return;
  EXPECT_EQ(choice->names, *c.names);
  EXPECT_TRUE(choice->keymap.empty());
  EXPECT_THAT(choice->origin, HasSubstr(path));
}

INSTANTIATE_TEST_SUITE_P(
    Files, LayoutFileTest,
    testing::Values(
        FileCase{"console_debian", Console,
                 "# KEYBOARD CONFIGURATION FILE\n\n"
                 "XKBMODEL=\"pc105\"\nXKBLAYOUT=\"fr\"\nXKBVARIANT=\"\"\nXKBOPTIONS=\"\"\n\n"
                 "BACKSPACE=\"guess\"\n",
                 Names("pc105", "fr", "", "")},
        FileCase{"console_variant_and_options", Console,
                 "XKBLAYOUT=us\nXKBVARIANT='dvorak'\nXKBOPTIONS=\"compose:ralt,ctrl:nocaps\"\n",
                 Names("", "us", "dvorak", "compose:ralt,ctrl:nocaps")},
        FileCase{"console_first_of_a_list", Console,
                 "XKBLAYOUT=\"de,ru\"\nXKBVARIANT=\"neo,\"\nXKBOPTIONS=\"grp:alt_shift_toggle\"\n",
                 Names("", "de", "neo", "grp:alt_shift_toggle")},
        FileCase{"console_exported", Console, "export XKBLAYOUT=\"de\"\n", Names("", "de", "", "")},
        FileCase{"console_without_a_layout", Console, "XKBMODEL=\"pc105\"\n", std::nullopt},
        FileCase{"console_name_with_a_path", Console, "XKBLAYOUT=\"../../../tmp/evil\"\n",
                 std::nullopt},
        FileCase{"kde_plasma", Kde,
                 "[$Version]\nupdate_info=kxkb_variants.upd:split-variants\n\n"
                 "[Layout]\nDisplayNames=,\nLayoutList=fr,us\nLayoutLoopCount=-1\nModel=pc104\n"
                 "Options=compose:menu\nResetOldOptions=true\nSwitchMode=Global\nUse=true\n"
                 "VariantList=bepo,\n",
                 Names("pc104", "fr", "bepo", "compose:menu")},
        FileCase{"kde_not_in_use", Kde, "[Layout]\nLayoutList=fr\nUse=false\n", std::nullopt},
        FileCase{"kde_other_section", Kde, "[Other]\nLayoutList=fr\nUse=true\n", std::nullopt}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(LayoutFile, AMissingFileSaysNothing) {
  host_testing::TempDir dir;
  for (const auto& source : {Console((dir / "none").string()), Kde((dir / "none").string())}) {
    std::string why;
    EXPECT_FALSE(source->Current(why).has_value());
    EXPECT_EQ(why, "");
  }
}

TEST(LayoutFile, AnEditIsReadAtTheNextQuestion) {
  host_testing::TempDir dir;
  const std::string path = (dir / "kxkbrc").string();
  host_testing::WriteFile(path, "[Layout]\nLayoutList=us\nUse=true\n");
  const std::unique_ptr<LayoutSource> source = Kde(path);
  std::string why;
  EXPECT_EQ(source->Current(why)->names.layout, "us");
  host_testing::WriteFile(path, "[Layout]\nLayoutList=de\nVariantList=nodeadkeys\nUse=true\n");
  const std::optional<LayoutChoice> edited = source->Current(why);
  ASSERT_TRUE(edited.has_value()) << why;
  EXPECT_EQ(edited->names, Names("", "de", "nodeadkeys", ""));
}

}  // namespace
