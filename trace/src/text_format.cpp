// The trace for people: the kind in a column of its own, then what happened, with texts quoted the
// way a scenario script writes them.
#include <charconv>
#include <variant>

#include <fmt/format.h>

#include "text/quoting.h"
#include "trace/trace_format.h"

namespace trace {
namespace {

using text::IsBareWord;
using text::Quote;
using text::SpellWord;

// Wide enough for the longest kind, "workspace", and a blank.
std::string Row(std::string_view kind, std::string_view rest) {
  // Pads but does not cut: "log" is followed by seven blanks and "workspace" by one, while a kind
  // of ten or more characters would run into the text after it.
  return fmt::format("{:<10}{}", kind, rest);
}

// Appends to the caller's string instead of returning one, which is what lets AppendFields build a
// line in place.
void AppendFieldValue(std::string& out, const FieldView& field) {
  switch (field.type) {
    case FieldType::kInt8:
    case FieldType::kInt32:
    case FieldType::kInt64: {
      char digits[24];
      // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the buffer cannot
      // be too small and the error code needs no check. to_chars writes no terminator, hence the
      // append by range.
      const auto end = std::to_chars(digits, digits + sizeof digits, field.integer).ptr;
      out.append(digits, end);
      return;
    }
    case FieldType::kFloat:
      // Unlike the JSON form, this one shows "nan" and "inf" as they are.
      out += FloatText(field.real);
      return;
    case FieldType::kString:
      out += Quote(field.text);
      return;
    case FieldType::kBool:
      out += field.integer != 0 ? "true" : "false";
      return;
    case FieldType::kRect:
      // No blanks between the edges, so that the value stays one piece among fields separated by
      // blanks, as in (0.0,0.0,10.0,5.5).
      out += fmt::format("({},{},{},{})", FloatText(field.rect.left), FloatText(field.rect.top),
                         FloatText(field.rect.right), FloatText(field.rect.bottom));
      return;
  }
}

// Every field as " name=value", in message order. Pointer events are most of a trace, so their
// lines are built in place, without a string per field.
void AppendFields(std::string& out, const BMessage& message) {
  for (int32 i = 0; i < message.CountFields(); ++i) {
    const FieldView field = message.FieldAt(i);
    out += ' ';
    // A name that is no bare word is quoted, so that it cannot be confused with the blank and the
    // '=' around it.
    if (IsBareWord(field.name)) {
      out += field.name;
    } else {
      out += Quote(field.name);
    }
    out += '=';
    AppendFieldValue(out, field);
  }
}

// For lines put together with fmt. Each field brings its own leading blank, so a message without
// fields adds nothing, not even a trailing blank.
std::string Fields(const BMessage& message) {
  std::string fields;
  AppendFields(fields, message);
  return fields;
}

// Works as its own visitor, like the JSON form: Line lets std::visit choose the operator() for the
// effect's kind, and most of them end in Row.
class TextFormat final : public TraceFormat {
 public:
  std::string operator()(const platform::effect::Registration& registration) const {
    return RegistrationLines(registration,
                             [this](const auto& device) { return Registered(device); });
  }

  std::string Line(const platform::Effect& effect) const override {
    return std::visit(*this, effect);
  }

  std::string Registered(const platform::RegisteredDevice& device) const {
    return Row("register", fmt::format("{} {}", Quote(device.name), DeviceTypeName(device.type)));
  }

  std::string Event(const BMessage& message) const override {
    // The literal must stay ten characters long, "event" and five blanks; if Row's width changes,
    // this has to change with it.
    std::string line = "event     ";  // the kind in its column, as Row pads it
    // One allocation up front spares the repeated growth of the appends below; a line longer than
    // 96 bytes still grows as usual.
    line.reserve(96);
    line += WhatToString(message.what);
    AppendFields(line, message);
    return line;
  }

  std::string operator()(const platform::effect::FileWrite& write) const {
    const std::string_view path = write.path, bytes = write.bytes;
    return Row("log", fmt::format("{} {}", SpellWord(path), Quote(bytes)));
  }

  std::string operator()(const platform::effect::UsbConfiguration& configuration) const {
    const auto& [device, index, result] = configuration;
    return Row("usb", fmt::format("{} configuration index={} {}", SpellWord(device), index,
                                  StatusName(result)));
  }

  std::string operator()(const platform::effect::UsbControl& control) const {
    const auto& [device, request, result] = control;
    return Row("usb",
               fmt::format("{} control type=0x{:02x} request=0x{:02x} value={} index={} "
                           "length={} {}",
                           SpellWord(device), request.request_type, request.request, request.value,
                           request.index, request.length, StatusName(result)));
  }

  std::string operator()(const platform::effect::ThreadStart& start) const {
    // The binding follows the order of the effect's members, while the line puts the name before
    // the id.
    const auto& [id, name, priority] = start;
    return Row("thread", fmt::format("start {} id={} priority={}", Quote(name), id, priority));
  }

  std::string operator()(const platform::effect::ThreadEnd& end) const {
    const auto& [id, name] = end;
    return Row("thread", fmt::format("end {} id={}", Quote(name), id));
  }

  std::string operator()(const platform::effect::ShellCommand& shell) const {
    const std::string_view command_line = shell.command_line;
    return Row("system", Quote(command_line));
  }

  std::string operator()(const platform::effect::Launch& launch) const {
    const auto& [path, result] = launch;
    return Row("launch", fmt::format("{} {}", Quote(path), StatusName(result)));
  }

  std::string operator()(const platform::effect::WorkspaceActivation& activation) const {
    const int32 index = activation.index;
    return Row("workspace", std::to_string(index));
  }

  std::string operator()(const platform::effect::Minimize& minimize) const {
    const auto& [frame, team, zoom] = minimize;
    return Row("minimize", fmt::format("team={} frame=({},{},{},{}) zoom={}", team,
                                       FloatText(frame.left), FloatText(frame.top),
                                       FloatText(frame.right), FloatText(frame.bottom), zoom));
  }

  std::string operator()(const platform::effect::MessageSend& send) const {
    const std::string_view signature = send.signature;
    const BMessage& message = send.message;
    std::string specifiers;
    for (int32 i = 0; i < message.CountSpecifiers(); ++i) {
      const Specifier specifier = message.SpecifierAt(i);
      // The string is empty only before the first specifier, which therefore brings the "
      // specifiers=" label; later ones bring a comma. A message without specifiers gets no label
      // at all.
      specifiers += specifiers.empty() ? " specifiers=" : ",";
      specifiers += SpellWord(specifier.property);
      // Decided by has_index and not by the number, so an index of 0 is still shown, as [0].
      if (specifier.has_index) specifiers += fmt::format("[{}]", specifier.index);
    }
    // There is no blank between the last three parts because the specifiers and the fields each
    // begin with their own when they are not empty.
    return Row("message", fmt::format("{} {}{}{}", SpellWord(signature), WhatToString(message.what),
                                      specifiers, Fields(message)));
  }
};

}  // namespace

std::unique_ptr<TraceFormat> MakeTextFormat() {
  return std::make_unique<TextFormat>();
}

}  // namespace trace
