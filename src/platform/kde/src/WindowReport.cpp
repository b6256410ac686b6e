/*
 * Turns the bridge script's JSON text into a WindowReport, whole or not at all. Malformed text
 * yields a value that is not an object; past that check, a missing key or wrong type throws, and
 * the one catch makes it nullopt, so a single bad window rejects the report.
 */
#include "WindowReport.h"

#include <nlohmann/json.hpp>

namespace platform::kde {
namespace {

using nlohmann::json;

// Script numbers are doubles and may carry a fraction; the cast drops it, so 12.7 becomes 12 and
// -12.7 becomes -12.
int32 Int32Of(const json& value) {
  return static_cast<int32>(value.get<double>());
}

KwinWindow WindowOf(const json& entry) {
  KwinWindow window;
  window.id = entry.at("id").get<std::string>();
  window.pid = Int32Of(entry.at("pid"));
  window.window_class = entry.at("cls").get<std::string>();
  window.instance = entry.at("name").get<std::string>();
  window.caption = entry.at("caption").get<std::string>();
  window.content = {Int32Of(entry.at("x")), Int32Of(entry.at("y")), Int32Of(entry.at("w")),
                    Int32Of(entry.at("h"))};
  window.minimized = entry.at("minimized").get<bool>();
  window.minimizable = entry.at("minimizable").get<bool>();
  window.dock = entry.at("dock").get<bool>();
  window.focus_serial = static_cast<int64>(entry.at("focus").get<double>());
  return window;
}

}  // namespace

std::optional<WindowReport> ParseWindowReport(std::string_view text) {
  const json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  try {
    WindowReport report;
    report.active = parsed.at("active").get<std::string>();
    for (const json& entry : parsed.at("windows")) report.windows.push_back(WindowOf(entry));
    return report;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

}  // namespace platform::kde
