// The trace writer: whole lines among what else reaches the same stream or pipe, every record
// written once and in the order handed over, the waits that let what follows an effect come after
// its line, and a failed write that ends the writing and is told once.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_test_support.h"
#include "platform/InputServerDevice.h"
#include "trace/trace_format.h"
#include "trace/trace_writer.h"
#include "trace_writer_support.h"

namespace {

constexpr int kLines = 100000;

using ::testing::Contains;
using trace_writer_test::Contents;
using trace_writer_test::Text;
using trace_writer_test::Workspace;

// Every line is a trace line "workspace N" or another writer's "index: N"; counts each kind.
struct LineCounts {
  int trace = 0;
  int other = 0;
  int broken = 0;
};
LineCounts CountLines(const std::string& text) {
  LineCounts counts;
  for (const std::string& line : host_testing::Lines(text)) {
    const bool trace = line.starts_with("workspace ") && line.find("index") == line.npos;
    const bool other = line.starts_with("index: ") && line.find("workspace") == line.npos;
    (trace ? counts.trace : other ? counts.other : counts.broken)++;
  }
  return counts;
}

TEST(TraceWriterTest, ALineStaysWholeWhileAnotherThreadPrintsToTheSameStream) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    trace::TraceWriter writer(stream, Text());
    // The add-on's own line, printed from a reader while the writer writes the trace.
    std::thread printer([stream] {
      for (int i = 0; i < kLines; ++i) std::fprintf(stream, "index: %d\n", i);
    });
    for (int i = 0; i < kLines; ++i) writer.Post(Workspace(i));
    printer.join();
  }
  std::fflush(stream);
  const LineCounts counts = CountLines(Contents(stream));
  std::fclose(stream);
  EXPECT_EQ(counts.broken, 0);
  EXPECT_EQ(counts.trace, kLines);
  EXPECT_EQ(counts.other, kLines);
}

// A child shares the pipe and writes to it with write(2) of its own: each of the writer's writes
// holds whole lines and fits in PIPE_BUF, so nothing lands inside a line.
TEST(TraceWriterTest, ALineStaysWholeWhileAnotherWriterSharesThePipe) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  // The smallest pipe, which fills at once, so that a longer write would have to wait inside.
  ASSERT_GE(::fcntl(ends[1], F_SETPIPE_SZ, 4096), 0);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<size_t>(count));
    }
  });
  std::FILE* stream = ::fdopen(ends[1], "w");
  ASSERT_NE(stream, nullptr);
  {
    trace::TraceWriter writer(stream, Text());
    std::thread child([fd = ends[1]] {
      for (int i = 0; i < kLines; ++i) {
        const std::string line = "index: " + std::to_string(i) + "\n";
        ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
      }
    });
    for (int i = 0; i < kLines; ++i) writer.Post(Workspace(i));
    child.join();
  }
  std::fclose(stream);
  reader.join();
  ::close(ends[0]);
  const LineCounts counts = CountLines(received);
  EXPECT_EQ(counts.broken, 0);
  EXPECT_EQ(counts.trace, kLines);
  EXPECT_EQ(counts.other, kLines);
}

// A pipe and everything its read end has received, read by a thread of its own until the write
// end closes.
class DrainedPipe {
 public:
  DrainedPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    read_end_ = ends[0];
    // The smallest pipe, which fills at once.
    ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    stream_ = ::fdopen(ends[1], "w");
  }
  ~DrainedPipe() {
    Close();
    if (reader_.joinable()) reader_.join();
    ::close(read_end_);
  }
  std::FILE* Stream() const { return stream_; }
  void StartReading() {
    reader_ = std::thread([this] {
      char buffer[4096];
      for (ssize_t count; (count = ::read(read_end_, buffer, sizeof buffer)) > 0;) {
        received_.append(buffer, static_cast<size_t>(count));
      }
    });
  }
  // Closes the write end and returns all that came.
  const std::string& Received() {
    Close();
    if (reader_.joinable()) reader_.join();
    return received_;
  }

 private:
  void Close() {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
  }

  int read_end_ = -1;
  std::FILE* stream_ = nullptr;
  std::thread reader_;
  std::string received_;
};

enum class Output { kFile, kPipe };

class TraceWriterOrderTest : public ::testing::TestWithParam<Output> {};

// Many threads hand records over at once; closing the writer writes every one, each thread's in
// its order, and the hook sees them all after they are written. On a pipe some are written by the
// threads themselves and some by the writer, which must not reorder them.
TEST_P(TraceWriterOrderTest, EveryRecordIsWrittenOnceInTheOrderHandedOver) {
  constexpr int kThreads = 8, kEach = 20000;
  std::FILE* file = nullptr;
  std::optional<DrainedPipe> pipe;
  if (GetParam() == Output::kFile) {
    file = std::tmpfile();
    ASSERT_NE(file, nullptr);
  } else {
    pipe.emplace();
    pipe->StartReading();
  }
  std::mutex hook_mutex;  // the hook runs on the writer's thread or on a poster's
  std::vector<int> hooked_next(kThreads, 0);
  int hooked_out_of_order = 0;
  {
    trace::TraceWriter writer(file != nullptr ? file : pipe->Stream(), Text(), {},
                              [&](const std::vector<trace::Record>& batch) {
                                std::lock_guard lock(hook_mutex);
                                for (const trace::Record& record : batch) {
                                  const int index = std::get<platform::effect::WorkspaceActivation>(
                                                        std::get<platform::Effect>(record))
                                                        .index;
                                  if (index % kEach != hooked_next[index / kEach]++)
                                    ++hooked_out_of_order;
                                }
                              });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&writer, t] {
        for (int i = 0; i < kEach; ++i) writer.Post(Workspace(t * kEach + i));
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  const std::string text = file != nullptr ? Contents(file) : pipe->Received();
  if (file != nullptr) std::fclose(file);
  std::vector<int> next(kThreads, 0);
  int out_of_order = 0, lines = 0;
  for (const std::string& line : host_testing::Lines(text)) {
    const int index = std::stoi(line.substr(std::strlen("workspace ")));
    if (index % kEach != next[index / kEach]++) ++out_of_order;
    ++lines;
  }
  EXPECT_EQ(lines, kThreads * kEach);
  EXPECT_EQ(out_of_order, 0);
  EXPECT_EQ(hooked_out_of_order, 0);
  EXPECT_EQ(hooked_next, next);
}

INSTANTIATE_TEST_SUITE_P(Outputs, TraceWriterOrderTest,
                         ::testing::Values(Output::kFile, Output::kPipe), [](const auto& info) {
                           return info.param == Output::kFile ? "File" : "Pipe";
                         });

// One mouse's reports come one at a time, each to a writer asleep: on a pipe the reader thread
// writes its line itself instead of waking the writer for each.
TEST(TraceWriterTest, OnAPipeALineHandedOverToAnIdleWriterIsWrittenByTheCaller) {
  DrainedPipe pipe;
  pipe.StartReading();
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> written_by_caller{0};
  trace::TraceWriter writer(pipe.Stream(), Text(), {}, [&](const std::vector<trace::Record>&) {
    if (std::this_thread::get_id() == caller) ++written_by_caller;
  });
  // The writer may still be busy, or about to sleep, when a record comes; it is idle soon after.
  for (int attempt = 0; attempt < 200 && written_by_caller == 0; ++attempt) {
    writer.Flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    writer.Post(Workspace(attempt));
  }
  writer.Close();
  EXPECT_GT(written_by_caller.load(), 0);
  EXPECT_THAT(host_testing::Lines(pipe.Received()), Contains("workspace 0"));
}

// A reader of the trace that falls behind must not hold up the threads that hand records over:
// what the full pipe cannot take at once waits for the writer, in order with what follows.
TEST(TraceWriterTest, APipeTooFullForTheLineLeavesItToTheWriterInOrder) {
  DrainedPipe pipe;
  const std::string filler(64, '-');
  const std::string filler_line = filler + "\n";
  int filler_lines = 0;
  iovec piece{const_cast<char*>(filler_line.data()), filler_line.size()};
  while (::pwritev2(fileno(pipe.Stream()), &piece, 1, -1, RWF_NOWAIT) > 0) ++filler_lines;
  ASSERT_GT(filler_lines, 0);
  {
    trace::TraceWriter writer(pipe.Stream(), Text());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the writer asleep, if it can be
    auto posting = std::async(std::launch::async, [&writer] {
      for (int i = 1; i <= 3; ++i) writer.Post(Workspace(i));
    });
    const bool returned = posting.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    pipe.StartReading();  // lets a caller that waited go on, so that the test ends either way
    posting.wait();
    EXPECT_TRUE(returned) << "Post waited for the full pipe";
  }
  std::vector<std::string> expected(static_cast<size_t>(filler_lines), filler);
  for (int i = 1; i <= 3; ++i) expected.push_back("workspace " + std::to_string(i));
  EXPECT_EQ(host_testing::Lines(pipe.Received()), expected);
}

// What the add-on or a child prints after an effect must find its line written already; and what
// comes after the writer's end is still written, by the thread that hands it over.
TEST(TraceWriterTest, WaitsReturnWithTheLinesWrittenAndNothingIsLostAfterClose) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  trace::TraceWriter writer(stream, Text());
  for (int i = 0; i < 1000; ++i) writer.Post(Workspace(i));
  writer.Flush();
  EXPECT_EQ(host_testing::Lines(Contents(stream)).size(), 1000u);

  auto message = std::make_unique<BMessage>(B_MOUSE_MOVED);
  message->AddInt32("x", 7);
  const std::string event = Text().Event(*message);
  writer.PostAndWait(std::move(message));
  EXPECT_EQ(host_testing::Lines(Contents(stream)).back(), event);

  writer.Close();
  writer.Post(Workspace(-1));
  EXPECT_EQ(host_testing::Lines(Contents(stream)).back(), "workspace -1");
  std::fclose(stream);
}

TEST(TraceWriterTest, TheFirstFailedWriteIsToldOnceAndEndsTheWriting) {
  std::FILE* full = std::fopen("/dev/full", "we");
  ASSERT_NE(full, nullptr);
  std::mutex mutex;
  std::condition_variable changed;
  int told = 0;
  trace::TraceWriter writer(full, Text(), [&] {
    std::lock_guard lock(mutex);
    ++told;
    changed.notify_all();
  });
  EXPECT_EQ(writer.Failure(), std::nullopt);
  writer.Post(Workspace(1));
  {
    // Told by the writer's thread, without anyone waiting on the writer.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return told > 0; }));
  }
  writer.Post(Workspace(2));
  // A wait after the failure returns: the records are dropped.
  writer.PostAndWait(Workspace(3));
  writer.Fail(EIO);
  writer.Close();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(writer.Failure(), std::string(std::strerror(ENOSPC)));
  std::fclose(full);
}

}  // namespace

namespace {

// The scheduling of this process' thread named `name`: its policy and real-time priority.
std::optional<std::pair<int, int>> SchedulingOfThread(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (!std::getline(comm, line) || line != name) continue;
    const pid_t tid = std::stoi(task.path().filename().string());
    sched_param param{};
    const int policy = sched_getscheduler(tid);
    if (policy < 0 || sched_getparam(tid, &param) != 0) return std::nullopt;
    return std::pair{policy, param.sched_priority};
  }
  return std::nullopt;
}

}  // namespace

TEST(TraceWriterTest, TakesTheRealTimePriorityOfItsPostersOnceOneIsHigher) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  trace::TraceWriter writer(stream, Text());
  const int low = sched_get_priority_min(SCHED_FIFO);
  // The writer's thread names itself and sets its priority as it starts.
  std::optional<std::pair<int, int>> before;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    before = SchedulingOfThread("trace writer");
    if ((before && before->first == SCHED_FIFO) || std::chrono::steady_clock::now() > deadline)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(before.has_value()) << "no thread named \"trace writer\"";
  if (before->first != SCHED_FIFO) GTEST_SKIP() << "this process may not use real-time scheduling";
  EXPECT_EQ(before->second, low);

  // A poster at normal priority changes nothing; one above the writer lifts it to its own.
  writer.PostAndWait(Workspace(0));
  EXPECT_EQ(SchedulingOfThread("trace writer"), before);
  std::thread poster([&] {
    sched_param param{};
    param.sched_priority = low + 4;
    ASSERT_EQ(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param), 0);
    writer.PostAndWait(Workspace(1));
    writer.PostAndWait(Workspace(2));
  });
  poster.join();
  EXPECT_EQ(SchedulingOfThread("trace writer"), (std::pair{SCHED_FIFO, low + 4}));
  writer.Close();
  EXPECT_EQ(Contents(stream), "workspace 0\nworkspace 1\nworkspace 2\n");
  std::fclose(stream);
}
