#include "platform/uinput/GnomeLayout.h"

#include <gio/gio.h>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace platform::uinput {

namespace {

constexpr const char* kSchema = "org.gnome.desktop.input-sources";

struct Unref {
  void operator()(GSettings* settings) const { g_object_unref(settings); }
  void operator()(GVariant* value) const { g_variant_unref(value); }
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
template <typename T>
using Owned = std::unique_ptr<T, Unref>;

using InputSource = std::pair<std::string, std::string>;  // ("xkb", "fr+azerty")

std::vector<InputSource> Sources(GSettings* settings, const char* key) {
  std::vector<InputSource> sources;
  const Owned<GVariant> value(g_settings_get_value(settings, key));
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE("a(ss)"))) return sources;
  GVariantIter iter;
  g_variant_iter_init(&iter, value.get());
  const char* type = nullptr;
  const char* id = nullptr;
  while (g_variant_iter_next(&iter, "(&s&s)", &type, &id)) sources.emplace_back(type, id);
  return sources;
}

std::string Options(GSettings* settings) {
  std::string options;
  const Owned<GVariant> value(g_settings_get_value(settings, "xkb-options"));
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING_ARRAY)) return options;
  GVariantIter iter;
  g_variant_iter_init(&iter, value.get());
  const char* option = nullptr;
  while (g_variant_iter_next(&iter, "&s", &option)) {
    options += (options.empty() ? "" : ",") + std::string(option);
  }
  return options;
}

// The XKB source GNOME types with: the most recently used that is still configured.
std::optional<std::string> ActiveXkbId(const std::vector<InputSource>& configured,
                                       const std::vector<InputSource>& recent) {
  for (const InputSource& source : recent) {
    if (source.first != "xkb") continue;
    for (const InputSource& other : configured) {
      if (other == source) return source.second;
    }
  }
  for (const InputSource& source : configured) {
    if (source.first == "xkb") return source.second;
  }
  return std::nullopt;
}

// dconf watches for changes on GLib's shared connection to the session bus, which by default ends
// the process with SIGTERM once the bus goes away; the host ends when it is told to. So the
// connection is taken before dconf takes it, told otherwise, and held for the rest of the process
// as dconf's own objects are: let go, it could be made anew, with the default, by dconf's thread.
void KeepSessionBusFromEndingTheProcess() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus != nullptr) g_dbus_connection_set_exit_on_close(bus, FALSE);
  });
}

class Gnome final : public LayoutSource {
 public:
  explicit Gnome(Owned<GSettings> settings) : settings_(std::move(settings)) {}

  std::optional<LayoutChoice> Current(std::string& why) override {
    const std::vector<InputSource> configured = Sources(settings_.get(), "sources");
    const std::optional<std::string> id =
        ActiveXkbId(configured, Sources(settings_.get(), "mru-sources"));
    if (!id) return std::nullopt;  // GNOME then types in the system's layout
    LayoutNames names;
    // "fr+azerty": layout and variant.
    const size_t plus = id->find('+');
    names.layout = id->substr(0, plus);
    if (plus != std::string::npos) names.variant = id->substr(plus + 1);
    names.options = Options(settings_.get());
    std::optional<LayoutNames> checked = CheckedNames(std::move(names), why);
    if (!checked) return std::nullopt;
    return LayoutChoice{
        *std::move(checked), {}, 0, "GNOME's input sources (" + ShownText(*id) + ")"};
  }

 private:
  const Owned<GSettings> settings_;
};

}  // namespace

std::unique_ptr<LayoutSource> GnomeLayout(std::string& why) {
  GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
  // Without the schema g_settings_new would end the process, so it is looked up first.
  Owned<GSettingsSchema> schema(
      schemas != nullptr ? g_settings_schema_source_lookup(schemas, kSchema, TRUE) : nullptr);
  if (!schema) {
    why = std::string("GSettings has no schema ") + kSchema + " (gsettings-desktop-schemas)";
    return nullptr;
  }
  KeepSessionBusFromEndingTheProcess();
  Owned<GSettings> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
  return std::make_unique<Gnome>(std::move(settings));
}

}  // namespace platform::uinput
