// A stand-in for live mode's service, on a connection of its own to the test's session bus: it
// owns the service's name, answers for the settings file it is given, writes what Apply hands it
// there, and sends the button presses a test makes up.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <giomm.h>

namespace settings_testing {

class FakeLiveService {
 public:
  FakeLiveService(const std::string& bus_address, std::filesystem::path settings_path);
  ~FakeLiveService();
  FakeLiveService(const FakeLiveService&) = delete;
  FakeLiveService& operator=(const FakeLiveService&) = delete;

  void EmitButton(const std::string& mouse, int button, bool pressed, int code,
                  const std::string& action);
  const std::vector<std::string>& applied() const { return applied_; }

 private:
  void Call(const Glib::ustring& method, const Glib::VariantContainerBase& parameters,
            const Glib::RefPtr<Gio::DBus::MethodInvocation>& invocation);

  std::filesystem::path settings_path_;
  Glib::RefPtr<Gio::DBus::Connection> connection_;
  // The connection calls through it for as long as the object is registered.
  std::unique_ptr<Gio::DBus::InterfaceVTable> vtable_;
  guint registration_ = 0;
  std::vector<std::string> applied_;
};

}  // namespace settings_testing
