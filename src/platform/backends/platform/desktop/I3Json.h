// Reading the JSON of an i3 IPC reply (I3Ipc.h) whatever the window manager sent: a member that is
// missing or of another type reads as null, an empty text or the fallback. For backends that
// link nlohmann_json.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace platform::desktop::i3json {

// The object's member `name`; null when the object is none or has no such member.
inline const nlohmann::json& Member(const nlohmann::json& object, const char* name) {
  static const nlohmann::json kMissing;
  if (!object.is_object()) return kMissing;
  const auto found = object.find(name);
  return found == object.end() ? kMissing : *found;
}

inline std::string Text(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

inline int64_t Number(const nlohmann::json& value, int64_t otherwise = 0) {
  return value.is_number_integer() ? value.get<int64_t>() : otherwise;
}

}  // namespace platform::desktop::i3json
