// BMessage: a what-code and typed fields kept in the order they were added.
//
// Every event the add-on sends is one of these, created on the heap; the reader thread builds one
// per report, so a message keeps its fields and their text in storage of its own and touches the
// heap only for unusually large messages.
#pragma once

#include <memory_resource>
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

  BMessage();
  explicit BMessage(uint32 what);
  BMessage(const BMessage& other);
  BMessage& operator=(const BMessage& other);
  ~BMessage();

  status_t AddInt8(const char* name, int8 value);
  status_t AddInt32(const char* name, int32 value);
  status_t AddInt64(const char* name, int64 value);
  status_t AddFloat(const char* name, float value);
  status_t AddString(const char* name, const char* value);
  status_t AddString(const char* name, std::string_view value);
  status_t AddBool(const char* name, bool value);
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

  int32 CountFields() const { return static_cast<int32>(fields_.size()); }
  FieldView FieldAt(int32 index) const;
  bool IsEmpty() const { return fields_.empty() && specifiers_.empty(); }
  void MakeEmpty();

  // One line: the what-code as four characters, then each field as name, type and value, in order.
  std::string ToString() const;

 private:
  // The name and, for a string, its value share one buffer: a field stays small enough that a
  // typical event's fields all fit in the message's own arena.
  struct Field {
    std::pmr::string bytes;
    uint32 name_length;
    FieldType type;
    float real = 0;
    int64 integer = 0;
    BRect rect;

    std::string_view Name() const { return std::string_view(bytes).substr(0, name_length); }
    std::string_view Text() const { return std::string_view(bytes).substr(name_length); }
  };
  struct StoredSpecifier {
    std::pmr::string property;
    bool has_index;
    int32 index;
  };

  Field& Append(const char* name, FieldType type);
  const Field* Find(const char* name, FieldType type, status_t* status) const;
  void CopyFrom(const BMessage& other);

  // Inline arena: typical events fit in it, so building one costs the message's own allocation
  // only.
  alignas(std::max_align_t) std::byte storage_[704];
  std::pmr::monotonic_buffer_resource arena_{storage_, sizeof storage_};
  std::pmr::vector<Field> fields_{&arena_};
  std::pmr::vector<StoredSpecifier> specifiers_{&arena_};
};

// The what-code as its four characters; codes with unprintable bytes print as hex.
std::string WhatToString(uint32 what);
