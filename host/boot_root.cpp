/*
 * Builds the directory that stands for /boot and lays out its settings folder before a caller gets
 * the object. Prepare returns either a complete BootRoot or null with `error`, and records whether
 * the directory is temporary; the destructor alone acts on that flag. InstallTools can then add
 * programs inside the same root, so they go with it when it is temporary.
 */
#include "boot_root.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>
#include <stdlib.h>

namespace fs = std::filesystem;

std::unique_ptr<BootRoot> BootRoot::Prepare(const std::optional<std::string>& chosen,
                                            std::string& error) {
  std::error_code failure;
  std::unique_ptr<BootRoot> root;
  if (chosen) {
    const fs::path path = fs::absolute(*chosen, failure);
    if (!failure) fs::create_directories(path, failure);
    if (failure || !fs::is_directory(path)) {
      error = fmt::format("cannot use {} as the boot directory: {}", *chosen,
                          failure ? failure.message() : "not a directory");
      return nullptr;
    }
    root.reset(new BootRoot(path.lexically_normal().string(), false));
  } else {
    // mkdtemp replaces the X's in `pattern` in place, so the same string then holds the real path.
    // It is not called when temp_directory_path failed, and errno is used only when it was.
    std::string pattern = (fs::temp_directory_path(failure) / "input_server-boot-XXXXXX").string();
    if (failure || mkdtemp(pattern.data()) == nullptr) {
      error = fmt::format("cannot create a temporary boot directory: {}",
                          failure ? failure.message() : std::strerror(errno));
      return nullptr;
    }
    root.reset(new BootRoot(pattern, true));
  }
  fs::create_directories(fs::path(root->path_) / "home/config/settings", failure);
  // Returning null here destroys `root`, which also removes a temporary directory just made; a
  // directory the user chose stays.
  if (failure) {
    error = fmt::format("cannot lay out the boot directory {}: {}", root->path_, failure.message());
    return nullptr;
  }
  return root;
}

bool BootRoot::InstallTools(const std::string& directory, std::string& error) const {
  const fs::path bin = fs::path(path_) / "home/config/bin";
  std::error_code failure;
  fs::create_directories(bin, failure);
  for (const char* tool : {"clr", "spctrl"}) {
    const fs::path source = fs::path(directory) / tool;
    std::error_code unreadable;  // a tool that is not there, or cannot be seen, is not copied
    // An earlier failure must skip the remaining tools: a later copy that succeeds would clear
    // `failure` and hide it.
    if (failure || !fs::is_regular_file(source, unreadable)) continue;
    // Copied aside and renamed, so a tool that is running meanwhile is never half written.
    const fs::path aside = bin / (std::string(".") + tool + ".new");
    fs::copy_file(source, aside, fs::copy_options::overwrite_existing, failure);
    if (!failure) fs::rename(aside, bin / tool, failure);
  }
  if (failure) {
    error =
        fmt::format("cannot install the media tools in {}: {}", bin.string(), failure.message());
    return false;
  }
  return true;
}

BootRoot::~BootRoot() {
  if (!temporary_) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}
