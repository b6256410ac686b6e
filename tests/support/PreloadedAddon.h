// The add-on loaded by the test itself, before any thread of the mocked devices starts.
//
// Under ThreadSanitizer a session's dlopen of the add-on can deadlock with the sanitizer
// symbolizing its first report on another thread: the symbolizer holds the loader's list lock
// while it looks for debug files with lstat, which umockdev's preload library intercepts and
// resolves with dlsym, which waits for the lock dlopen holds while it adds the new object. With
// the add-on loaded already, the session's dlopen maps nothing new and does not wait. One session
// a test, so the add-on's statics start fresh in every test as they do without it.
#pragma once

#include <dlfcn.h>

#include <string>

namespace testing_support {

class PreloadedAddon {
 public:
  explicit PreloadedAddon(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW)) {}
  ~PreloadedAddon() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  PreloadedAddon(const PreloadedAddon&) = delete;
  PreloadedAddon& operator=(const PreloadedAddon&) = delete;

 private:
  void* handle_;
};

}  // namespace testing_support
