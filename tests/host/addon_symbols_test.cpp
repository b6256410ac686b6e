// The add-on file exports its entry point and nothing else, and the loader can unload it again.
#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "host_test_support.h"

namespace host_testing {
namespace {

// One entry of the table: its name, and its binding as one of the STB_ values from elf.h.
struct DynamicSymbol {
  std::string name;
  unsigned binding;
};

// The defined symbols of a 64-bit ELF file's dynamic symbol table.
std::vector<DynamicSymbol> DefinedDynamicSymbols(const std::string& image) {
  // Stays empty for a file that is too short or not 64-bit ELF; the export test then fails,
  // because it expects one name.
  std::vector<DynamicSymbol> symbols;
  if (image.size() < sizeof(Elf64_Ehdr)) return symbols;
  Elf64_Ehdr header;
  // Copied out, since the string's bytes need not be aligned for the ELF structs.
  std::memcpy(&header, image.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    return symbols;
  }
  // A header that would run past the end of the file comes back zeroed, which is type SHT_NULL, so
  // the loop below skips it.
  const auto section = [&](size_t index) {
    Elf64_Shdr entry{};
    const size_t at = header.e_shoff + index * header.e_shentsize;
    if (at + sizeof entry <= image.size()) std::memcpy(&entry, image.data() + at, sizeof entry);
    return entry;
  };
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr table = section(i);
    if (table.sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link is the index of the section holding its names.
    const Elf64_Shdr names = section(table.sh_link);
    // Starts at the second entry, as ELF reserves the first as a null symbol.
    for (size_t at = table.sh_offset + sizeof(Elf64_Sym);
         at + sizeof(Elf64_Sym) <= table.sh_offset + table.sh_size &&
         at + sizeof(Elf64_Sym) <= image.size();
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, image.data() + at, sizeof symbol);
      // Undefined symbols are imports, not exports.
      if (symbol.st_shndx == SHN_UNDEF || names.sh_offset + symbol.st_name >= image.size())
        continue;
      symbols.push_back({std::string(image.c_str() + names.sh_offset + symbol.st_name),
                         ELF64_ST_BIND(symbol.st_info)});
    }
  }
  return symbols;
}

TEST(AddonFileTest, ExportsOnlyTheEntryPointAndNoUniqueSymbol) {
  const std::vector<DynamicSymbol> symbols = DefinedDynamicSymbols(ReadFile(kAddonPath));
  std::set<std::string> exported;
  for (const DynamicSymbol& symbol : symbols) {
    // The GNU loader never unloads a library once it has bound a unique symbol, so one of these
    // could defeat the unloading tested below.
    EXPECT_NE(symbol.binding, static_cast<unsigned>(STB_GNU_UNIQUE)) << symbol.name;
    if (symbol.binding != STB_LOCAL) exported.insert(symbol.name);
  }
  EXPECT_EQ(exported, std::set<std::string>{"instantiate_input_device"});
}

TEST(AddonFileTest, IsUnloadedByDlclose) {
  void* addon = dlopen(kAddonPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(addon, nullptr) << dlerror();
  EXPECT_NE(dlsym(addon, "instantiate_input_device"), nullptr);
  ASSERT_EQ(dlclose(addon), 0);
  // RTLD_NOLOAD loads nothing: it gives a handle only if the library is still in memory.
  void* still_there = dlopen(kAddonPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(still_there, nullptr) << "dlclose left the add-on loaded";
  // That handle counts as a further reference and has to be given back.
  if (still_there != nullptr) dlclose(still_there);
}

}  // namespace
}  // namespace host_testing
