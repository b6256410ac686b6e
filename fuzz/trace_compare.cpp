/*
 * Checks that a text trace and a JSON trace say the same, line for line. CompareTraces splits
 * both, has TextLine rebuild from each JSON object the text line it stands for, and matches that
 * against the actual one. The small spellers under TextLine also refuse values of the wrong JSON
 * type. Two checks go beyond the comparison: an event's fields are put to ShapeError, and
 * ThreadBalance follows thread starts and ends through the whole trace.
 */
#include "trace_compare.h"

#include <map>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "message_shapes.h"
#include "scenario_lines.h"
#include "script/lexer.h"
#include "trace/trace_format.h"

namespace fuzzing {
namespace {

using nlohmann::json;
using script::Quote;
using script::SpellWord;

// Stands for a float JSON cannot hold, which the text writes as nan, inf or -inf.
constexpr char kNonFinite = '\x01';

// The bytes of a trace string: JSON gives each byte as the code point of its value.
std::string Bytes(const json& value) {
  Require(value.is_string(), "a string member that is not a string: " + value.dump());
  const std::string& utf8 = value.get_ref<const std::string&>();
  std::string bytes;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      bytes += static_cast<char>(lead);
      continue;
    }
    Require((lead & 0xE0) == 0xC0 && i + 1 < utf8.size(),
            "a code point above 0xFF in " + value.dump());
    // Joins the low five bits of the lead byte and the low six of the next: C3 A9 gives 3 << 6 |
    // 0x29, which is 0xE9. The ++i consumes the second byte, so the loop does not take it for a
    // lead.
    const unsigned code = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    Require(code <= 0xFF, "a code point above 0xFF in " + value.dump());
    bytes += static_cast<char>(code);
  }
  return bytes;
}

std::string Integer(const json& value) {
  Require(value.is_number_integer(), "not an integer: " + value.dump());
  // nlohmann stores the non-negative integers it parses as unsigned, so a value above the int64_t
  // maximum is printed whole instead of wrapping to a negative one.
  return value.is_number_unsigned() ? std::to_string(value.get<uint64_t>())
                                    : std::to_string(value.get<int64_t>());
}

std::string Float(const json& value) {
  if (value.is_null()) return std::string(1, kNonFinite);
  Require(value.is_number(), "not a number: " + value.dump());
  return trace::FloatText(static_cast<float>(value.get<double>()));
}

std::string Bool(const json& value) {
  Require(value.is_boolean(), "not a bool: " + value.dump());
  return value.get<bool>() ? "true" : "false";
}

std::string Rect(const json& value) {
  Require(value.is_array() && value.size() == 4, "not a rectangle: " + value.dump());
  return fmt::format("({},{},{},{})", Float(value[0]), Float(value[1]), Float(value[2]),
                     Float(value[3]));
}

// A new FieldType has to be added to this list as well as to the switch in Fields, or its name is
// refused as unknown.
FieldType TypeNamed(const std::string& name) {
  for (FieldType type : {FieldType::kInt8, FieldType::kInt32, FieldType::kInt64, FieldType::kFloat,
                         FieldType::kString, FieldType::kBool, FieldType::kRect}) {
    if (name == FieldTypeName(type)) return type;
  }
  Fail("an unknown field type " + name);
}

// " name=value" for each field, as the text form writes them; `shape` collects name and type.
std::string Fields(const json& fields, MessageFields* shape) {
  Require(fields.is_array(), "fields that are not a list: " + fields.dump());
  std::string text;
  for (const json& field : fields) {
    const std::string name = Bytes(field.at("name"));
    const FieldType type = TypeNamed(field.at("type").get<std::string>());
    const json& value = field.at("value");
    std::string spelled;
    switch (type) {
      case FieldType::kInt8:
      case FieldType::kInt32:
      case FieldType::kInt64:
        spelled = Integer(value);
        break;
      case FieldType::kFloat:
        spelled = Float(value);
        break;
      case FieldType::kString:
        spelled = Quote(Bytes(value));
        break;
      case FieldType::kBool:
        spelled = Bool(value);
        break;
      case FieldType::kRect:
        spelled = Rect(value);
        break;
    }
    text += fmt::format(" {}={}", SpellWord(name), spelled);
    if (shape != nullptr) shape->fields.push_back({name, type});
  }
  return text;
}

std::string Specifiers(const json& specifiers) {
  Require(specifiers.is_array(), "specifiers that are not a list: " + specifiers.dump());
  std::string text;
  for (const json& specifier : specifiers) {
    // The prefix goes before the first property and a comma before each later one, so an empty
    // list adds nothing to the line.
    text += text.empty() ? " specifiers=" : ",";
    text += SpellWord(Bytes(specifier.at("property")));
    if (specifier.contains("index")) text += fmt::format("[{}]", Integer(specifier["index"]));
  }
  return text;
}

// The text line the JSON object stands for.
std::string TextLine(const json& object) {
  const std::string kind = object.at("kind").get<std::string>();
  std::string rest;
  if (kind == "register") {
    // The rebuilt line does not carry has_cookie; the call is made only for its check that the
    // member is there and is a bool.
    Bool(object.at("has_cookie"));
    rest = fmt::format("{} {}", Quote(Bytes(object.at("name"))), Bytes(object.at("type")));
  } else if (kind == "event") {
    MessageFields shape{Bytes(object.at("what")), {}};
    // Fields adds to shape.fields and leaves shape.what alone, so it does not matter which operand
    // is evaluated first. The shape is complete only after this line, which is why ShapeError is
    // asked next.
    rest = shape.what + Fields(object.at("fields"), &shape);
    const std::string error = ShapeError(shape);
    Require(error.empty(), error);
  } else if (kind == "log") {
    rest =
        fmt::format("{} {}", SpellWord(Bytes(object.at("path"))), Quote(Bytes(object.at("text"))));
  } else if (kind == "usb") {
    const std::string device = SpellWord(Bytes(object.at("device")));
    const std::string operation = object.at("operation").get<std::string>();
    const std::string result = Bytes(object.at("result"));
    if (operation == "configuration") {
      rest =
          fmt::format("{} configuration index={} {}", device, Integer(object.at("index")), result);
    } else {
      Require(operation == "control", "an unknown USB operation " + operation);
      rest = fmt::format("{} control type=0x{:02x} request=0x{:02x} value={} index={} length={} {}",
                         device, object.at("request_type").get<int>(),
                         object.at("request").get<int>(), Integer(object.at("value")),
                         Integer(object.at("index")), Integer(object.at("length")), result);
    }
  } else if (kind == "thread") {
    const std::string event = object.at("event").get<std::string>();
    const std::string name = Quote(Bytes(object.at("name")));
    const std::string id = Integer(object.at("id"));
    rest = event == "start"
               ? fmt::format("start {} id={} priority={}", name, id, Integer(object.at("priority")))
               : fmt::format("{} {} id={}", event, name, id);
  } else if (kind == "system") {
    rest = Quote(Bytes(object.at("command")));
  } else if (kind == "launch") {
    rest = fmt::format("{} {}", Quote(Bytes(object.at("path"))), Bytes(object.at("result")));
  } else if (kind == "workspace") {
    rest = Integer(object.at("index"));
  } else if (kind == "minimize") {
    const std::string frame = Rect(object.at("frame"));
    rest = fmt::format("team={} frame={} zoom={}", Integer(object.at("team")), frame,
                       Bool(object.at("zoom")));
  } else if (kind == "message") {
    rest = fmt::format("{} {}{}{}", SpellWord(Bytes(object.at("target"))), Bytes(object.at("what")),
                       Specifiers(object.at("specifiers")), Fields(object.at("fields"), nullptr));
  } else {
    Fail("an unknown kind " + kind);
  }
  // Pads the kind to ten columns: log gets seven spaces, and workspace, the longest with nine
  // letters, still gets one.
  return fmt::format("{:<10}{}", kind, rest);
}

// Whether `text` is `pattern` with each stand-in for a non-finite float read as one.
bool Matches(std::string_view text, std::string_view pattern) {
  const size_t stand_in = pattern.find(kNonFinite);
  if (stand_in == std::string_view::npos) return text == pattern;
  // A text shorter than this prefix compares unequal here, so the remove_prefix calls below cannot
  // run past its end.
  if (text.substr(0, stand_in) != pattern.substr(0, stand_in)) return false;
  text.remove_prefix(stand_in);
  pattern.remove_prefix(stand_in + 1);
  for (std::string_view spelled : {"nan", "inf", "-inf"}) {
    // None of the three spellings begins another, so at most one is followed and the recursion
    // does not branch.
    if (text.starts_with(spelled) && Matches(text.substr(spelled.size()), pattern)) return true;
  }
  return false;
}

// Every thread that started ended, under the same name, and none ended twice.
class ThreadBalance {
 public:
  // Calls must come in trace order. An event other than a start is treated as an end.
  void See(const json& object) {
    if (object.at("kind") != "thread") return;
    const int64_t id = object.at("id").get<int64_t>();
    const std::string name = Bytes(object.at("name"));
    if (object.at("event") == "start") {
      Require(running_.emplace(id, name).second, fmt::format("thread {} started twice", id));
      return;
    }
    const auto found = running_.find(id);
    // The lookup result is tested first, since found->second may be read only when there is an
    // entry. A running id that ends under another name fails here too, with the same message.
    Require(found != running_.end() && found->second == name,
            fmt::format("thread {} ended without having started", id));
    // Erasing frees the id: a later thread may start with it again, while a second end finds no
    // entry.
    running_.erase(found);
  }
  void CheckAllEnded() const {
    Require(running_.empty(), fmt::format("{} threads started and never ended", running_.size()));
  }

 private:
  std::map<int64_t, std::string> running_;
};

}  // namespace

void CompareTraces(std::string_view text, std::string_view json_text) {
  const std::vector<std::string> text_lines = SplitLines(text);
  const std::vector<std::string> json_lines = SplitLines(json_text);
  Require(text_lines.size() == json_lines.size(),
          fmt::format("{} text lines but {} JSON lines", text_lines.size(), json_lines.size()));
  ThreadBalance threads;
  for (size_t i = 0; i < json_lines.size(); ++i) {
    const std::string& line = json_lines[i];
    // Looks at the raw line, because parsing turns escapes into UTF-8 and the difference would be
    // lost.
    for (const char c : line) {
      Require(static_cast<unsigned char>(c) < 0x80, "a JSON line that is not ASCII: " + line);
    }
    const json object = json::parse(line, nullptr, /*allow_exceptions=*/false);
    Require(object.is_object() && object.contains("kind") && object["kind"].is_string(),
            "a JSON line that is no trace object: " + line);
    const std::string expected = TextLine(object);
    Require(Matches(text_lines[i], expected),
            fmt::format("line {}: the text says\n  {}\nbut the JSON\n  {}\nsays\n  {}", i + 1,
                        text_lines[i], line, expected));
    // Comes after TextLine, which has already checked that a thread's id is an integer and its
    // name a string.
    threads.See(object);
  }
  threads.CheckAllEnded();
}

}  // namespace fuzzing
