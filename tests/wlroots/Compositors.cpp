/*
 * Walks sway's layout tree depth first, passing down the name of the nearest enclosing workspace,
 * until it meets the focused window.
 */
#include "Compositors.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ChildProcesses.h"
#include "support/HeadlessSway.h"

namespace wlroots_testing {
namespace {

bool FindFocused(const nlohmann::json& node, const std::string& workspace,
                 std::optional<std::string>& found) {
  const std::string here =
      node.value("type", "") == "workspace" ? node.value("name", "") : workspace;
  // An empty workspace can hold the focus itself; only a window's node has a pid, so such a tree
  // gives none.
  if (node.contains("pid") && node.value("focused", false)) {
    found = here;
    return true;
  }
  // Floating windows hang in a list of their own, so both are searched.
  for (const char* children : {"nodes", "floating_nodes"}) {
    const auto list = node.find(children);
    if (list == node.end()) continue;
    for (const auto& child : *list) {
      if (FindFocused(child, here, found)) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> FocusedWorkspace(const std::string& tree) {
  // With exceptions off, text that is not JSON comes back discarded and gives none.
  const nlohmann::json root = nlohmann::json::parse(tree, nullptr, false);
  if (root.is_discarded()) return std::nullopt;
  std::optional<std::string> found;
  FindFocused(root, "", found);
  return found;
}

}  // namespace wlroots_testing
