// The simulated bus and desktop as the host offers them: what scripts run on, and what `auto`
// falls back to. They need nothing opened; the first rows of their tables.
#include "backend_table.h"

void AddBackendRows_simulated(BackendTables& tables) {
  BusRow bus;
  bus.name = "sim";
  bus.help = "the simulated bus scripts drive";
  tables.buses.push_back(std::move(bus));

  DesktopRow desktop;
  desktop.name = "sim";
  desktop.help = "the simulated one";
  tables.desktops.push_back(std::move(desktop));
}
