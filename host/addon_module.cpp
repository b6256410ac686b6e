/*
 * Loads the add-on into the process and binds its single entry point, so that an AddonModule
 * object exists only with both a handle and a non-null function pointer.
 */
#include "addon_module.h"

#include <filesystem>

#include <dlfcn.h>
#include <fmt/format.h>

std::unique_ptr<AddonModule> AddonModule::Open(const std::string& path, std::string& error) {
  // dlopen looks a name without a slash up in the library path; the user means a file.
  std::error_code ignored;
  const std::string file = std::filesystem::absolute(path, ignored).string();
  dlerror();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = fmt::format("cannot load the add-on {}: {}", path, reason ? reason : "unknown reason");
    return nullptr;
  }
  // Clears any older message, so that the reason read below belongs to dlsym.
  dlerror();
  void* symbol = dlsym(handle, kInstantiateInputDeviceSymbol);
  if (symbol == nullptr) {
    const char* reason = dlerror();
    error = fmt::format("the add-on {} has no entry point {}: {}", path,
                        kInstantiateInputDeviceSymbol, reason ? reason : "the symbol is null");
    dlclose(handle);
    return nullptr;
  }
  return std::unique_ptr<AddonModule>(
      new AddonModule(handle, reinterpret_cast<instantiate_input_device_func>(symbol)));
}

// Devices made by Instantiate() run code inside this object, so they must be deleted before the
// module is closed.
AddonModule::~AddonModule() {
  dlclose(handle_);
}
