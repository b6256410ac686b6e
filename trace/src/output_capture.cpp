#include "trace/output_capture.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace trace {
namespace {

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::unique_ptr<OutputCapture> OutputCapture::Start(std::string& error) {
  std::unique_ptr<OutputCapture> capture(new OutputCapture);
  std::fflush(stdout);
  capture->saved_stdout_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  const int trace_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (capture->saved_stdout_ < 0 || trace_fd < 0) {
    error = SystemError("cannot copy standard output");
    if (trace_fd >= 0) ::close(trace_fd);
    return nullptr;
  }
  int wake[2];
  int pipe_ends[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    error = SystemError("cannot make a pipe");
    ::close(trace_fd);
    return nullptr;
  }
  capture->wake_read_ = wake[0];
  capture->wake_write_ = wake[1];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    error = SystemError("cannot make a pipe for standard output");
    ::close(trace_fd);
    return nullptr;
  }
  capture->read_end_ = pipe_ends[0];
  ::fcntl(capture->read_end_, F_SETFL, O_NONBLOCK);
  // The pipe becomes standard output, inherited by every child; dup2 leaves it open across exec.
  const bool moved = ::dup2(pipe_ends[1], STDOUT_FILENO) >= 0;
  ::close(pipe_ends[1]);
  if (!moved) {
    error = SystemError("cannot put a pipe on standard output");
    ::close(trace_fd);
    return nullptr;
  }
  // Last, so that no failure above leaves a stream to close: from here it is the caller's.
  capture->trace_stream_ = ::fdopen(trace_fd, "w");
  if (capture->trace_stream_ == nullptr) {
    error = SystemError("cannot open the trace stream");
    ::close(trace_fd);
    return nullptr;
  }
  return capture;
}

OutputCapture::~OutputCapture() {
  std::fflush(stdout);
  if (thread_.joinable()) {
    const char stop = 1;
    while (::write(wake_write_, &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  if (writer_ != nullptr) {
    writer_->WriteInterleaved(true);
    writer_->SetInterleaved(nullptr);
  }
  // Standard output as it was, for whatever the host writes after the run.
  if (saved_stdout_ >= 0 && read_end_ >= 0) ::dup2(saved_stdout_, STDOUT_FILENO);
  CloseIfOpen(saved_stdout_);
  CloseIfOpen(read_end_);
  CloseIfOpen(wake_read_);
  CloseIfOpen(wake_write_);
}

void OutputCapture::Attach(TraceWriter& writer) {
  writer_ = &writer;
  writer.SetInterleaved([this](std::string* lines, bool ending) {
    if (lines != nullptr) {
      Drain(*lines, ending);
    } else {
      Discard();
    }
  });
  thread_ = std::thread([this] { Run(); });
}

void OutputCapture::Drain(std::string& lines, bool end_partial) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(read_end_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;  // empty for now (EAGAIN), or every writer is gone
    partial_.append(buffer, static_cast<size_t>(count));
  }
  size_t start = 0;
  for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    lines += JsonOutputLine(std::string_view(partial_).substr(start, end - start));
    lines += '\n';
  }
  partial_.erase(0, start);
  if (end_partial && !partial_.empty()) {
    lines += JsonOutputLine(partial_);
    lines += '\n';
    partial_.clear();
  }
}

void OutputCapture::Discard() {
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(read_end_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
  }
  partial_.clear();
}

void OutputCapture::Run() {
  pollfd watched[2] = {{wake_read_, POLLIN, 0}, {read_end_, POLLIN, 0}};
  for (;;) {
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[0].revents != 0) return;
    if (watched[1].revents & POLLNVAL) return;
    if (watched[1].revents != 0) {
      // The writer's thread reads the pipe, so that its records and what arrives here are written
      // by one thread in one order; once the trace cannot be written, it reads and drops, so that
      // nobody who writes to standard output (the add-on, a command) waits on a full pipe.
      writer_->WriteInterleaved(false);
      // A hang-up with nothing left to read stays signalled; watching it on would spin.
      if ((watched[1].revents & POLLIN) == 0) watched[1].fd = -1;
    }
  }
}

}  // namespace trace
