// The directory that stands for /boot during a run: the user's, created if missing and kept, or a
// fresh temporary one that goes at the end. Either way it holds home/config/settings, as a boot
// volume does, so the add-on finds the folders of its log and settings files.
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

  BootRoot(const BootRoot&) = delete;
  BootRoot& operator=(const BootRoot&) = delete;

 private:
  BootRoot(std::string path, bool temporary) : path_(std::move(path)), temporary_(temporary) {}

  const std::string path_;
  const bool temporary_;
};
