#include "platform/Message.h"

#include <fmt/format.h>
#include <cstring>

namespace {

constexpr size_t kTypicalFieldCount = 8;

}  // namespace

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

std::string WhatToString(uint32 what) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((what >> (24 - 8 * i)) & 0xff);
    if (c < 0x20 || c > 0x7e) return fmt::format("0x{:08x}", what);
    text[i] = c;
  }
  return text;
}

BMessage::BMessage() {
  fields_.reserve(kTypicalFieldCount);
}

BMessage::BMessage(uint32 what_code) : what(what_code) {
  fields_.reserve(kTypicalFieldCount);
}

BMessage::BMessage(const BMessage& other) {
  CopyFrom(other);
}

BMessage& BMessage::operator=(const BMessage& other) {
  if (this != &other) {
    MakeEmpty();
    CopyFrom(other);
  }
  return *this;
}

BMessage::~BMessage() = default;

void BMessage::CopyFrom(const BMessage& other) {
  what = other.what;
  fields_.reserve(std::max(other.fields_.size(), kTypicalFieldCount));
  for (const Field& field : other.fields_) {
    fields_.emplace_back(Field{std::pmr::string(field.bytes, &arena_), field.name_length,
                               field.type, field.real, field.integer, field.rect});
  }
  for (const StoredSpecifier& specifier : other.specifiers_) {
    specifiers_.push_back(
        {std::pmr::string(specifier.property, &arena_), specifier.has_index, specifier.index});
  }
}

void BMessage::MakeEmpty() {
  fields_.clear();
  specifiers_.clear();
  fields_.shrink_to_fit();
  specifiers_.shrink_to_fit();
  arena_.release();
  fields_.reserve(kTypicalFieldCount);
}

BMessage::Field& BMessage::Append(const char* name, FieldType type) {
  const std::string_view field_name = name != nullptr ? name : "";
  return fields_.emplace_back(Field{std::pmr::string(field_name, &arena_),
                                    static_cast<uint32>(field_name.size()), type, 0, 0, BRect{}});
}

status_t BMessage::AddInt8(const char* name, int8 value) {
  Append(name, FieldType::kInt8).integer = value;
  return B_OK;
}

status_t BMessage::AddInt32(const char* name, int32 value) {
  Append(name, FieldType::kInt32).integer = value;
  return B_OK;
}

status_t BMessage::AddInt64(const char* name, int64 value) {
  Append(name, FieldType::kInt64).integer = value;
  return B_OK;
}

status_t BMessage::AddFloat(const char* name, float value) {
  Append(name, FieldType::kFloat).real = value;
  return B_OK;
}

status_t BMessage::AddString(const char* name, const char* value) {
  return AddString(name, std::string_view(value != nullptr ? value : ""));
}

status_t BMessage::AddString(const char* name, std::string_view value) {
  Append(name, FieldType::kString).bytes.append(value.data(), value.size());
  return B_OK;
}

status_t BMessage::AddBool(const char* name, bool value) {
  Append(name, FieldType::kBool).integer = value ? 1 : 0;
  return B_OK;
}

status_t BMessage::AddRect(const char* name, BRect value) {
  Append(name, FieldType::kRect).rect = value;
  return B_OK;
}

const BMessage::Field* BMessage::Find(const char* name, FieldType type, status_t* status) const {
  for (const Field& field : fields_) {
    if (name == nullptr || field.Name() != name) continue;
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
  for (const Field& field : fields_) {
    if (name != nullptr && field.Name() == name) return true;
  }
  return false;
}

namespace {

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

status_t BMessage::FindInt64(const char* name, int64* value) const {
  status_t status;
  const Field* field = Find(name, FieldType::kInt64, &status);
  return FindValue(field, status, value, [](const Field& f) { return f.integer; });
}

status_t BMessage::FindFloat(const char* name, float* value) const {
  status_t status;
  const Field* field = Find(name, FieldType::kFloat, &status);
  return FindValue(field, status, value, [](const Field& f) { return f.real; });
}

status_t BMessage::FindString(const char* name, std::string* value) const {
  status_t status;
  const Field* field = Find(name, FieldType::kString, &status);
  return FindValue(field, status, value, [](const Field& f) { return std::string(f.Text()); });
}

status_t BMessage::FindBool(const char* name, bool* value) const {
  status_t status;
  const Field* field = Find(name, FieldType::kBool, &status);
  return FindValue(field, status, value, [](const Field& f) { return f.integer != 0; });
}

status_t BMessage::FindRect(const char* name, BRect* value) const {
  status_t status;
  const Field* field = Find(name, FieldType::kRect, &status);
  return FindValue(field, status, value, [](const Field& f) { return f.rect; });
}

status_t BMessage::AddSpecifier(const char* property) {
  specifiers_.push_back({std::pmr::string(property != nullptr ? property : "", &arena_), false, 0});
  return B_OK;
}

status_t BMessage::AddSpecifier(const char* property, int32 index) {
  specifiers_.push_back(
      {std::pmr::string(property != nullptr ? property : "", &arena_), true, index});
  return B_OK;
}

Specifier BMessage::SpecifierAt(int32 index) const {
  const StoredSpecifier& specifier = specifiers_.at(static_cast<size_t>(index));
  return {specifier.property, specifier.has_index, specifier.index};
}

FieldView BMessage::FieldAt(int32 index) const {
  const Field& field = fields_.at(static_cast<size_t>(index));
  return {field.Name(), field.type, field.integer, field.real, field.Text(), field.rect};
}

namespace {

std::string QuoteBytes(std::string_view text) {
  std::string quoted = "\"";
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

std::string BMessage::ToString() const {
  std::string text = "'" + WhatToString(what) + "'";
  for (const Field& field : fields_) {
    text += fmt::format(" {}:{}=", field.Name(), FieldTypeName(field.type));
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
        text += QuoteBytes(field.Text());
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
