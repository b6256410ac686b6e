/*
 * Stores a message as an array of typed fields plus one byte store that holds names and string
 * values. Both begin in arrays inside the object and move to the heap when they outgrow them.
 * Fields refer to their bytes by offset, so the store can move or be copied whole without touching
 * them. Adding appends, the Find calls scan for the first field of a name, and FieldAt and
 * ToString read by position.
 */
#include "platform/Message.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>

#include <fmt/format.h>

const char* FieldTypeName(FieldType type) {
  switch (type) {
    case FieldType::kInt8:
      return "int8";
    case FieldType::kInt32:
      return "int32";
    case FieldType::kInt64:
      return "int64";
    case FieldType::kFloat:
      return "float";
    case FieldType::kString:
      return "string";
    case FieldType::kBool:
      return "bool";
    case FieldType::kRect:
      return "rect";
  }
  return "?";
}

// Reads the code from its highest byte down, so 0x41424344 gives "ABCD". One byte outside
// printable ASCII turns the whole result into hex: 1 gives "0x00000001".
std::string WhatToString(uint32 what) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((what >> (24 - 8 * i)) & 0xff);
    if (c < 0x20 || c > 0x7e) return fmt::format("0x{:08x}", what);
    text[i] = c;
  }
  return text;
}

BMessage::BMessage(const BMessage& other) {
  CopyFrom(other);
}

// Self-assignment must be skipped, since MakeEmpty would wipe the source before it is copied.
BMessage& BMessage::operator=(const BMessage& other) {
  if (this != &other) {
    MakeEmpty();
    CopyFrom(other);
  }
  return *this;
}

// Frees only heap blocks, as the inline arrays are part of the object. The counts are left alone,
// so a caller that keeps using the message must reset them, as MakeEmpty does.
void BMessage::ReleaseStores() {
  if (fields_ != inline_fields_) delete[] fields_;
  if (text_ != inline_text_) delete[] text_;
  fields_ = inline_fields_;
  field_capacity_ = kInlineFields;
  text_ = inline_text_;
  text_capacity_ = kInlineText;
}

// Expects a message that holds no heap blocks, as after MakeEmpty: a block still held would be
// lost when a larger one is allocated. Room is judged by what the source uses, not by its
// capacity, so a small message copies into the inline arrays even if its source is on the heap.
void BMessage::CopyFrom(const BMessage& other) {
  what = other.what;
  if (other.field_count_ > field_capacity_) {
    fields_ = new Field[other.field_count_];
    field_capacity_ = other.field_count_;
  }
  std::copy_n(other.fields_, other.field_count_, fields_);
  field_count_ = other.field_count_;
  if (other.text_size_ > text_capacity_) {
    text_ = new char[other.text_size_];
    text_capacity_ = other.text_size_;
  }
  std::memcpy(text_, other.text_, other.text_size_);
  text_size_ = other.text_size_;
  specifiers_ = other.specifiers_;
}

// Leaves the what code as it was; only fields, text and specifiers go.
void BMessage::MakeEmpty() {
  ReleaseStores();
  field_count_ = 0;
  text_size_ = 0;
  specifiers_.clear();
}

// Appends bytes without a terminator and returns where they start. Growth at least doubles the
// store, which keeps repeated adds cheap: with 90 of 100 bytes used, 15 more need 105 and give
// 200, while 300 more need 390 and give exactly 390.
uint32 BMessage::StoreText(std::string_view bytes) {
  const uint32 offset = text_size_;
  const size_t needed = static_cast<size_t>(text_size_) + bytes.size();
  if (needed > text_capacity_) {
    const size_t capacity = std::max(needed, 2 * static_cast<size_t>(text_capacity_));
    char* grown = new char[capacity];
    std::memcpy(grown, text_, text_size_);
    if (text_ != inline_text_) delete[] text_;
    text_ = grown;
    text_capacity_ = static_cast<uint32>(capacity);
  }
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(text_ + text_size_, bytes.data(), bytes.size());
  text_size_ = static_cast<uint32>(needed);
  return offset;
}

// The length is that of the name and must be 0 when the name is null. Integer and float values are
// not set here; the caller fills in those its type uses. The returned reference lasts until the
// field array next grows.
BMessage::Field& BMessage::AppendGrowing(const char* name, size_t length, FieldType type) {
  if (field_count_ == field_capacity_) {
    Field* grown = new Field[2 * field_capacity_];
    std::copy_n(fields_, field_count_, grown);
    if (fields_ != inline_fields_) delete[] fields_;
    fields_ = grown;
    field_capacity_ *= 2;
  }
  Field& field = fields_[field_count_++];
  field.name_offset = StoreText(std::string_view(name != nullptr ? name : "", length));
  field.name_length = static_cast<uint32>(length);
  // Taken after the name is stored, so the field starts with an empty text just behind its name.
  field.text_offset = text_size_;
  field.text_length = 0;
  field.type = type;
  return field;
}

// The view points into the text store and goes stale once that store is reallocated or released.
std::string_view BMessage::NameOf(const Field& field) const {
  return {text_ + field.name_offset, field.name_length};
}

std::string_view BMessage::TextOf(const Field& field) const {
  return {text_ + field.text_offset, field.text_length};
}

status_t BMessage::AddString(const char* name, const char* value) {
  return AddString(name, std::string_view(value != nullptr ? value : ""));
}

status_t BMessage::AddString(const char* name, std::string_view value) {
  Field& field = Append(name, FieldType::kString);
  // StoreText may move the text store but not the field array, so the reference from Append still
  // holds.
  field.text_offset = StoreText(value);
  field.text_length = static_cast<uint32>(value.size());
  return B_OK;
}

status_t BMessage::AddRect(const char* name, BRect value) {
  float* values = Append(name, FieldType::kRect).values;
  // FindRect and FieldAt read these four back in the same order.
  values[0] = value.left;
  values[1] = value.top;
  values[2] = value.right;
  values[3] = value.bottom;
  return B_OK;
}

// The first field with the name decides, even if a later one has the wanted type: with "x" added
// as int32 and then as string, a string lookup of "x" gives B_BAD_TYPE. A null name matches
// nothing. The status is set on every path, which is why callers may leave it uninitialised.
const BMessage::Field* BMessage::Find(const char* name, FieldType type, status_t* status) const {
  for (const Field& field : std::span(fields_, field_count_)) {
    if (name == nullptr || NameOf(field) != name) continue;
    if (field.type != type) {
      *status = B_BAD_TYPE;
      return nullptr;
    }
    *status = B_OK;
    return &field;
  }
  *status = B_NAME_NOT_FOUND;
  return nullptr;
}

bool BMessage::HasField(const char* name) const {
  for (const Field& field : std::span(fields_, field_count_)) {
    if (name != nullptr && NameOf(field) == name) return true;
  }
  return false;
}

namespace {

// Writes the value only when the field was found. A null out pointer is accepted and the status
// still returned, so a caller can test for a field without reading it.
template <typename T, typename Field, typename Get>
status_t FindValue(const Field* field, status_t status, T* out, Get get) {
  if (field != nullptr && out != nullptr) *out = get(*field);
  return status;
}

}  // namespace

status_t BMessage::FindInt8(const char* name, int8* value) const {
  status_t status;
  const Field* field = Find(name, FieldType::kInt8, &status);
  return FindValue(field, status, value,
                   [](const Field& f) { return static_cast<int8>(f.integer); });
}

status_t BMessage::FindInt32(const char* name, int32* value) const {
  status_t status;
  const Field* field = Find(name, FieldType::kInt32, &status);
  return FindValue(field, status, value,
                   [](const Field& f) { return static_cast<int32>(f.integer); });
}

// Types must match exactly: an int32 field is not widened here but gives B_BAD_TYPE.
status_t BMessage::FindInt64(const char* name, int64* value) const {
  status_t status;
  const Field* field = Find(name, FieldType::kInt64, &status);
  return FindValue(field, status, value, [](const Field& f) { return f.integer; });
}

status_t BMessage::FindFloat(const char* name, float* value) const {
  status_t status;
  const Field* field = Find(name, FieldType::kFloat, &status);
  return FindValue(field, status, value, [](const Field& f) { return f.values[0]; });
}

status_t BMessage::FindString(const char* name, std::string* value) const {
  status_t status;
  const Field* field = Find(name, FieldType::kString, &status);
  // Copies the bytes, so the result outlives later changes to the message.
  return FindValue(field, status, value, [this](const Field& f) { return std::string(TextOf(f)); });
}

status_t BMessage::FindBool(const char* name, bool* value) const {
  status_t status;
  const Field* field = Find(name, FieldType::kBool, &status);
  return FindValue(field, status, value, [](const Field& f) { return f.integer != 0; });
}

status_t BMessage::FindRect(const char* name, BRect* value) const {
  status_t status;
  const Field* field = Find(name, FieldType::kRect, &status);
  return FindValue(field, status, value, [](const Field& f) {
    return BRect(f.values[0], f.values[1], f.values[2], f.values[3]);
  });
}

status_t BMessage::AddSpecifier(const char* property) {
  specifiers_.push_back({property != nullptr ? property : "", false, 0});
  return B_OK;
}

status_t BMessage::AddSpecifier(const char* property, int32 index) {
  specifiers_.push_back({property != nullptr ? property : "", true, index});
  return B_OK;
}

// A negative index becomes a huge unsigned one, so at() throws std::out_of_range for it as for one
// past the end.
Specifier BMessage::SpecifierAt(int32 index) const {
  const StoredSpecifier& specifier = specifiers_.at(static_cast<size_t>(index));
  return {specifier.property, specifier.has_index, specifier.index};
}

FieldView BMessage::FieldAt(int32 index) const {
  // The sign is tested before the cast to unsigned; both kinds of bad index throw.
  if (index < 0 || static_cast<uint32>(index) >= field_count_) {
    throw std::out_of_range("BMessage::FieldAt");
  }
  const Field& field = fields_[index];
  FieldView view;
  view.name = NameOf(field);
  view.type = field.type;
  const float* v = field.values;
  // Only the member that fits the type is filled in; the others keep what FieldView starts with.
  switch (field.type) {
    case FieldType::kInt8:
    case FieldType::kInt32:
    case FieldType::kInt64:
    case FieldType::kBool:
      view.integer = field.integer;
      break;
    default:
      break;
  }
  if (field.type == FieldType::kFloat) view.real = v[0];
  if (field.type == FieldType::kString) view.text = TextOf(field);
  if (field.type == FieldType::kRect) view.rect = BRect(v[0], v[1], v[2], v[3]);
  return view;
}

namespace {

std::string QuoteBytes(std::string_view text) {
  std::string quoted = "\"";
  // Read as unsigned so that bytes from 0x80 up are escaped as two hex digits: 0xe9 becomes \xe9.
  // UTF-8 text therefore comes out byte by byte, in plain ASCII.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c < 0x20 || c >= 0x7f) {
      quoted += fmt::format("\\x{:02x}", c);
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + '"';
}

}  // namespace

// A message with code 0x41424344, an int32 "x" of 5 and the specifier "Window" at index 0 gives
// 'ABCD' x:int32=5 specifier="Window"[0]. String values and properties are quoted, but field names
// are written as they are.
std::string BMessage::ToString() const {
  std::string text = "'" + WhatToString(what) + "'";
  for (int32 index = 0; index < CountFields(); ++index) {
    const FieldView field = FieldAt(index);
    text += fmt::format(" {}:{}=", field.name, FieldTypeName(field.type));
    switch (field.type) {
      case FieldType::kInt8:
      case FieldType::kInt32:
      case FieldType::kInt64:
        text += std::to_string(field.integer);
        break;
      case FieldType::kFloat:
        text += fmt::format("{}", field.real);
        break;
      case FieldType::kString:
        text += QuoteBytes(field.text);
        break;
      case FieldType::kBool:
        text += field.integer != 0 ? "true" : "false";
        break;
      case FieldType::kRect:
        text += fmt::format("({},{},{},{})", field.rect.left, field.rect.top, field.rect.right,
                            field.rect.bottom);
        break;
    }
  }
  for (const StoredSpecifier& specifier : specifiers_) {
    text += " specifier=" + QuoteBytes(specifier.property);
    if (specifier.has_index) text += fmt::format("[{}]", specifier.index);
  }
  return text;
}
