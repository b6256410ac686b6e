// Preloaded into the real input_server ahead of umockdev's preload library, so that it reads the
// benchmark's bounded node pipes and writes its virtual pointer's frames to the benchmark's sink
// pipe, while every ioctl still reaches umockdev's mock.
//
// SCROLLWICK_SHIM_NODES="PATH=FD,PATH=FD,..." names each mouse's node and the inherited read end
// of its pipe; SCROLLWICK_SHIM_SINK="PATH=FD" the virtual pointer's node and the inherited write
// end of the sink. An open of a named node opens it through the next layer (umockdev) and hands
// back a duplicate of the pipe instead; ioctls on that duplicate go to umockdev's descriptor, and
// a close closes both. Writes to the virtual pointer's descriptor go to the sink; its ioctls are
// umockdev's. Everything else passes through.
//
// The reads of the nodes and the writes to the sink and to standard output (the trace) go to the
// C library itself, past umockdev's wrappers, which look every descriptor up under a lock of
// their own: on a real machine nothing stands between the host and those calls, and with many
// readers that lock would be contended on every report.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

enum { kMaxNamed = 128, kMaxDescriptors = 4096, kNone = -1 };

struct Named {
  char path[64];
  int fd;  // the inherited pipe end
};

struct Named nodes[kMaxNamed];
int node_count;
struct Named sink = {"", kNone};

// Indexed by the descriptor handed out: umockdev's descriptor behind it, plus one (0: none).
int behind[kMaxDescriptors];
// Indexed by descriptor: non-zero for umockdev's descriptor of the virtual pointer.
char is_sink[kMaxDescriptors];

using OpenCall = int (*)(const char*, int, ...);
using OpenAtCall = int (*)(int, const char*, int, ...);
OpenCall next_open, next_open64;
OpenAtCall next_openat, next_openat64;
int (*next_ioctl)(int, unsigned long, ...);
int (*next_close)(int);
ssize_t (*next_write)(int, const void*, size_t);
ssize_t (*next_writev)(int, const struct iovec*, int);
ssize_t (*next_read)(int, void*, size_t);
// The C library's own, past every preloaded wrapper.
ssize_t (*libc_read)(int, void*, size_t);
ssize_t (*libc_write)(int, const void*, size_t);
ssize_t (*libc_writev)(int, const struct iovec*, int);
// Indexed by descriptor: non-zero for the inherited standard descriptors, which umockdev never
// handles.
char is_standard[kMaxDescriptors];

template <typename Call>
void Find(Call& call, void* library, const char* name) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  if (call == nullptr) {
    std::fprintf(stderr, "node shim: no %s to pass calls on to\n", name);
    std::abort();
  }
}

template <typename Call>
void Next(Call& call, const char* name) {
  Find(call, RTLD_NEXT, name);
}

void Refuse(const char* what, const char* text) {
  fprintf(stderr, "node shim: %s \"%s\" (expected PATH=FD with an inherited descriptor)\n", what,
          text);
  abort();
}

// "PATH=FD": the path copied, the descriptor checked to be open.
void ParseNamed(const char* text, size_t length, struct Named* named) {
  char item[96];
  if (length >= sizeof item) Refuse("entry too long", text);
  memcpy(item, text, length);
  item[length] = '\0';
  char* equals = strrchr(item, '=');
  if (equals == nullptr || static_cast<size_t>(equals - item) >= sizeof named->path)
    Refuse("bad entry", item);
  *equals = '\0';
  char* end = nullptr;
  const long fd = strtol(equals + 1, &end, 10);
  if (end == equals + 1 || *end != '\0' || fd < 0 || fd >= kMaxDescriptors ||
      fcntl(static_cast<int>(fd), F_GETFD) < 0) {
    Refuse("bad descriptor in", text);
  }
  strcpy(named->path, item);
  named->fd = static_cast<int>(fd);
}

__attribute__((constructor)) void Start() {
  Next(next_open, "open");
  Next(next_open64, "open64");
  Next(next_openat, "openat");
  Next(next_openat64, "openat64");
  Next(next_ioctl, "ioctl");
  Next(next_close, "close");
  Next(next_write, "write");
  Next(next_writev, "writev");
  Next(next_read, "read");
  void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (libc == nullptr) {
    std::fprintf(stderr, "node shim: cannot find the C library: %s\n", dlerror());
    std::abort();
  }
  Find(libc_read, libc, "read");
  Find(libc_write, libc, "write");
  Find(libc_writev, libc, "writev");
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) is_standard[fd] = 1;
  const char* list = getenv("SCROLLWICK_SHIM_NODES");
  for (const char* at = list; at != nullptr && *at != '\0';) {
    const char* comma = strchr(at, ',');
    const size_t length = comma != nullptr ? static_cast<size_t>(comma - at) : strlen(at);
    if (node_count == kMaxNamed) Refuse("too many nodes in", list);
    ParseNamed(at, length, &nodes[node_count++]);
    at += length + (comma != nullptr ? 1 : 0);
  }
  const char* sink_text = getenv("SCROLLWICK_SHIM_SINK");
  if (sink_text != nullptr) ParseNamed(sink_text, strlen(sink_text), &sink);
}

int PipeOf(const char* path) {
  for (int index = 0; index < node_count; ++index) {
    if (strcmp(nodes[index].path, path) == 0) return nodes[index].fd;
  }
  return kNone;
}

// What an open through the next layer gave (`opened`), swapped for the shim's descriptor.
int Swap(const char* path, int flags, int opened) {
  if (opened < 0 || opened >= kMaxDescriptors) return opened;
  if (sink.fd != kNone && strcmp(path, sink.path) == 0) {
    __atomic_store_n(&is_sink[opened], 1, __ATOMIC_RELEASE);
    return opened;
  }
  const int pipe_end = PipeOf(path);
  if (pipe_end == kNone) return opened;
  const int handed = fcntl(pipe_end, (flags & O_CLOEXEC) != 0 ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
  if (handed < 0 || handed >= kMaxDescriptors) {
    const int error = handed < 0 ? errno : EMFILE;
    if (handed >= 0) next_close(handed);
    next_close(opened);
    errno = error;
    return -1;
  }
  __atomic_store_n(&behind[handed], opened + 1, __ATOMIC_RELEASE);
  return handed;
}

int Behind(int fd) {
  if (fd < 0 || fd >= kMaxDescriptors) return fd;
  const int mapped = __atomic_load_n(&behind[fd], __ATOMIC_ACQUIRE);
  return mapped != 0 ? mapped - 1 : fd;
}

bool IsSink(int fd) {
  return fd >= 0 && fd < kMaxDescriptors && __atomic_load_n(&is_sink[fd], __ATOMIC_ACQUIRE) != 0;
}

bool IsNode(int fd) {
  return fd >= 0 && fd < kMaxDescriptors && __atomic_load_n(&behind[fd], __ATOMIC_ACQUIRE) != 0;
}

bool IsStandard(int fd) {
  return fd >= 0 && fd < kMaxDescriptors &&
         __atomic_load_n(&is_standard[fd], __ATOMIC_ACQUIRE) != 0;
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Swap(path, flags, next_open(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Swap(path, flags, next_open64(path, flags, mode));
}

int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Swap(path, flags, next_openat(directory, path, flags, mode));
}

int openat64(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Swap(path, flags, next_openat64(directory, path, flags, mode));
}

int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return next_ioctl(Behind(fd), request, argument);
}

int close(int fd) {
  if (fd >= 0 && fd < kMaxDescriptors) {
    const int mapped = __atomic_exchange_n(&behind[fd], 0, __ATOMIC_ACQ_REL);
    if (mapped != 0) next_close(mapped - 1);
    __atomic_store_n(&is_sink[fd], 0, __ATOMIC_RELEASE);
    __atomic_store_n(&is_standard[fd], 0, __ATOMIC_RELEASE);
  }
  return next_close(fd);
}

ssize_t read(int fd, void* bytes, size_t count) {
  return IsNode(fd) ? libc_read(fd, bytes, count) : next_read(fd, bytes, count);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  if (IsSink(fd)) return libc_write(sink.fd, bytes, count);
  return IsStandard(fd) ? libc_write(fd, bytes, count) : next_write(fd, bytes, count);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  if (IsSink(fd)) return libc_writev(sink.fd, parts, count);
  return IsStandard(fd) ? libc_writev(fd, parts, count) : next_writev(fd, parts, count);
}

}  // extern "C"
