/*
 * Stands in for the mice's device nodes and the path's outputs with one-page pipes. Offer puts
 * whole frames into a mouse's pipe or refuses them, OpenReader hands out its read end, and Discard
 * empties what is left.
 */
#include "host_path/MouseNodes.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace bench {
namespace {

constexpr int kPage = 4096;

void MakePipe(int flags, int& read_end, int& write_end) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | flags) != 0) throw std::runtime_error("cannot make a pipe");
  read_end = ends[0];
  write_end = ends[1];
  // The call returns the size actually set, or -1 on failure; both are caught by the one
  // comparison.
  if (fcntl(write_end, F_SETPIPE_SZ, kPage) < kPage) {
    throw std::runtime_error("cannot shrink a pipe to one page");
  }
}

}  // namespace

MouseNodes::MouseNodes(int mice) : nodes_(static_cast<size_t>(mice)) {
  for (Node& node : nodes_) MakePipe(O_NONBLOCK, node.read_end, node.write_end);
}

MouseNodes::~MouseNodes() {
  for (const Node& node : nodes_) {
    close(node.read_end);
    close(node.write_end);
  }
}

bool MouseNodes::Offer(int mouse, const std::array<input_event, 3>& frame) const {
  const Node& node = nodes_[static_cast<size_t>(mouse)];
  int queued = 0;
  if (ioctl(node.write_end, FIONREAD, &queued) != 0) throw std::runtime_error("FIONREAD failed");
  // The limit is checked before writing, so a frame goes in whole or not at all. Three 24-byte
  // events make 72 bytes, few enough for a pipe to take in one piece.
  if (static_cast<size_t>(queued) + sizeof frame > kNodeEvents * sizeof(input_event)) return false;
  const ssize_t written = write(node.write_end, frame.data(), sizeof frame);
  if (written == static_cast<ssize_t>(sizeof frame)) return true;
  if (written < 0 && errno == EAGAIN) return false;
  throw std::runtime_error("a frame could not be written to its node");
}

// The duplicate shares the pipe and its non-blocking mode; the caller closes it.
int MouseNodes::OpenReader(int mouse) const {
  const int fd = fcntl(nodes_[static_cast<size_t>(mouse)].read_end, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("cannot open a node's read end again");
  return fd;
}

void MouseNodes::Discard() const {
  char bytes[kPage];
  for (const Node& node : nodes_) {
    // Ends on EAGAIN once the pipe is empty; a blocking read end would hang here.
    while (read(node.read_end, bytes, sizeof bytes) > 0) {
    }
  }
}

OutputPipe::OutputPipe(bool non_blocking_writes) {
  MakePipe(0, read_end, write_end);
  // Set afterwards on the write end alone, because a pipe2 flag would make reads non-blocking too.
  if (non_blocking_writes) fcntl(write_end, F_SETFL, fcntl(write_end, F_GETFL) | O_NONBLOCK);
}

OutputPipe::~OutputPipe() {
  close(read_end);
  close(write_end);
}

}  // namespace bench
