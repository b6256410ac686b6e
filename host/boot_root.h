// The directory that stands for /boot during a run: the user's, created if missing and kept, or a
// fresh temporary one that goes at the end. Either way it holds home/config/settings, as a boot
// volume does, so the add-on finds the folders of its log and settings files, and home/config/bin
// with the media tools the add-on's media buttons run.
#pragma once

#include <memory>
#include <optional>
#include <string>

class BootRoot {
 public:
  static std::unique_ptr<BootRoot> Prepare(const std::optional<std::string>& chosen,
                                           std::string& error);
  ~BootRoot();

  const std::string& Path() const { return path_; }

  // Copies the media tools found in `directory` (clr, spctrl) into home/config/bin, replacing
  // what is there under those names; a tool that is not there is left out. False, with `error`,
  // when a tool cannot be copied.
  bool InstallTools(const std::string& directory, std::string& error) const;

  BootRoot(const BootRoot&) = delete;
  BootRoot& operator=(const BootRoot&) = delete;

 private:
  BootRoot(std::string path, bool temporary) : path_(std::move(path)), temporary_(temporary) {}

  const std::string path_;
  const bool temporary_;
};
