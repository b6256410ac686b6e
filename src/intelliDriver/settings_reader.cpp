/*
 * Joins the settings file to the button records. The grammar pulls bytes through a callback on the
 * open file and pushes each code, then any argument text, into the records through a small
 * adapter.
 */
#include "intelliDriver/settings_reader.h"

#include <mutex>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "intelliDriver/button_action.h"

namespace {

// The add-on's five records as the grammar's target.
class ButtonRecords final : public SettingsTarget {
 public:
  explicit ButtonRecords(const std::array<button_action*, kButtonCount>& actions)
      : actions_(actions) {}
  void SetCode(int button, int32 code) override { actions_[button]->SetType(code); }
  char* Argument(int button) override { return actions_[button]->Argument(); }

 private:
  // A reference, not a copy: the array must outlive this object.
  const std::array<button_action*, kButtonCount>& actions_;
};

}  // namespace

void AssignButtonsFromSettings(const SettingsSource& source,
                               const std::array<button_action*, kButtonCount>& actions) {
  ButtonRecords records(actions);
  ReadButtonSettings(source, records);
}

void IntelliMouseUSBInputDevice::read_settings_file() {
  // Held for the whole read, so Perform cannot copy a half-replaced code and text.
  std::lock_guard lock(settings_lock);
  BFile file;
  // A failed open keeps the current assignments, but an empty file sets all five codes to 0.
  if (file.SetTo(kSettingsPath, B_READ_ONLY) != B_OK) return;
  std::array<button_action*, kButtonCount> records;
  for (int index = 0; index < kButtonCount; ++index) records[index] = actions[index].get();
  AssignButtonsFromSettings([&](void* buffer, size_t size) { return file.Read(buffer, size); },
                            records);
  file.Unset();
}
