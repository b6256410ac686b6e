// The fields every message the add-on enqueues must have: for each what-code, the lists of field
// names and types it may carry, in order. A message of another what-code, or with any other list,
// is malformed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Message.h"

namespace fuzzing {

struct FieldShape {
  std::string name;
  FieldType type;
};

// The what-code's four characters and its fields as a list, for messages read back from a trace.
struct MessageFields {
  std::string what;
  std::vector<FieldShape> fields;
};

MessageFields FieldsOf(const BMessage& message);

// Empty when the message is one the add-on may enqueue; otherwise what is wrong with it.
std::string ShapeError(const MessageFields& message);

}  // namespace fuzzing
