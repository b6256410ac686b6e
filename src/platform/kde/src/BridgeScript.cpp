#include "BridgeScript.h"

#include <algorithm>

namespace platform::kde {
namespace {

// @SERVICE@, @PATH@ and @INTERFACE@ are filled in; nothing else of the backend reaches the text.
constexpr std::string_view kScript = R"js(
(function () {
  var service = "@SERVICE@", path = "@PATH@", iface = "@INTERFACE@";
  var focusSerial = 0, lastFocus = {};

  function windows() {
    return workspace.windowList ? workspace.windowList() : workspace.clientList();
  }
  function active() {
    return workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
  }
  function activate(w) {
    if (workspace.activeWindow !== undefined) workspace.activeWindow = w;
    else workspace.activeClient = w;
  }
  function key(w) { return String(w.internalId); }
  function noteFocus(w) { if (w) lastFocus[key(w)] = ++focusSerial; }

  function describe(w) {
    // What the application draws: Plasma 6 tells it; 5.27's scripts see only the frame.
    var g = w.clientGeometry !== undefined ? w.clientGeometry : w.frameGeometry;
    return {
      id: key(w), pid: Number(w.pid), cls: String(w.resourceClass), name: String(w.resourceName),
      caption: String(w.caption), x: Math.round(g.x), y: Math.round(g.y),
      w: Math.round(g.width), h: Math.round(g.height), minimized: !!w.minimized,
      minimizable: !!w.minimizable, dock: !!(w.dock || w.desktopWindow),
      focus: lastFocus[key(w)] || 0
    };
  }

  function report() {
    var list = windows(), out = [];
    for (var i = 0; i < list.length; i++) out.push(describe(list[i]));
    var a = active();
    callDBus(service, path, iface, "Report", JSON.stringify({active: a ? key(a) : "", windows: out}));
  }

  function watch(w) {
    var signals = ["captionChanged", "minimizedChanged", "frameGeometryChanged",
                   "clientGeometryChanged", "desktopChanged", "desktopsChanged"];
    for (var i = 0; i < signals.length; i++) {
      if (w[signals[i]] && w[signals[i]].connect) w[signals[i]].connect(report);
    }
  }

  function carryOut(request) {
    var words = String(request).split(" ");
    var list = windows(), i;
    if (words[0] === "activate") {
      for (i = 0; i < list.length; i++) {
        if (key(list[i]) !== words[1]) continue;
        if (list[i].minimized) list[i].minimized = false;
        activate(list[i]);
      }
    } else if (words[0] === "minimize") {
      for (i = 0; i < list.length; i++) {
        if (Number(list[i].pid) === Number(words[1]) && list[i].minimizable) list[i].minimized = true;
      }
    }
    report();
  }

  function poll() {
    callDBus(service, path, iface, "NextRequest", function (request) {
      try { carryOut(request); } finally { poll(); }
    });
  }

  var added = workspace.windowAdded || workspace.clientAdded;
  var removed = workspace.windowRemoved || workspace.clientRemoved;
  var activated = workspace.windowActivated || workspace.clientActivated;
  added.connect(function (w) { watch(w); report(); });
  removed.connect(function (w) { delete lastFocus[key(w)]; report(); });
  activated.connect(function (w) { noteFocus(w); report(); });
  var more = ["clientMinimized", "clientUnminimized"];
  for (var j = 0; j < more.length; j++) if (workspace[more[j]]) workspace[more[j]].connect(report);

  var initial = windows();
  for (var k = 0; k < initial.length; k++) watch(initial[k]);
  noteFocus(active());
  report();
  poll();
})();
)js";

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

bool IsUniqueBusName(std::string_view name) {
  return name.size() > 1 && name.front() == ':' &&
         std::all_of(name.begin() + 1, name.end(),
                     [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

std::string BridgeScript(std::string_view service) {
  std::string text(kScript);
  ReplaceAll(text, "@SERVICE@", service);
  ReplaceAll(text, "@PATH@", kBridgePath);
  ReplaceAll(text, "@INTERFACE@", kBridgeInterface);
  return text;
}

}  // namespace platform::kde
