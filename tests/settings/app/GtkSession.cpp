/*
 * Builds the surroundings GTK needs before the first test and takes them down after the last. The
 * X server comes first because its display number goes into the environment, then the bus for its
 * address, then the environment itself, and GTK last, since it reads those variables as it starts.
 * A step that fails ends the set-up, and googletest then skips the tests.
 */
#include "GtkSession.h"

#include <gtk/gtk.h>
#include <gtkmm.h>
#include <gtkmm/init.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

namespace settings_testing {
namespace {

constexpr std::chrono::seconds kStartLimit{10};
constexpr std::chrono::seconds kStopLimit{5};

// Kept outside the class so that the static accessors can serve tests that have no pointer to the
// session. Both are empty until SetUp has run.
std::string address;
std::filesystem::path folder;

}  // namespace

void GtkSession::SetUp() {
  scratch_ = std::make_unique<host_testing::TempDir>();
  folder = scratch_->path();
  // Xvfb writes the display's number on the descriptor -displayfd names, once it listens.
  server_ = std::make_unique<host_testing::ChildProcess>(
      std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset",
                               "-screen", "0", "1280x1024x24"});
  std::string display;
  const bool started = server_->ReadUntil(
      [&](const std::string& out, const std::string&) {
        // Waits for the newline, as a number read in parts could be cut short: "99\n" gives ":99".
        const size_t end = out.find('\n');
        if (end != std::string::npos) display = ":" + out.substr(0, end);
        return end != std::string::npos;
      },
      kStartLimit);
  ASSERT_TRUE(started) << "Xvfb did not start (scripts/install-deps.sh installs xvfb)";
  bus_ = std::make_unique<media_testing::PrivateBus>();
  address = bus_->Address();
  ASSERT_FALSE(address.empty());

  // The runtime directory must belong to the user alone, hence mode 0700 whatever the umask is.
  const std::filesystem::path runtime = folder / "runtime";
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"DISPLAY", display},
           {"GDK_BACKEND", "x11"},
           {"DBUS_SESSION_BUS_ADDRESS", address},
           {"XDG_RUNTIME_DIR", runtime.string()},
           {"XDG_CONFIG_HOME", (folder / "config").string()},
           {"XDG_DATA_HOME", (folder / "data").string()},
           {"XDG_CACHE_HOME", (folder / "cache").string()},
           {"GSETTINGS_BACKEND", "memory"},
           // Software rendering the same on every machine, with no GL driver loaded at all,
           // and no accessibility bus: GTK keeps what screen readers get for the tests to look
           // at.
           {"GSK_RENDERER", "cairo"},
           {"GDK_DEBUG", "gl-disable"},
           {"GTK_A11Y", "test"},
           {"NO_AT_BRIDGE", "1"},
           {"GTK_THEME", "Adwaita"},
           {"GDK_SCALE", "1"},
       }) {
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  // Unlike gtk_init, this returns false when the display cannot be opened and does not end the
  // process.
  ASSERT_TRUE(gtk_init_check()) << "GTK cannot open " << display;
  // There is no Gtk::Application here to set up gtkmm's wrappers, so it is done by hand before any
  // widget is made.
  Gtk::init_gtkmm_internals();
}

// Runs even when SetUp stopped half way, so a member may still be null. The folder goes last,
// after the processes that were started with it.
void GtkSession::TearDown() {
  bus_.reset();
  if (server_) {
    server_->Signal(SIGTERM);
    server_->Finish(kStopLimit);
  }
  scratch_.reset();
}

const std::string& GtkSession::bus_address() {
  return address;
}
const std::filesystem::path& GtkSession::scratch() {
  return folder;
}

}  // namespace settings_testing
