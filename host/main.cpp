// input_server: the host that loads the scrollwick add-on and runs scenario scripts on a simulated
// USB bus, or drives the machine's own mice. See docs/reference.md, "Host and scenario scripts",
// and docs/user-guide.md, "Real mice".
#include <iostream>

#include "host_main.h"
#include "options.h"
#include "service_ready.h"
#include "startup_signals.h"

int main(int argc, char** argv) {
  // First of all: from here on a hang-up cannot end the host, nor a child speak for it.
  IgnoreHangUpsUntilWatched();
  service_ready::TakeNotifySocket();
  const CommandLine command_line = ParseCommandLine(argc, argv, std::cout, std::cerr);
  if (!command_line.options) return command_line.exit_code;
  return RunHost(*command_line.options);
}
