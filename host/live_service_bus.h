// The live service's object on the bus: org.scrollwick.Live1 at /org/scrollwick/Live1 over a
// LiveService, with sd-bus's vtable. Every method call, a property's Get among them, is refused
// with org.freedesktop.DBus.Error.AccessDenied unless the caller's effective user is the host's.
#pragma once

#include "live_service.h"

struct sd_bus;
struct sd_bus_slot;

namespace live_bus {

inline constexpr const char* kName = "org.scrollwick.Live1";
inline constexpr const char* kPath = "/org/scrollwick/Live1";
inline constexpr const char* kInterface = "org.scrollwick.Live1";

// The object, until the slot goes; a negative errno when sd-bus refuses it.
int AddObject(sd_bus* bus, LiveService& service, sd_bus_slot** slot);

int EmitButtonChanged(sd_bus* bus, const ButtonTransition& press);

// PropertiesChanged, with the values, for those that changed.
int EmitPropertiesChanged(sd_bus* bus, bool mice, bool buttons, bool warnings);

}  // namespace live_bus
