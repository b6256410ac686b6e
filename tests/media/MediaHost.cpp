/*
 * Turns a ButtonRun into a scenario script and the host's arguments, and runs the host on them
 * with the test's bus address.
 */
#include "MediaHost.h"

#include "host_test_support.h"
#include "script/lexer.h"

namespace media_testing {

host_testing::ChildResult RunButton(const std::string& bus_address, const ButtonRun& run) {
  std::string script =
      "file /boot/home/config/settings/intelliMouse " + script::Quote(run.settings) + "\n";
  // Files come before `load`, so the add-on finds its settings in place when it starts.
  for (const auto& [path, content] : run.files) {
    script += "file " + script::Quote(path) + " " + script::Quote(content) + "\n";
  }
  script += "load\nstart\nplug m1\n";
  // A press is two reports, button down and then up; zero presses add none.
  for (int press = 0; press < run.presses; ++press)
    script += "report m1 01 00 00 00\nreport m1 00 00 00 00\n";

  std::vector<std::string> arguments = {host_testing::kHostPath};
  if (run.boot) arguments.insert(arguments.end(), {"--boot", *run.boot});
  arguments.push_back("-");
  // The tools' own player variables are cleared, so only what a test sets chooses.
  std::vector<std::string> environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus_address,
                                          "CLR_PLAYER=", "SPCTRL_PLAYER="};
  // Added last, so a test's CLR_PLAYER=alpha follows the blank entry it replaces.
  environment.insert(environment.end(), run.environment.begin(), run.environment.end());
  return host_testing::RunChild(arguments, script, environment);
}

std::string SystemTraceLine(const std::string& command_line) {
  return "system    " + script::Quote(command_line);
}

}  // namespace media_testing
