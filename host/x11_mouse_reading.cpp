/*
 * Turns the X server's mouse state into a reading of the add-on's preferences, on request through
 * the follower and, if a callback was given, on each change that XMouseSettings reports. Both ways
 * go through ReadingOf, so they convert and explain values alike.
 */
#include "x11_mouse_reading.h"

#include <fmt/format.h>

#ifdef SCROLLWICK_HAVE_X11
#include "desktop_mapping.h"
#include "platform/x11/XMouseSettings.h"
#endif

namespace {

#ifdef SCROLLWICK_HAVE_X11

// Uses nothing but its argument. The acceleration is filled in every time, as a value together
// with the text saying where it came from; click speed depends on what the state holds.
preferences::DesktopReading ReadingOf(const platform::x11::XMouseState& state) {
  preferences::DesktopReading reading;
  reading.For(platform::Preference::kMouseAcceleration) = preferences::DesktopValue{
      preferences::AccelerationForPointerControl(state.acceleration_numerator,
                                                 state.acceleration_denominator),
      fmt::format("the X server's pointer acceleration {}/{}", state.acceleration_numerator,
                  state.acceleration_denominator)};
  // Tests whether there is a time, not whether it is nonzero. Without one, click speed gets no
  // value and a note says why, so a reader can tell "not followed" from a real setting.
  if (state.double_click_ms) {
    reading.For(platform::Preference::kClickSpeed) = preferences::DesktopValue{
        preferences::ClickSpeedForMilliseconds(*state.double_click_ms),
        fmt::format("XSETTINGS Net/DoubleClickTime {}", *state.double_click_ms)};
  } else {
    reading.notes.push_back(
        state.manager
            ? fmt::format("the settings manager on {} has no Net/DoubleClickTime: click_speed "
                          "is not followed",
                          state.display)
            : fmt::format("no XSETTINGS manager runs on {}: click_speed is not followed until "
                          "one starts",
                          state.display));
  }
  return reading;
}

// A thin owner of the X settings object: it keeps no reading of its own, so each Read asks that
// object again.
class X11Follower final : public DesktopFollower {
 public:
  explicit X11Follower(std::unique_ptr<platform::x11::XMouseSettings> settings)
      : settings_(std::move(settings)) {}
  preferences::DesktopReading Read() override { return ReadingOf(settings_->Read()); }
  std::string How() const override {
    return "the XSETTINGS manager's changes, watched; the pointer acceleration, which X "
           "announces to nobody, at the start and on SIGHUP";
  }

 private:
  std::unique_ptr<platform::x11::XMouseSettings> settings_;
};

#endif

}  // namespace

std::unique_ptr<DesktopFollower> FollowX11(DesktopFollower::Changed changed, std::string& error) {
#ifdef SCROLLWICK_HAVE_X11
  platform::x11::XMouseSettings::Changed on_change;
  // Without a callback, on_change stays empty. A lambda wrapped around an empty `changed` would
  // count as set and fail when called.
  if (changed) {
    on_change = [changed = std::move(changed)](const platform::x11::XMouseState& state) {
      changed(ReadingOf(state));
    };
  }
  // The callback holds `changed` itself and nothing of the follower, which does not exist until
  // Open has succeeded.
  std::unique_ptr<platform::x11::XMouseSettings> settings =
      platform::x11::XMouseSettings::Open("", std::move(on_change), error);
  if (!settings) return nullptr;
  return std::make_unique<X11Follower>(std::move(settings));
#else
  (void)changed;
  error = "this input_server was built without X11 (it needs libx11, libxtst and libxres)";
  return nullptr;
#endif
}
