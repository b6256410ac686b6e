/*
 * Plays the service's side of the live interface from inside the test process. The constructor
 * connects, registers the object and only then asks for the bus name, so a client that sees the
 * name appear can call the object at once. Method calls and property reads come in through the
 * vtable, and button signals go out the other way. GIO runs the vtable's callbacks from the main
 * loop of the thread that registered the object, so the test has to keep that loop running for a
 * client to get its answers.
 */
#include "FakeLiveService.h"

#include <fstream>

#include <gtest/gtest.h>

#include "host_test_support.h"
#include "live_service.h"

namespace settings_testing {
namespace {

// The interface as the service publishes it: the file the package installs, which the service's
// own test holds the live service to.
std::string InterfaceXml() {
  return host_testing::ReadFile(host_testing::kPackagingDir / "org.scrollwick.Live1.xml");
}

using Warnings = std::vector<std::tuple<gint32, gint32, Glib::ustring>>;

}  // namespace

FakeLiveService::FakeLiveService(const std::string& bus_address,
                                 std::filesystem::path settings_path)
    : settings_path_(std::move(settings_path)) {
  // A connection made by address is separate from the shared session connection, so the fake has a
  // unique name of its own, as another process would. MESSAGE_BUS_CONNECTION makes GIO say Hello
  // to the bus, without which the bus accepts no other call.
  connection_ = Gio::DBus::Connection::create_for_address_sync(
      bus_address, Glib::RefPtr<Gio::Cancellable>(),
      Gio::DBus::ConnectionFlags::AUTHENTICATION_CLIENT |
          Gio::DBus::ConnectionFlags::MESSAGE_BUS_CONNECTION);
  const auto node = Gio::DBus::NodeInfo::create_for_xml(InterfaceXml());
  // Both callbacks capture `this`, so the object must stay at its address until it is
  // unregistered.
  vtable_ = std::make_unique<Gio::DBus::InterfaceVTable>(
      [this](const Glib::RefPtr<Gio::DBus::Connection>&, const Glib::ustring&, const Glib::ustring&,
             const Glib::ustring&, const Glib::ustring& method,
             const Glib::VariantContainerBase& parameters,
             const Glib::RefPtr<Gio::DBus::MethodInvocation>& invocation) {
        Call(method, parameters, invocation);
      },
      [this](Glib::VariantBase& value, const Glib::RefPtr<Gio::DBus::Connection>&,
             const Glib::ustring&, const Glib::ustring&, const Glib::ustring&,
             const Glib::ustring& property) {
        // Each value must have the type the interface declares for that property. A name not
        // matched here gets the last branch's empty a(sqqsbs), so a property of another type needs
        // a branch of its own.
        if (property == "SettingsPath") {
          value = Glib::Variant<Glib::ustring>::create(settings_path_.string());
        } else if (property == "Warnings") {
          value = Glib::Variant<Warnings>::create({});
        } else if (property == "Buttons") {
          value = Glib::Variant<
              std::vector<std::tuple<gint32, gint32, Glib::ustring, Glib::ustring>>>::create({});
        } else {
          value =
              Glib::Variant<std::vector<std::tuple<Glib::ustring, guint16, guint16, Glib::ustring,
                                                   bool, Glib::ustring>>>::create({});
        }
      });
  registration_ =
      connection_->register_object(settings_app::kLiveObjectPath,
                                   node->lookup_interface(settings_app::kLiveInterface), *vtable_);
  // 4: the name or an error, never a place in the queue for it.
  const auto reply =
      connection_->call_sync("/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                             Glib::VariantContainerBase::create_tuple(
                                 {Glib::Variant<Glib::ustring>::create(settings_app::kLiveBusName),
                                  Glib::Variant<guint32>::create(4)}),
                             "org.freedesktop.DBus");
  // The reply is a tuple of one number, where 1 means this connection is now the primary owner.
  // ASSERT_ macros return from the function and so cannot be used in a constructor.
  Glib::VariantBase result;
  reply.get_child(result, 0);
  EXPECT_EQ(Glib::VariantBase::cast_dynamic<Glib::Variant<guint32>>(result).get(), 1u)
      << "the fake service did not become the name's owner";
}

// Unregisters first, so no call arrives for an object that is going away. Closing the connection
// makes the bus release the name, which lets the next test's fake own it.
FakeLiveService::~FakeLiveService() {
  connection_->unregister_object(registration_);
  connection_->close_sync();
}

// Answers each invocation once: Reload with nothing, any other method with an empty list of
// warnings. The early return keeps Reload from being answered twice.
void FakeLiveService::Call(const Glib::ustring& method,
                           const Glib::VariantContainerBase& parameters,
                           const Glib::RefPtr<Gio::DBus::MethodInvocation>& invocation) {
  if (method == "Apply") {
    Glib::VariantBase text;
    parameters.get_child(text, 0);
    applied_.push_back(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(text).get());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // caller hears back.
    std::ofstream(settings_path_, std::ios::binary | std::ios::trunc) << applied_.back();
  }
  if (method == "Reload") {
    invocation->return_value({});
    return;
  }
  invocation->return_value(
      Glib::VariantContainerBase::create_tuple(Glib::Variant<Warnings>::create({})));
}

// The empty destination makes the signal a broadcast to whoever has subscribed.
void FakeLiveService::EmitButton(const std::string& mouse, int button, bool pressed, int code,
                                 const std::string& action) {
  connection_->emit_signal(
      settings_app::kLiveObjectPath, settings_app::kLiveInterface, "ButtonChanged", {},
      Glib::VariantContainerBase::create_tuple(
          {Glib::Variant<Glib::ustring>::create(mouse), Glib::Variant<gint32>::create(button),
           Glib::Variant<bool>::create(pressed), Glib::Variant<gint32>::create(code),
           Glib::Variant<Glib::ustring>::create(action)}));
  // Emitting only queues the message; the flush waits until it has been written to the bus.
  connection_->flush_sync();
}

}  // namespace settings_testing
