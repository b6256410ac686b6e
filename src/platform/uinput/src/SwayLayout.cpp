#include "platform/uinput/SwayLayout.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

#include "platform/desktop/I3Ipc.h"
#include "platform/desktop/I3Json.h"
#include "platform/uinput/LayoutDescriptions.h"
#include "platform/uinput/VirtualPointer.h"

namespace platform::uinput {

namespace {

using nlohmann::json;

using desktop::i3json::Member;
using desktop::i3json::Text;

// The virtual pointer's keyboard, else the first keyboard.
const json* ChosenKeyboard(const json& inputs) {
  const json* first = nullptr;
  for (const json& input : inputs) {
    if (Text(Member(input, "type")) != "keyboard") continue;
    if (Text(Member(input, "name")) == kVirtualPointerName) return &input;
    if (first == nullptr) first = &input;
  }
  return first;
}

// The description of the keyboard's layout in use: its index into its list, which is exact where
// two layouts share a description, else the name sway gives alone.
std::string ActiveLayoutName(const json& keyboard) {
  const json& names = Member(keyboard, "xkb_layout_names");
  const json& index = Member(keyboard, "xkb_active_layout_index");
  if (names.is_array() && index.is_number_unsigned() && index.get<size_t>() < names.size()) {
    return Text(names[index.get<size_t>()]);
  }
  return Text(Member(keyboard, "xkb_active_layout_name"));
}

class Sway final : public LayoutSource {
 public:
  explicit Sway(std::string socket_path) : socket_path_(std::move(socket_path)) {}

  std::optional<LayoutChoice> Current(std::string& why) override {
    const std::optional<std::string> reply =
        desktop::I3IpcRequest(socket_path_, desktop::kI3IpcGetInputs, "", why);
    if (!reply) return std::nullopt;
    const json inputs = json::parse(*reply, nullptr, false);
    if (!inputs.is_array()) {
      why = "sway's list of inputs on " + socket_path_ + " is not a JSON array";
      return std::nullopt;
    }
    const json* keyboard = ChosenKeyboard(inputs);
    const std::string description = keyboard != nullptr ? ActiveLayoutName(*keyboard) : "";
    if (description.empty()) {
      why = "sway on " + socket_path_ + " has no keyboard with a layout";
      return std::nullopt;
    }
    if (!descriptions_) {
      std::string error;
      descriptions_ = LayoutDescriptions::Load(error);
      if (!descriptions_) {
        why = error;
        return std::nullopt;
      }
    }
    const std::optional<LayoutNames> names = descriptions_->Find(description);
    if (!names) {
      why = "sway's layout \"" + ShownText(description) + "\" is not one xkb-data describes";
      return std::nullopt;
    }
    std::optional<LayoutNames> checked = CheckedNames(*names, why);
    if (!checked) return std::nullopt;
    return LayoutChoice{*std::move(checked),
                        {},
                        0,
                        "sway's keyboard " + ShownText(Text(Member(*keyboard, "identifier"))) +
                            " (" + ShownText(description) + ")"};
  }

 private:
  const std::string socket_path_;
  std::unique_ptr<LayoutDescriptions> descriptions_;  // read at the first answer: it takes a while
};

}  // namespace

std::unique_ptr<LayoutSource> SwayLayout(std::string socket_path) {
  return std::make_unique<Sway>(std::move(socket_path));
}

}  // namespace platform::uinput
