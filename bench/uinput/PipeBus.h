// A USB bus whose mice are pipes: each mouse's interrupt transfers read its 4-byte reports from
// the read end of a pipe, the way a backend reads a kernel node, so a benchmark can feed the whole
// path from a descriptor to a descriptor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/usb/Backend.h"

namespace bench {

class PipeBus final : public platform::usb::Backend {
 public:
  explicit PipeBus(int mice);
  ~PipeBus() override;

  // Where the feeder writes mouse `index`'s reports.
  int ReportWriter(int index) const { return pipes_[index].write_end; }

  std::vector<std::unique_ptr<platform::usb::BackendDevice>> Watch(
      platform::usb::BusListener* listener) override;
  void Unwatch(platform::usb::BusListener*) override {}

  PipeBus(const PipeBus&) = delete;
  PipeBus& operator=(const PipeBus&) = delete;

 private:
  struct Pipe {
    int read_end = -1;
    int write_end = -1;
  };
  std::vector<Pipe> pipes_;
};

}  // namespace bench
