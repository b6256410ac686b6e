// Built without umockdev, the real input_server has no mocked mice to run over.
#include <stdexcept>

#include "host_path/Paths.h"

namespace bench {

std::unique_ptr<Path> MakeProcessPath(const MouseNodes&, int, int) {
  throw std::runtime_error(
      "the process path is not built: it needs umockdev (libumockdev-dev, see "
      "scripts/install-deps.sh); run with --paths in-process,bare");
}

}  // namespace bench
