#include "platform/HeldInput.h"

#include <algorithm>
#include <functional>
#include <thread>

namespace platform {

InputSource CurrentInputSource() {
  return std::hash<std::thread::id>{}(std::this_thread::get_id());
}

void HeldCodes::Press(InputSource source, uint32 code) {
  const std::pair<InputSource, uint32> entry{source, code};
  if (std::find(held_.begin(), held_.end(), entry) == held_.end()) held_.push_back(entry);
}

void HeldCodes::Release(uint32 code) {
  std::erase_if(held_, [code](const auto& entry) { return entry.second == code; });
}

bool HeldCodes::Held(uint32 code) const {
  return std::any_of(held_.begin(), held_.end(),
                     [code](const auto& entry) { return entry.second == code; });
}

std::vector<uint32> HeldCodes::End(InputSource source) {
  std::vector<uint32> codes;
  for (const auto& [holder, code] : held_) {
    if (holder == source) codes.push_back(code);
  }
  std::erase_if(held_, [source](const auto& entry) { return entry.first == source; });
  std::erase_if(codes, [this](uint32 code) { return Held(code); });
  std::sort(codes.begin(), codes.end());
  return codes;
}

std::vector<uint32> HeldCodes::TakeAll() {
  std::vector<uint32> codes;
  for (const auto& entry : held_) codes.push_back(entry.second);
  held_.clear();
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

HeldButtons::Change HeldButtons::Update(int32 buttons, bool down, InputSource source) {
  const uint32 mask = static_cast<uint32>(buttons);
  const uint32 changed = mask ^ mask_;
  uint32 pressed = changed & mask;
  const uint32 released = changed & mask_ & ~let_go_;
  if (down && changed == 0) pressed = let_go_;
  let_go_ &= mask & ~pressed;
  for (size_t bit = 0; bit < holders_.size(); ++bit) {
    if ((pressed & (1u << bit)) != 0) holders_[bit] = source;
  }
  mask_ = mask;
  return {static_cast<int32>(pressed), static_cast<int32>(released)};
}

int32 HeldButtons::End(InputSource source) {
  uint32 ended = 0;
  const auto down = static_cast<uint32>(Down());
  for (size_t bit = 0; bit < holders_.size(); ++bit) {
    if ((down & (1u << bit)) != 0 && holders_[bit] == source) ended |= 1u << bit;
  }
  let_go_ |= ended;
  return static_cast<int32>(ended);
}

}  // namespace platform
