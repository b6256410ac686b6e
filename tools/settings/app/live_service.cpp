/*
 * Watches the session bus for live mode's service and turns what it does into two signals and two
 * calls. When the bus name gets an owner, a proxy is created asynchronously, and once it is ready
 * it is stored in the shared State and presence is announced. From then on the stored proxy is the
 * one measure of whether the service is there: settings_path, Apply and Reload test it first.
 * Replies and bus events reach the object through weak pointers to State, and a single cancellable
 * ends whatever is still pending at destruction.
 */
#include "live_service.h"

namespace settings_app {
namespace {

// What the application uses of the service's interface: the proxy then checks every signal's
// and reply's signature against it.
constexpr const char* kInterfaceXml = R"xml(<node>
  <interface name="org.scrollwick.Live1">
    <property name="SettingsPath" type="s" access="read"/>
    <method name="Reload"/>
    <method name="Apply">
      <arg name="text" type="s" direction="in"/>
      <arg name="warnings" type="a(iis)" direction="out"/>
    </method>
    <signal name="ButtonChanged">
      <arg name="mouse" type="s"/>
      <arg name="button" type="i"/>
      <arg name="pressed" type="b"/>
      <arg name="code" type="i"/>
      <arg name="action" type="s"/>
    </signal>
  </interface>
</node>)xml";

// A slow service must not leave a save waiting for ever.
constexpr int kCallTimeoutMs = 10000;

// The XML is parsed once, at the first call, and the static node keeps it for later proxies. The
// lookup goes by name, so kLiveInterface and the name inside the XML must stay the same.
Glib::RefPtr<Gio::DBus::InterfaceInfo> Interface() {
  static const Glib::RefPtr<Gio::DBus::NodeInfo> node =
      Gio::DBus::NodeInfo::create_for_xml(kInterfaceXml);
  return node->lookup_interface(kLiveInterface);
}

// The cast throws std::bad_cast when the child has another type, so a caller checks the tuple's
// type string before it takes anything out.
template <typename T>
T Child(const Glib::VariantContainerBase& tuple, gsize index) {
  Glib::VariantBase child;
  tuple.get_child(child, index);
  return Glib::VariantBase::cast_dynamic<Glib::Variant<T>>(child).get();
}

}  // namespace

// What the bus' callbacks reach. They hold it weakly: a callback that comes after the
// LiveService has gone finds nothing and does nothing.
struct LiveService::State {
  // A plain pointer is enough: LiveService holds the lasting reference to State, and callbacks
  // lock theirs only while they run.
  LiveService* owner = nullptr;
  // Null until a proxy is ready and again once the name has no owner; present() is just this test.
  Glib::RefPtr<Gio::DBus::Proxy> proxy;
  // Shared by the proxy's creation and both method calls, so that one cancel() reaches them all.
  Glib::RefPtr<Gio::Cancellable> cancellable = Gio::Cancellable::create();

  static void Appeared(const std::weak_ptr<State>& weak,
                       const Glib::RefPtr<Gio::DBus::Connection>& connection,
                       const Glib::ustring& name);
  static void ProxyReady(const std::weak_ptr<State>& weak,
                         const Glib::RefPtr<Gio::AsyncResult>& result);
  static void Signal(const std::weak_ptr<State>& weak, const Glib::ustring& signal,
                     const Glib::VariantContainerBase& parameters);
};

void LiveService::State::Appeared(const std::weak_ptr<State>& weak,
                                  const Glib::RefPtr<Gio::DBus::Connection>& connection,
                                  const Glib::ustring& name) {
  const std::shared_ptr<State> state = weak.lock();
  if (!state) return;
  // The flag keeps the bus from starting the service on the proxy's account: the application only
  // observes whether live mode runs.
  Gio::DBus::Proxy::create(
      connection, name, kLiveObjectPath, kLiveInterface,
      [weak](Glib::RefPtr<Gio::AsyncResult>& result) { ProxyReady(weak, result); },
      state->cancellable, Interface(), Gio::DBus::ProxyFlags::DO_NOT_AUTO_START);
}

void LiveService::State::ProxyReady(const std::weak_ptr<State>& weak,
                                    const Glib::RefPtr<Gio::AsyncResult>& result) {
  Glib::RefPtr<Gio::DBus::Proxy> proxy;
  try {
    proxy = Gio::DBus::Proxy::create_finish(result);
  } catch (const Glib::Error&) {
    return;  // cancelled as the application closes, or the service went again
  }
  const std::shared_ptr<State> state = weak.lock();
  if (!state) return;
  // Stored before presence is announced, because handlers of that signal ask present() and
  // settings_path() straight away.
  state->proxy = proxy;
  // The proxy passes on only what the owner of the service's name sends.
  proxy->signal_signal().connect(
      [weak](const Glib::ustring&, const Glib::ustring& signal,
             const Glib::VariantContainerBase& parameters) { Signal(weak, signal, parameters); });
  state->owner->presence_.emit();
}

void LiveService::State::Signal(const std::weak_ptr<State>& weak, const Glib::ustring& signal,
                                const Glib::VariantContainerBase& parameters) {
  const std::shared_ptr<State> state = weak.lock();
  // The type string spells out the five arguments: string, int, bool, int, string. Checking it
  // here means none of the Child calls below can meet another type and throw.
  if (!state || signal != "ButtonChanged" || parameters.get_type_string() != "(sibis)") return;
  ButtonPress press{Child<Glib::ustring>(parameters, 0), Child<gint32>(parameters, 1),
                    Child<bool>(parameters, 2), Child<gint32>(parameters, 3),
                    Child<Glib::ustring>(parameters, 4)};
  // Another program's number is checked before it picks a button.
  if (press.button < 0 || press.button > 4) return;
  state->owner->button_.emit(press);
}

LiveService::LiveService() : state_(std::make_shared<State>()) {
  state_->owner = this;
  const std::weak_ptr<State> weak = state_;
  // Both handlers capture only the weak pointer, so neither keeps State alive nor touches a
  // LiveService that has gone.
  watch_ = Gio::DBus::watch_name(
      Gio::DBus::BusType::SESSION, kLiveBusName,
      [weak](const Glib::RefPtr<Gio::DBus::Connection>& connection, const Glib::ustring& name,
             const Glib::ustring&) { State::Appeared(weak, connection, name); },
      [weak](const Glib::RefPtr<Gio::DBus::Connection>&, const Glib::ustring&) {
        const std::shared_ptr<State> state = weak.lock();
        // The bus also reports a name that had no owner to begin with. There is no proxy then, so
        // nothing changed and no signal goes out.
        if (!state || !state->proxy) return;
        state->proxy.reset();
        state->owner->presence_.emit();
      });
}

LiveService::~LiveService() {
  // Pending operations end with an error; state_ is released only after this body, and their
  // callbacks then find the weak pointer empty.
  state_->cancellable->cancel();
  Gio::DBus::unwatch_name(watch_);
}

bool LiveService::present() const {
  return static_cast<bool>(state_->proxy);
}

std::optional<std::filesystem::path> LiveService::settings_path() const {
  if (!state_->proxy) return std::nullopt;
  Glib::VariantBase value;
  // Reads the proxy's local copy, so there is no round trip to the service. The value stays null
  // when the service gave none, hence the test before the cast.
  state_->proxy->get_cached_property(value, "SettingsPath");
  if (!value || value.get_type_string() != "s") return std::nullopt;
  const std::string path =
      Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
  if (path.empty()) return std::nullopt;
  return std::filesystem::path(path);
}

void LiveService::Apply(const std::string& text,
                        std::function<void(const std::string& error)> done) {
  if (!state_->proxy) {
    // Here `done` runs before Apply returns, while in the other case it runs later from the main
    // loop. A caller must have its own state ready before it calls.
    done("live mode is not running any more");
    return;
  }
  const std::weak_ptr<State> weak = state_;
  // The callback holds its own reference: if the service goes during the call, state_->proxy is
  // reset, but call_finish still needs the proxy.
  const Glib::RefPtr<Gio::DBus::Proxy> proxy = state_->proxy;
  proxy->call(
      "Apply",
      [weak, proxy, done = std::move(done)](Glib::RefPtr<Gio::AsyncResult>& result) {
        std::string error;
        try {
          // Only success or failure is taken from the reply; the list of warnings it carries is
          // not read.
          proxy->call_finish(result);
        } catch (const Glib::Error& failure) {
          error = failure.what();
        }
        // The lock serves only as a test that the LiveService still exists, since `done` may refer
        // to things that went with it.
        if (weak.lock()) done(error);
      },
      state_->cancellable,
      Glib::VariantContainerBase::create_tuple(Glib::Variant<Glib::ustring>::create(text)),
      kCallTimeoutMs);
}

void LiveService::Reload() {
  if (!state_->proxy) return;
  const Glib::RefPtr<Gio::DBus::Proxy> proxy = state_->proxy;
  proxy->call(
      "Reload",
      [proxy](Glib::RefPtr<Gio::AsyncResult>& result) {
        try {
          proxy->call_finish(result);
        } catch (const Glib::Error&) {
          // The file is saved either way; the add-on reads it at live mode's next start.
        }
      },
      state_->cancellable, {}, kCallTimeoutMs);
}

}  // namespace settings_app
