// The trace for programs: one JSON object a line. Texts are byte strings on the platform, so each
// byte becomes the code point of the same value (0xE9 is written as \u00e9) and every line is
// ASCII.
#include <cmath>

#include <variant>

#include <fmt/format.h>

#include "trace/output_capture.h"
#include "trace/trace_format.h"

namespace trace {

std::string JsonString(std::string_view bytes) {
  std::string json = "\"";
  for (const char c : bytes) {
    // Where char is signed, 0xE9 would be -23 and compare below 0x20; as an unsigned value it is
    // 233 and prints as 00e9.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\b':
        json += "\\b";
        break;
      case '\f':
        json += "\\f";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        // The other control bytes, 0x7f and everything above it are escaped, so a line holds
        // printable ASCII alone and no raw newline can split it.
        if (byte < 0x20 || byte >= 0x7f) {
          json += fmt::format("\\u{:04x}", byte);
        } else {
          json += c;
        }
    }
  }
  json += '"';
  return json;
}

namespace {

std::string String(std::string_view bytes) {
  return JsonString(bytes);
}

// JSON has no NaN or infinity; such a float is written as null.
std::string Number(float value) {
  // FloatText would spell these values "nan" or "inf", which a JSON parser rejects, so they are
  // caught before it is called.
  return std::isfinite(value) ? FloatText(value) : "null";
}

std::string Bool(bool value) {
  return value ? "true" : "false";
}

// An array in the order left, top, right, bottom. Each edge goes through Number, so a single edge
// may be null.
std::string Rect(const BRect& rect) {
  return fmt::format("[{},{},{},{}]", Number(rect.left), Number(rect.top), Number(rect.right),
                     Number(rect.bottom));
}

std::string FieldValue(const FieldView& field) {
  switch (field.type) {
    case FieldType::kInt8:
    case FieldType::kInt32:
    case FieldType::kInt64:
      // Written with all its digits. A reader that keeps numbers as doubles loses exactness beyond
      // 2^53.
      return std::to_string(field.integer);
    case FieldType::kFloat:
      return Number(field.real);
    case FieldType::kString:
      return String(field.text);
    case FieldType::kBool:
      return Bool(field.integer != 0);
    // Leaves the switch for the return below it, so that the function ends in a return on every
    // path.
    case FieldType::kRect:
      break;
  }
  return Rect(field.rect);
}

std::string Fields(const BMessage& message) {
  std::string fields = "[";
  for (int32 i = 0; i < message.CountFields(); ++i) {
    const FieldView field = message.FieldAt(i);
    if (i > 0) fields += ',';
    // An array of objects keeps the message order and could carry the same name twice, which an
    // object keyed by name could not. String brings its own quotes, so only the type is quoted in
    // the pattern; FieldTypeName goes in unescaped and must need no escaping.
    fields += fmt::format(R"({{"name":{},"type":"{}","value":{}}})", String(field.name),
                          FieldTypeName(field.type), FieldValue(field));
  }
  return fields + "]";
}

// `members` is the rest of the object after the kind: empty or starting with a comma.
std::string Object(std::string_view kind, std::string_view members) {
  // Doubled braces are literal ones to fmt. The kind "workspace" with the members ,"index":2 gives
  // {"kind":"workspace","index":2}. Neither argument is escaped here, so callers pass texts
  // through String first.
  return fmt::format(R"({{"kind":"{}"{}}})", kind, members);
}

// The object is its own visitor: Line hands *this to std::visit, which picks the operator() for
// the effect's kind. Event stands apart because an enqueued message is not an effect.
class JsonFormat final : public TraceFormat {
 public:
  std::string operator()(const platform::effect::Registration& registration) const {
    // Each device becomes a complete object on a line of its own, so a program can parse every
    // line separately.
    return RegistrationLines(registration,
                             [this](const auto& device) { return Registered(device); });
  }

  std::string Line(const platform::Effect& effect) const override {
    return std::visit(*this, effect);
  }

  std::string Registered(const platform::RegisteredDevice& device) const {
    return Object("register",
                  fmt::format(R"(,"name":{},"type":"{}","has_cookie":{})", String(device.name),
                              DeviceTypeName(device.type), Bool(device.cookie != nullptr)));
  }

  std::string Event(const BMessage& message) const override {
    return Object("event", fmt::format(R"(,"what":{},"fields":{})",
                                       String(WhatToString(message.what)), Fields(message)));
  }

  std::string operator()(const platform::effect::FileWrite& write) const {
    const std::string_view path = write.path, bytes = write.bytes;
    return Object("log", fmt::format(R"(,"path":{},"text":{})", String(path), String(bytes)));
  }

  std::string operator()(const platform::effect::UsbConfiguration& configuration) const {
    // The names bind by position, not by name, here and in the overloads below: swapping two
    // members of the effect would swap their values in the trace, while adding one stops the
    // compilation.
    const auto& [device, index, result] = configuration;
    return Object("usb", fmt::format(R"(,"device":{},"operation":"configuration","index":{},)"
                                     R"("result":"{}")",
                                     String(device), index, StatusName(result)));
  }

  std::string operator()(const platform::effect::UsbControl& control) const {
    const auto& [device, request, result] = control;
    // Shares the kind "usb" with the configuration effect; "operation" tells them apart. JSON has
    // no hexadecimal numbers, so a request type of 0x21 reads 33 here, where the text form shows
    // 0x21.
    return Object("usb",
                  fmt::format(R"(,"device":{},"operation":"control","request_type":{},)"
                              R"("request":{},"value":{},"index":{},"length":{},)"
                              R"("result":"{}")",
                              String(device), request.request_type, request.request, request.value,
                              request.index, request.length, StatusName(result)));
  }

  std::string operator()(const platform::effect::ThreadStart& start) const {
    const auto& [id, name, priority] = start;
    // Start and end share the kind "thread" and differ in "event"; the id lets a program pair
    // them.
    return Object("thread", fmt::format(R"(,"event":"start","id":{},"name":{},"priority":{})", id,
                                        String(name), priority));
  }

  std::string operator()(const platform::effect::ThreadEnd& end) const {
    const auto& [id, name] = end;
    return Object("thread", fmt::format(R"(,"event":"end","id":{},"name":{})", id, String(name)));
  }

  std::string operator()(const platform::effect::ShellCommand& shell) const {
    const std::string_view command_line = shell.command_line;
    return Object("system", fmt::format(R"(,"command":{})", String(command_line)));
  }

  std::string operator()(const platform::effect::Launch& launch) const {
    const auto& [path, result] = launch;
    return Object("launch",
                  fmt::format(R"(,"path":{},"result":"{}")", String(path), StatusName(result)));
  }

  std::string operator()(const platform::effect::WorkspaceActivation& activation) const {
    const int32 index = activation.index;
    return Object("workspace", fmt::format(R"(,"index":{})", index));
  }

  std::string operator()(const platform::effect::Minimize& minimize) const {
    const auto& [frame, team, zoom] = minimize;
    return Object("minimize",
                  fmt::format(R"(,"team":{},"frame":{},"zoom":{})", team, Rect(frame), Bool(zoom)));
  }

  std::string operator()(const platform::effect::MessageSend& send) const {
    const std::string_view signature = send.signature;
    const BMessage& message = send.message;
    std::string specifiers = "[";
    for (int32 i = 0; i < message.CountSpecifiers(); ++i) {
      const Specifier specifier = message.SpecifierAt(i);
      if (i > 0) specifiers += ',';
      specifiers += fmt::format(R"({{"property":{})", String(specifier.property));
      // The object is left open above so that the index can be added: property "Window" with index
      // 2 gives {"property":"Window","index":2}. Without an index the member is missing, which
      // keeps that case apart from index 0.
      if (specifier.has_index) specifiers += fmt::format(R"(,"index":{})", specifier.index);
      specifiers += '}';
    }
    specifiers += ']';
    return Object("message", fmt::format(R"(,"target":{},"what":{},"specifiers":{},"fields":{})",
                                         String(signature), String(WhatToString(message.what)),
                                         specifiers, Fields(message)));
  }
};

}  // namespace

std::unique_ptr<TraceFormat> MakeJsonFormat() {
  return std::make_unique<JsonFormat>();
}

// OutputCapture passes one captured line without its newline and adds the newline after the object
// itself. Going through String gives captured text the same escaping as the texts of effects.
std::string JsonOutputLine(std::string_view text) {
  return Object("output", fmt::format(R"(,"text":{})", String(text)));
}

}  // namespace trace
