// BMessage: a what-code and typed fields kept in the order they were added.
//
// Every event the add-on sends is one of these, created on the heap; the reader thread builds one
// per report, so a message keeps its fields and their text in storage of its own and touches the
// heap only for unusually large messages.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SupportDefs.h"

struct BRect {
  float left = 0, top = 0, right = -1, bottom = -1;

  constexpr BRect() = default;
  constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
  friend bool operator==(const BRect&, const BRect&) = default;
};

enum class FieldType : uint8 { kInt8, kInt32, kInt64, kFloat, kString, kBool, kRect };

// The type's name as traces and dumps print it: "int8", "int32", ...
const char* FieldTypeName(FieldType type);

// A read-only look at one field.
struct FieldView {
  std::string_view name;
  FieldType type;
  int64 integer = 0;  // int8, int32, int64 and bool
  float real = 0;
  std::string_view text;
  BRect rect;
};

// A scripting specifier: which property, and of which item when indexed.
struct Specifier {
  std::string_view property;
  bool has_index = false;
  int32 index = 0;
};

class BMessage {
 public:
  uint32 what = 0;

  BMessage() = default;
  explicit BMessage(uint32 what_code) : what(what_code) {}
  BMessage(const BMessage& other);
  BMessage& operator=(const BMessage& other);
  ~BMessage() {
    if (fields_ != inline_fields_ || text_ != inline_text_) ReleaseStores();
  }

  // The number fields are added inline: every event is built from a few of them, and a name
  // given as a literal is then copied without measuring it at run time.
  status_t AddInt8(const char* name, int8 value) {
    Append(name, FieldType::kInt8).integer = value;
    return B_OK;
  }
  status_t AddInt32(const char* name, int32 value) {
    Append(name, FieldType::kInt32).integer = value;
    return B_OK;
  }
  status_t AddInt64(const char* name, int64 value) {
    Append(name, FieldType::kInt64).integer = value;
    return B_OK;
  }
  status_t AddFloat(const char* name, float value) {
    Append(name, FieldType::kFloat).values[0] = value;
    return B_OK;
  }
  status_t AddBool(const char* name, bool value) {
    Append(name, FieldType::kBool).integer = value ? 1 : 0;
    return B_OK;
  }
  status_t AddString(const char* name, const char* value);
  status_t AddString(const char* name, std::string_view value);
  status_t AddRect(const char* name, BRect value);

  // Each finds the first field of that name; B_NAME_NOT_FOUND, or B_BAD_TYPE when it has another
  // type.
  status_t FindInt8(const char* name, int8* value) const;
  status_t FindInt32(const char* name, int32* value) const;
  status_t FindInt64(const char* name, int64* value) const;
  status_t FindFloat(const char* name, float* value) const;
  status_t FindString(const char* name, std::string* value) const;
  status_t FindBool(const char* name, bool* value) const;
  status_t FindRect(const char* name, BRect* value) const;
  bool HasField(const char* name) const;

  status_t AddSpecifier(const char* property);
  status_t AddSpecifier(const char* property, int32 index);
  int32 CountSpecifiers() const { return static_cast<int32>(specifiers_.size()); }
  Specifier SpecifierAt(int32 index) const;

  int32 CountFields() const { return static_cast<int32>(field_count_); }
  FieldView FieldAt(int32 index) const;
  bool IsEmpty() const { return field_count_ == 0 && specifiers_.empty(); }
  void MakeEmpty();

  // One line: the what-code as four characters, then each field as name, type and value, in order.
  std::string ToString() const;

 private:
  // A field is a few plain words; its name and, for a string, its value live in the message's
  // text store. Both stores start inside the message and move to the heap only for unusually large
  // messages, so building an event costs the message's own allocation and a few copies of bytes.
  // Only the value of the field's type is set.
  struct Field {
    uint32 name_offset;
    uint32 name_length;
    uint32 text_offset;
    uint32 text_length;
    union {
      int64 integer;    // int8, int32, int64 and bool
      float values[4];  // a float in values[0]; a rect as left, top, right, bottom
    };
    FieldType type;
  };
  struct StoredSpecifier {
    std::string property;
    bool has_index;
    int32 index;
  };

  static constexpr uint32 kInlineFields = 8;
  static constexpr uint32 kInlineText = 192;

  Field& Append(const char* name, FieldType type) {
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    if (field_count_ == field_capacity_ || length > text_capacity_ - text_size_) [[unlikely]] {
      return AppendGrowing(name, length, type);
    }
    Field& field = fields_[field_count_++];
    field.name_offset = text_size_;
    field.name_length = static_cast<uint32>(length);
    if (length > 0) std::memcpy(text_ + text_size_, name, length);
    text_size_ += static_cast<uint32>(length);
    field.text_offset = text_size_;
    field.text_length = 0;
    field.type = type;
    return field;
  }
  // Append when a store has to grow first.
  Field& AppendGrowing(const char* name, size_t length, FieldType type);
  // Copies the bytes into the text store and returns where they start.
  uint32 StoreText(std::string_view bytes);
  const Field* Find(const char* name, FieldType type, status_t* status) const;
  std::string_view NameOf(const Field& field) const;
  std::string_view TextOf(const Field& field) const;
  void CopyFrom(const BMessage& other);
  void ReleaseStores();

  Field* fields_ = inline_fields_;
  uint32 field_count_ = 0;
  uint32 field_capacity_ = kInlineFields;
  char* text_ = inline_text_;
  uint32 text_size_ = 0;
  uint32 text_capacity_ = kInlineText;
  std::vector<StoredSpecifier> specifiers_;
  Field inline_fields_[kInlineFields];
  char inline_text_[kInlineText];
};

// The what-code as its four characters; codes with unprintable bytes print as hex.
std::string WhatToString(uint32 what);
