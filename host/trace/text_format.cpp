// The trace for people: the kind in a column of its own, then what happened, with texts quoted the
// way a scenario script writes them.
#include <fmt/format.h>

#include "script/lexer.h"
#include "trace/trace_format.h"

namespace trace {
namespace {

using script::Quote;
using script::SpellWord;

// Wide enough for the longest kind, "workspace", and a blank.
std::string Line(std::string_view kind, std::string_view rest) {
  // The width pads but never cuts: "usb" is followed by seven blanks, while a kind of ten letters
  // or more would run straight into the rest.
  return fmt::format("{:<10}{}", kind, rest);
}

// Picks the member of the view that the field's type fills; the three integer widths share one,
// `integer`.
std::string FieldValue(const FieldView& field) {
  switch (field.type) {
    case FieldType::kInt8:
    case FieldType::kInt32:
    case FieldType::kInt64:
      return std::to_string(field.integer);
    case FieldType::kFloat:
      return FloatText(field.real);
    case FieldType::kString:
      return Quote(field.text);
    case FieldType::kBool:
      // A bool travels in the integer member, and anything but zero counts as true.
      return field.integer != 0 ? "true" : "false";
    // Leaves the switch for the return below it, which therefore also takes any type that has no
    // case of its own.
    case FieldType::kRect:
      break;
  }
  return fmt::format("({},{},{},{})", FloatText(field.rect.left), FloatText(field.rect.top),
                     FloatText(field.rect.right), FloatText(field.rect.bottom));
}

// Every field as " name=value", in message order.
std::string Fields(const BMessage& message) {
  // Each field brings its own leading blank, so the result can be appended directly to what
  // precedes it, and a message without fields adds nothing, not even a trailing blank.
  std::string fields;
  for (int32 i = 0; i < message.CountFields(); ++i) {
    const FieldView field = message.FieldAt(i);
    fields += fmt::format(" {}={}", SpellWord(field.name), FieldValue(field));
  }
  return fields;
}

// Holds no state: each method builds its line from its arguments alone and passes it through Line
// for the kind column. The text comes back without a newline added, so ending the line is up to
// whoever writes it.
class TextFormat final : public TraceFormat {
 public:
  std::string Registered(const platform::RegisteredDevice& device) const override {
    return Line("register", fmt::format("{} {}", Quote(device.name), DeviceTypeName(device.type)));
  }

  std::string Event(const BMessage& message) const override {
    return Line("event", WhatToString(message.what) + Fields(message));
  }

  std::string FileWritten(std::string_view path, std::string_view bytes) const override {
    // The path is spelled as a word and the contents are always quoted, so the two stay apart on
    // the line.
    return Line("log", fmt::format("{} {}", SpellWord(path), Quote(bytes)));
  }

  std::string ConfigurationSet(std::string_view device, uint32 index,
                               status_t result) const override {
    return Line("usb", fmt::format("{} configuration index={} {}", SpellWord(device), index,
                                   StatusName(result)));
  }

  std::string ControlTransfer(std::string_view device, const platform::ControlRequest& request,
                              status_t result) const override {
    // Only the two request bytes are in hex, padded to two digits: 1 reads 0x01 and 33 reads 0x21.
    // Value, index and length are decimal.
    return Line("usb",
                fmt::format("{} control type=0x{:02x} request=0x{:02x} value={} index={} "
                            "length={} {}",
                            SpellWord(device), request.request_type, request.request, request.value,
                            request.index, request.length, StatusName(result)));
  }

  std::string ThreadStarted(thread_id id, std::string_view name, int32 priority) const override {
    // The id stands on this line and on the end line, so the two can be matched even when several
    // threads share a name.
    return Line("thread", fmt::format("start {} id={} priority={}", Quote(name), id, priority));
  }

  std::string ThreadEnded(thread_id id, std::string_view name) const override {
    return Line("thread", fmt::format("end {} id={}", Quote(name), id));
  }

  std::string ShellCommand(std::string_view command_line) const override {
    return Line("system", Quote(command_line));
  }

  std::string Launched(std::string_view path, status_t result) const override {
    return Line("launch", fmt::format("{} {}", Quote(path), StatusName(result)));
  }

  std::string WorkspaceActivated(int32 index) const override {
    return Line("workspace", std::to_string(index));
  }

  std::string TeamMinimized(const BRect& frame, team_id team, bool zoom) const override {
    // The frame is written in the same order and float form as a rectangle field in FieldValue, so
    // both read alike. fmt writes the bool as true or false, not 1 or 0.
    return Line("minimize", fmt::format("team={} frame=({},{},{},{}) zoom={}", team,
                                        FloatText(frame.left), FloatText(frame.top),
                                        FloatText(frame.right), FloatText(frame.bottom), zoom));
  }

  std::string MessageSent(std::string_view signature, const BMessage& message) const override {
    std::string specifiers;
    for (int32 i = 0; i < message.CountSpecifiers(); ++i) {
      const Specifier specifier = message.SpecifierAt(i);
      // The string is still empty only at the first specifier, which therefore brings the label;
      // later ones bring a comma. A property Window with index 0 followed by Title, if SpellWord
      // leaves both as they are, gives " specifiers=Window[0],Title".
      specifiers += specifiers.empty() ? " specifiers=" : ",";
      specifiers += SpellWord(specifier.property);
      // A specifier without an index gets no brackets, which keeps it distinct from one whose
      // index is 0.
      if (specifier.has_index) specifiers += fmt::format("[{}]", specifier.index);
    }
    // No blanks stand between the last three parts because the specifiers and the fields each
    // start with one when they are not empty.
    return Line("message", fmt::format("{} {}{}{}", SpellWord(signature),
                                       WhatToString(message.what), specifiers, Fields(message)));
  }
};

}  // namespace

// TextFormat is local to this source, so this is the way to get one; the caller owns it.
std::unique_ptr<TraceFormat> MakeTextFormat() {
  return std::make_unique<TextFormat>();
}

}  // namespace trace
