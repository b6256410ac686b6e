// The far ends of the path's outputs: a thread that reads the virtual pointer's frames (the
// desktop's side of /dev/uinput), and one that reads the trace's lines (whoever reads the host's
// --trace pipe). Each stamps every tagged motion as it reads it: per mouse, its tag and the time,
// in the order they came. Which report a tag stands for is the schedule's business (BeatLog).
//
// Either can be made to stall once, for a forced-stall run: the next time it wakes it sleeps
// first, and what comes meanwhile must queue in its one-page pipe or be lost.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "host_path/Arrival.h"
#include "host_path/ReportTag.h"
#include "platform/SupportDefs.h"

namespace bench {

class ArrivalReader {
 public:
  // Reads `fd` (not owned) until destroyed; `expected` is what each mouse may receive at most.
  ArrivalReader(int fd, int mice, size_t expected);
  virtual ~ArrivalReader();

  // Ends and joins the reading thread; the destructor's, for subclasses to call first.
  void Stop();
  // Once only: the next read waits `pause` first.
  void StallOnce(std::chrono::milliseconds pause);
  uint64 Total() const { return total_.load(); }
  uint64 Unexpected() const { return unexpected_.load(); }
  // After Stop.
  const Arrivals& All() const { return arrivals_; }

  ArrivalReader(const ArrivalReader&) = delete;
  ArrivalReader& operator=(const ArrivalReader&) = delete;

 protected:
  // Whatever of `bytes` is whole is taken; what is left over is given again with the next read.
  virtual size_t Consume(const char* bytes, size_t size, int64 now) = 0;
  // A tagged motion, REL_X and REL_Y as the frame had them (ReportTag).
  void Stamp(int32 x, int32 y, int64 now);
  // Starts the reading thread; the subclass's constructor, once it is whole.
  void Start(const char* thread_name);

 private:
  static int32 Entry(void* self);
  void Loop();

  const int fd_;
  const ReportTag tags_;
  int stop_fd_ = -1;
  Arrivals arrivals_;
  std::atomic<uint64> total_{0}, unexpected_{0};
  std::atomic<int64> stall_nanos_{0};
  thread_id thread_ = -1;
};

// input_event frames: a motion's REL_X and REL_Y, stamped at its SYN_REPORT.
class FrameReader final : public ArrivalReader {
 public:
  FrameReader(int fd, int mice, size_t expected);
  ~FrameReader() override { Stop(); }

 private:
  size_t Consume(const char* bytes, size_t size, int64 now) override;
  int32 x_ = 0, y_ = 0;
};

// The text trace's motion lines ("event     _MMV when=... buttons=0 y=-1 x=5"), whose y is the
// message's: the report's REL_Y turned over.
class TraceLineReader final : public ArrivalReader {
 public:
  TraceLineReader(int fd, int mice, size_t expected);
  ~TraceLineReader() override { Stop(); }

 private:
  size_t Consume(const char* bytes, size_t size, int64 now) override;
};

}  // namespace bench
