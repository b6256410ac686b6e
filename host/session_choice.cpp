#include "session_choice.h"

#include <cstdlib>

#include "uinput_session.h"

namespace {

bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// A candidate that needs an X server, passed over at once without one.
template <typename Backend>
std::function<std::unique_ptr<Backend>(std::string&)> OnDisplay(
    std::function<std::unique_ptr<Backend>(std::string&)> open) {
  return [open = std::move(open)](std::string& why) -> std::unique_ptr<Backend> {
    if (!HasDisplay()) {
      why = "$DISPLAY is not set";
      return nullptr;
    }
    return open(why);
  };
}

}  // namespace

const char* DesktopName(DesktopKind kind) {
  switch (kind) {
    case DesktopKind::kX11:
      return "x11";
    case DesktopKind::kAuto:
      return "auto";
    case DesktopKind::kSimulated:
      break;
  }
  return "sim";
}

const char* DeliveryName(DeliveryKind kind) {
  switch (kind) {
    case DeliveryKind::kX11:
      return "x11";
    case DeliveryKind::kUinput:
      return "uinput";
    case DeliveryKind::kAuto:
      return "auto";
    case DeliveryKind::kTrace:
      break;
  }
  return "trace";
}

std::vector<DesktopCandidate> AutoDesktops(const XSessionSettings& x11) {
  return {{DesktopKind::kX11, OnDisplay<platform::desktop::DesktopBackend>(
                                  [x11](std::string& why) { return OpenX11Desktop(x11, why); })}};
}

std::vector<SinkCandidate> AutoSinks(const XSessionSettings& x11, const std::string& uinput_node,
                                     const std::function<bool()>& focus_is_terminal) {
  return {{DeliveryKind::kUinput,
           [uinput_node, focus_is_terminal](std::string& why) {
             return OpenUinputSink(uinput_node, focus_is_terminal, why);
           }},
          {DeliveryKind::kX11, OnDisplay<platform::EventSink>(
                                   [x11](std::string& why) { return OpenX11Sink(x11, why); })}};
}

bool ChooseDesktop(DesktopKind requested, const XSessionSettings& x11, DesktopChoice& chosen,
                   std::string& error) {
  switch (requested) {
    case DesktopKind::kSimulated:
      chosen = {DesktopKind::kSimulated, nullptr, {}};
      return true;
    case DesktopKind::kX11:
      chosen = {DesktopKind::kX11, OpenX11Desktop(x11, error), {}};
      return chosen.backend != nullptr;
    case DesktopKind::kAuto:
      break;
  }
  chosen = ChooseFirst(AutoDesktops(x11), DesktopKind::kSimulated, DesktopName);
  return true;
}

bool ChooseSink(DeliveryKind requested, const XSessionSettings& x11, const std::string& uinput_node,
                const std::function<bool()>& focus_is_terminal, SinkChoice& chosen,
                std::string& error) {
  switch (requested) {
    case DeliveryKind::kTrace:
      chosen = {DeliveryKind::kTrace, nullptr, {}};
      return true;
    case DeliveryKind::kX11:
      chosen = {DeliveryKind::kX11, OpenX11Sink(x11, error), {}};
      return chosen.backend != nullptr;
    case DeliveryKind::kUinput:
      chosen = {DeliveryKind::kUinput, OpenUinputSink(uinput_node, focus_is_terminal, error), {}};
      return chosen.backend != nullptr;
    case DeliveryKind::kAuto:
      break;
  }
  chosen = ChooseFirst(AutoSinks(x11, uinput_node, focus_is_terminal), DeliveryKind::kTrace,
                       DeliveryName);
  return true;
}
