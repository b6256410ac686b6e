// Resident memory of a host-like process with 1 and with 64 mice, and what each mouse adds.
//
// The process is what the input server would be around the add-on: it loads the add-on file
// `scrollwick` with dlopen and makes the device through instantiate_input_device, as a host does,
// starts it, and plugs mice on the simulated bus. Each mouse is made to handle one report of every
// kind (motion, wheel, press, release), so its reader is measured as it is in use, not fresh.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputPreferences.h"
#include "platform/InputServerDevice.h"
#include "platform/control/Preferences.h"
#include "support/BenchPlatform.h"
#include "support/CommandLine.h"
#include "support/ProcessStats.h"

namespace {

// Both figures are in KiB and describe the process at one moment, so two snapshots can be
// subtracted directly.
struct Memory {
  int64 resident_kib;
  int64 virtual_kib;
};

Memory Now() {
  return {bench::ResidentKiB(), bench::VirtualKiB()};
}

std::string BesideThisProgram(const std::string& name) {
  // The error_code overload keeps a failed link read from throwing; the name is then looked up in
  // the current directory. The result only serves as a default that --addon can replace.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (error ? std::filesystem::path(".") : self.parent_path()) / name;
}

class LoadedAddon {
 public:
  // RTLD_NOW resolves the add-on's functions at load time, so a missing one fails here and not in
  // the middle of a measurement.
  explicit LoadedAddon(const std::string& path)
      : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) throw std::runtime_error(std::string("cannot load: ") + dlerror());
    void* symbol = dlsym(handle_, kInstantiateInputDeviceSymbol);
    if (symbol == nullptr) {
      // A constructor that throws gets no destructor call, so the handle has to be closed here.
      dlclose(handle_);
      throw std::runtime_error(path + " has no " + kInstantiateInputDeviceSymbol);
    }
    instantiate_ = reinterpret_cast<instantiate_input_device_func>(symbol);
  }
  // Closing can unmap the add-on's code, so devices made by Instantiate must be destroyed before
  // this object.
  ~LoadedAddon() { dlclose(handle_); }
  LoadedAddon(const LoadedAddon&) = delete;
  LoadedAddon& operator=(const LoadedAddon&) = delete;

  std::unique_ptr<BInputServerDevice> Instantiate() const {
    return std::unique_ptr<BInputServerDevice>(instantiate_());
  }

 private:
  void* handle_;
  instantiate_input_device_func instantiate_ = nullptr;
};

// Each report is queued only after the bus accepted the one before it, and any refusal ends the
// run, so a snapshot never covers a partly exercised mouse.
void PlugAndExercise(platform::usb::SimulatedBus& bus, const std::string& name) {
  if (!bus.Plug(platform::usb::WheelMouse(name))) throw std::runtime_error("cannot plug " + name);
  const std::vector<std::vector<uint8>> reports = {
      {0, 3, 0xfe, 0},  // motion
      {0, 0, 0, 1},     // wheel
      {1, 0, 0, 0},     // press of button 0
      {0, 0, 0, 0},     // its release
  };
  for (const auto& report : reports) {
    if (!bus.QueueReport(name, report)) throw std::runtime_error(name + " did not read a report");
  }
}

double Mebibytes(int64 kib) {
  return static_cast<double>(kib) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Measures the resident memory of a host-like process with 1 and with many mice.");
  std::string addon_path = BesideThisProgram("scrollwick");
  int mice = 64;
  app.add_option("--addon", addon_path, "the add-on file")->check(CLI::ExistingFile);
  // At least 2, because the growth is divided by mice - 1.
  app.add_option("--mice", mice, "mice for the larger figure")->check(CLI::Range(2, 1000));
  if (const auto exit_code = bench::ParseCommandLine(app, argc, argv)) return *exit_code;

  try {
    // Taken before the simulated platform exists, so the step from here to `started` includes the
    // harness's own platform as well as the add-on.
    const Memory bare = Now();
    bench::BenchPlatform platform(platform::kDefaultMouseSpeed);
    platform.WriteSettings("0\n1\n2\n43\n43\n");
    // Declared before `device` so that, if something below throws, the device is destroyed while
    // the add-on is still loaded.
    LoadedAddon addon(addon_path);
    std::unique_ptr<BInputServerDevice> device = addon.Instantiate();
    device->Start(nullptr, nullptr);
    const Memory started = Now();

    PlugAndExercise(platform.Bus(), "mouse-0");
    // The first mouse gets its own snapshot so that one-time costs it triggers stay out of the
    // per-mouse figure.
    const Memory one = Now();
    // Starts at 1 because mouse-0 is still plugged: with 64 mice this adds 63, and `many` covers
    // all 64.
    for (int index = 1; index < mice; ++index) {
      PlugAndExercise(platform.Bus(), "mouse-" + std::to_string(index));
    }
    const Memory many = Now();
    // Read while the mice are plugged, since Stop comes next, and after the last snapshot, so
    // listing the threads adds nothing to the figures. The first reader found stands for the rest.
    const std::string policy = [] {
      const auto readers = bench::TasksNamed(bench::kReaderThreadName);
      return readers.empty()
                 ? std::string("none")
                 : bench::DescribePolicy(readers.front().policy, readers.front().priority);
    }();

    device->Stop(nullptr, nullptr);
    device.reset();

    // With 64 mice, a growth of 6300 KiB gives 6300 / 63 = 100 KiB for each mouse after the first.
    const double per_mouse = static_cast<double>(many.resident_kib - one.resident_kib) / (mice - 1);
    const double virtual_per_mouse =
        static_cast<double>(many.virtual_kib - one.virtual_kib) / (mice - 1);
    std::printf("### Memory\n\n");
    std::printf(
        "VmRSS and VmSize from /proc/self/status of a harness that loads `%s` with dlopen "
        "and instantiate_input_device as a host does, starts the device and plugs mice "
        "(readers: %s); every mouse has handled a motion, a wheel, a press and a release "
        "report.\n\n",
        std::filesystem::path(addon_path).filename().c_str(), policy.c_str());
    std::printf("| process | resident MiB | virtual MiB |\n|---|---:|---:|\n");
    std::printf("| baseline: the harness before loading the add-on | %.2f | %.1f |\n",
                Mebibytes(bare.resident_kib), Mebibytes(bare.virtual_kib));
    std::printf("| add-on loaded, device started, no mouse | %.2f | %.1f |\n",
                Mebibytes(started.resident_kib), Mebibytes(started.virtual_kib));
    std::printf("| 1 mouse | %.2f | %.1f |\n", Mebibytes(one.resident_kib),
                Mebibytes(one.virtual_kib));
    std::printf("| %d mice | %.2f | %.1f |\n", mice, Mebibytes(many.resident_kib),
                Mebibytes(many.virtual_kib));
    std::printf("| each mouse beyond the first, KiB | %.1f | %.0f |\n\n", per_mouse,
                virtual_per_mouse);
  } catch (const std::exception& error) {
    // The measuring steps finish before the first table line is printed, so a failure in them
    // leaves standard output without a partial table.
    std::fprintf(stderr, "resident_memory: %s\n", error.what());
    return 1;
  }
  return 0;
}
