/*
 * Decides whether a message has one of the permitted layouts. FieldsOf reduces it to its code and
 * an ordered list of names and types, and ShapeError searches a fixed table for an exact match.
 * Values are not looked at here; the result is an empty string or a description of the mismatch.
 */
#include "message_shapes.h"

#include <algorithm>

#include <fmt/format.h>

namespace fuzzing {
namespace {

constexpr FieldType kInt8 = FieldType::kInt8;
constexpr FieldType kInt32 = FieldType::kInt32;
constexpr FieldType kInt64 = FieldType::kInt64;
constexpr FieldType kFloat = FieldType::kFloat;
constexpr FieldType kString = FieldType::kString;

struct Shape {
  std::string what;
  std::vector<FieldShape> fields;
};

// Every event the add-on sends. The wheel names its axis by whether the command key is held; a
// key down is either a key with its printed byte (Enter, Space) or one typed byte of a text.
const std::vector<Shape>& Shapes() {
  // Built on the first call and shared from then on; C++ makes that initialisation safe between
  // threads. The order of fields matters beyond this table, because the observer's CheckValues
  // reads them by index and must change along with it.
  static const std::vector<Shape> shapes = {
      {"_MMV", {{"when", kInt64}, {"buttons", kInt32}, {"y", kInt32}, {"x", kInt32}}},
      {"_MWC", {{"when", kInt64}, {"be:wheel_delta_y", kFloat}}},
      {"_MWC", {{"when", kInt64}, {"be:wheel_delta_x", kFloat}}},
      {"_MDN",
       {{"when", kInt64}, {"x", kInt32}, {"y", kInt32}, {"buttons", kInt32}, {"clicks", kInt32}}},
      {"_MUP", {{"when", kInt64}, {"x", kInt32}, {"y", kInt32}, {"buttons", kInt32}}},
      {"_KYD",
       {{"key", kInt32},
        {"when", kInt64},
        {"be:key_repeat", kInt32},
        {"modifiers", kInt32},
        {"byte", kInt8},
        {"bytes", kString},
        {"raw_char", kInt32}}},
      {"_KYD",
       {{"when", kInt64},
        {"be:key_repeat", kInt32},
        {"modifiers", kInt32},
        {"byte", kInt8},
        {"raw_char", kInt32}}},
      {"CCUT", {}},
      {"COPY", {}},
      {"PSTE", {}},
  };
  return shapes;
}

bool SameFields(const std::vector<FieldShape>& a, const std::vector<FieldShape>& b) {
  // With both ends given, std::equal returns false for lists of different length instead of
  // reading past the shorter one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const FieldShape& x, const FieldShape& y) {
                      return x.name == y.name && x.type == y.type;
                    });
}

std::string Describe(const MessageFields& message) {
  std::string text = message.what;
  for (const FieldShape& field : message.fields) {
    text += fmt::format(" {}:{}", field.name, FieldTypeName(field.type));
  }
  return text;
}

}  // namespace

MessageFields FieldsOf(const BMessage& message) {
  MessageFields fields{WhatToString(message.what), {}};
  for (int32 i = 0; i < message.CountFields(); ++i) {
    const FieldView field = message.FieldAt(i);
    // The name is copied into a string, so the list stays valid after the message is gone.
    fields.fields.push_back({std::string(field.name), field.type});
  }
  return fields;
}

std::string ShapeError(const MessageFields& message) {
  bool known_what = false;
  for (const Shape& shape : Shapes()) {
    // A code may have several shapes, as _MWC and _KYD do, so a mismatch moves on to the next
    // entry. known_what separates the two errors: a _MUP with an extra "clicks" is malformed,
    // while a code not in the table is unexpected.
    if (shape.what != message.what) continue;
    known_what = true;
    if (SameFields(shape.fields, message.fields)) return {};
  }
  return fmt::format("{} message: {}", known_what ? "malformed" : "unexpected", Describe(message));
}

}  // namespace fuzzing
