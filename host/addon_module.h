// The add-on as a loaded shared object: opened with dlopen, its entry point looked up once.
#pragma once

#include <memory>
#include <string>

#include "platform/InputServerDevice.h"

class AddonModule {
 public:
  // Opens the add-on at `path` and finds instantiate_input_device in it. On failure, returns null
  // and `error` names the path and gives the loader's reason.
  static std::unique_ptr<AddonModule> Open(const std::string& path, std::string& error);
  ~AddonModule();

  // A new device, owned by the caller; null when the add-on made none.
  BInputServerDevice* Instantiate() const { return entry_(); }
  // The entry point itself, valid while the module is open.
  instantiate_input_device_func Entry() const { return entry_; }

  AddonModule(const AddonModule&) = delete;
  AddonModule& operator=(const AddonModule&) = delete;

 private:
  AddonModule(void* handle, instantiate_input_device_func entry) : handle_(handle), entry_(entry) {}

  void* const handle_;
  const instantiate_input_device_func entry_;
};
