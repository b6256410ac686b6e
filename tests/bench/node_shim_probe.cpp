// Run under the benchmark's node shim by node_shim_test.cpp: opens the named node, the virtual
// pointer's node and a path the shim does not know, as the host would, and says on standard
// output what each call gave.
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

int OpenDescriptors() {
  int count = 0;
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return -1;
  while (readdir(directory) != nullptr) ++count;
  closedir(directory);
  return count;
}

std::string ReadSome(int fd) {
  char bytes[64];
  const ssize_t length = read(fd, bytes, sizeof bytes);
  return length < 0 ? "(read failed)" : std::string(bytes, static_cast<size_t>(length));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s NODE SINK OTHER\n", argv[0]);
    return 2;
  }
  const int before = OpenDescriptors();
  const int node = open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (node < 0) return 1;
  std::printf("node reads: %s\n", ReadSome(node).c_str());
  int queued = -1;
  ioctl(node, FIONREAD, &queued);
  std::printf("node's ioctl answers: %d\n", queued);
  close(node);
  std::printf("left open after close: %d\n", OpenDescriptors() - before);

  const int sink = openat(AT_FDCWD, argv[2], O_RDWR | O_CLOEXEC);
  if (sink < 0) return 1;
  [[maybe_unused]] const ssize_t written = write(sink, "frame,", 6);
  char more[] = "more";
  const iovec part{more, 4};
  [[maybe_unused]] const ssize_t gathered = writev(sink, &part, 1);
  close(sink);

  const int other = open(argv[3], O_RDONLY | O_CLOEXEC);
  if (other < 0) return 1;
  std::printf("other reads: %s\n", ReadSome(other).c_str());
  close(other);
  return 0;
}
