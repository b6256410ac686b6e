// The mocked kernel devices a real input_server needs to run over the benchmark's nodes: N wheel
// mice (sysfs, udev's records, the evdev ioctls) and /dev/uinput, in one umockdev testbed that this
// process serves while the host runs. The host reaches it with UMOCKDEV_DIR set to the testbed's
// root, which this program writes first ("root DIR"); mouse i is /dev/input/event<i>.
//
// On standard input: "grabbed" waits, bounded, until every mouse is grabbed and answers "grabbed"
// or what is not; the end of standard input removes the testbed and ends the program. A process of
// its own, so that umockdev's preload library wraps none of the benchmark's own reads and writes.
#include <umockdev.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "evdev/mock/MockInputBus.h"
#include "uinput/mock/MockUinput.h"

int main(int argc, char** argv) {
  int mice = 0;
  try {
    mice = argc == 2 ? std::stoi(argv[1]) : 0;
  } catch (const std::exception&) {
  }
  if (mice <= 0 || mice > 127) {
    std::fprintf(stderr, "usage: %s MICE (1 to 127)\n", argv[0]);
    return 2;
  }
  try {
    // Destroyed after the bus has let go of the testbed they share.
    std::unique_ptr<uinput_mock::MockUinput> uinput;
    evdev_mock::MockInputBus bus;
    uinput = std::make_unique<uinput_mock::MockUinput>(bus.Testbed());
    std::vector<evdev_mock::MockInputDevice*> devices;
    for (int mouse = 0; mouse < mice; ++mouse) {
      devices.push_back(&bus.Plug(evdev_mock::WheelMouse(mouse)));
    }
    std::cout << "root " << umockdev_testbed_get_root_dir(bus.Testbed()) << std::endl;
    std::string command;
    while (std::getline(std::cin, command)) {
      if (command != "grabbed") {
        std::cout << "unknown command: " << command << std::endl;
        continue;
      }
      std::string missing;
      for (const evdev_mock::MockInputDevice* device : devices) {
        if (!device->WaitUntilGrabbed(true)) missing += " " + NodePath(device->Description());
      }
      std::cout << (missing.empty() ? "grabbed" : "not grabbed:" + missing) << std::endl;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mock mice: %s\n", error.what());
    return 1;
  }
  return 0;
}
