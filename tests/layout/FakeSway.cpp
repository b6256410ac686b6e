#include "FakeSway.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace layout_testing {

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr size_t kMagicSize = sizeof kMagic - 1;

bool ReadAll(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t got = read(fd, data, size);
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t sent = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent <= 0) return;
    done += static_cast<size_t>(sent);
  }
}

}  // namespace

FakeSway::FakeSway() : path_((directory_ / "sway-ipc.sock").string()) {
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << path_ << ": " << std::strerror(errno);
  EXPECT_EQ(listen(listener_, 8), 0);
  EXPECT_EQ(pipe2(wake_, O_CLOEXEC), 0);
  server_ = std::thread([this] { Serve(); });
}

FakeSway::~FakeSway() {
  const char end = 'x';
  EXPECT_EQ(write(wake_[1], &end, 1), 1);
  server_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

void FakeSway::SetInputs(std::string inputs) {
  std::lock_guard lock(mutex_);
  inputs_ = std::move(inputs);
}

void FakeSway::SetRawReply(std::string bytes) {
  std::lock_guard lock(mutex_);
  raw_ = std::move(bytes);
}

std::vector<uint32_t> FakeSway::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeSway::Serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    close(connection);
  }
}

void FakeSway::Answer(int connection) {
  char header[kMagicSize + 8];
  if (!ReadAll(connection, header, sizeof header)) return;
  uint32_t fields[2];
  std::memcpy(fields, header + kMagicSize, sizeof fields);
  std::string payload(fields[0], '\0');
  if (!ReadAll(connection, payload.data(), payload.size())) return;
  std::string reply;
  {
    std::lock_guard lock(mutex_);
    EXPECT_EQ(std::string(header, kMagicSize), kMagic);
    requests_.push_back(fields[1]);
    if (!raw_.empty()) {
      reply = raw_;
    } else {
      const uint32_t answer[2] = {static_cast<uint32_t>(inputs_.size()), fields[1]};
      reply = std::string(kMagic, kMagicSize) +
              std::string(reinterpret_cast<const char*>(answer), sizeof answer) + inputs_;
    }
  }
  WriteAll(connection, reply);
}

std::string SwayKeyboard(const std::string& identifier, const std::string& name,
                         const std::vector<std::string>& layouts, int active) {
  nlohmann::json keyboard = {{"identifier", identifier},
                             {"name", name},
                             {"vendor", 1},
                             {"product", 1},
                             {"type", "keyboard"},
                             {"xkb_layout_names", layouts},
                             {"xkb_active_layout_index", active},
                             {"xkb_active_layout_name", layouts.at(static_cast<size_t>(active))},
                             {"libinput", {{"send_events", "enabled"}}}};
  return keyboard.dump();
}

}  // namespace layout_testing
