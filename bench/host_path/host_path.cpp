// The host's whole path per report, from the mice's event nodes to the virtual pointer's frames
// and the trace's lines: through the real input_server process, through the host's pieces built
// in this process, and through a bare C forwarder doing the same reads and writes, on the same
// nodes and outputs in alternating rounds of the same run (bench/README.md, "The host's whole
// path"). Every buffer on the way is bounded as the kernel's are, so a path that falls behind
// loses reports, and the run counts them; latency counts from each report's due time, and a beat
// the feeder could not send on time is carried by the next report and counted from its own due
// time. --stall forces a stall halfway through every round, to see that the figures catch it.
#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_path/MouseNodes.h"
#include "host_path/Round.h"
#include "support/CommandLine.h"
#include "support/MotionTag.h"
#include "support/Percentiles.h"

namespace {

using namespace bench;

// One case of the run: a mouse count, a rate and a trace setting, with the sums of every path that
// ran it. main fills a cell over all its rounds before any row is printed.
struct Cell {
  int mice;
  int rate;
  bool trace;
  // Iterated in the order of PathKind's enumerators, which is the order of kPathNames too;
  // printing follows this map while the rounds follow kPathNames, so a reordered enum would part
  // the two.
  std::map<PathKind, Totals> totals;  // of the paths run
};

// In the order rounds alternate and rows are printed.
const std::vector<std::pair<std::string, PathKind>> kPathNames = {{"process", PathKind::kProcess},
                                                                  {"in-process", PathKind::kHost},
                                                                  {"bare", PathKind::kForwarder}};

// Checks every name first, then walks kPathNames rather than the input, so neither the order nor
// repeats in the text matter: "bare,process,bare" gives process, then bare.
std::vector<PathKind> ParsePaths(const std::string& text) {
  std::vector<std::string> names;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) names.push_back(item);
  std::vector<PathKind> kinds;
  for (const std::string& name : names) {
    bool known = false;
    for (const auto& [known_name, kind] : kPathNames) known = known || known_name == name;
    if (!known) {
      throw std::invalid_argument("--paths: \"" + name + "\" is none of process, in-process, bare");
    }
  }
  for (const auto& [name, kind] : kPathNames) {
    if (std::find(names.begin(), names.end(), name) != names.end()) kinds.push_back(kind);
  }
  // Reached with an empty text, for which getline yields no item at all. A lone comma yields one
  // empty name and is refused by the check above instead.
  if (kinds.empty()) throw std::invalid_argument("--paths: give at least one");
  return kinds;
}

// The row label, also used in the list of policies above the table. The switch has no default, so
// a compiler that warns about unhandled enumerators points here when a path is added.
const char* RowName(PathKind kind, bool trace) {
  switch (kind) {
    case PathKind::kProcess:
      return trace ? "input_server process, trace on its standard output"
                   : "input_server process, `--trace none`";
    case PathKind::kHost:
      return trace ? "host in-process: readers, delivery, trace writer"
                   : "host in-process, `--trace none`";
    case PathKind::kForwarder:
      break;
  }
  return trace ? "bare forwarder with its lines" : "bare forwarder";
}

// Judges one path of one case. main compares the result with "ok" to choose the exit code, so that
// exact text is part of the contract; anything else is a failure.
std::string Verdict(const Totals& t) {
  std::string failures;
  // The offered load counts as delivered when at most one beat in a thousand was carried.
  if (t.not_sent * 1000 > t.beats) failures += "load not delivered; ";
  // trace_lost stays 0 in a case without the trace, since RunRound adds to it only when it has a
  // line reader, so the sum serves both settings.
  const uint64 lost = t.lost_at_nodes + t.sink_lost + t.trace_lost;
  if (lost > 0) failures += std::to_string(lost) + " lost; ";
  if (t.sink_unexpected + t.trace_unexpected > 0) failures += "unexpected frames; ";
  if (failures.empty()) return "ok";
  // Every reason ends in "; ", so a non-empty text has at least these two characters to drop.
  failures.resize(failures.size() - 2);
  return "**FAILED**: " + failures;
}

// path_cpu is in nanoseconds. The divisor is the reports the nodes accepted, not those offered, as
// a refused report never reached the path: 3,000,000 ns over 2000 accepted reports is 1.50 µs.
// With nothing accepted it gives 0, which PrintRow takes as no figure to compare with.
double PerReportMicros(const Totals& t) {
  return t.accepted > 0 ? static_cast<double>(t.path_cpu) / 1e3 / static_cast<double>(t.accepted)
                        : 0.0;
}

// Prints one table row; its 17 columns must match the header main prints. `bare` is null for the
// bare path's own row and when that path was not run, and the comparison column is then blank.
void PrintRow(const char* name, const Cell& cell, const Totals& t, const Totals* bare) {
  const LatencySummary latency = Summarize(t.latencies);
  // Each beat carries one report per mouse. Feed counts a full period for the last beat as well,
  // so a punctual run comes out at the offered rate: 2000 beats of 4 mice at 1000 per second take
  // 2.0 s, which gives 4000 reports/s.
  const double achieved =
      t.feeding_seconds > 0 ? static_cast<double>(t.sent_beats) * cell.mice / t.feeding_seconds : 0;
  std::printf("| %s | %d | %d | %d | %.0f | %llu | %.0f | %llu | %llu | %.1f | %.1f | %.1f |", name,
              cell.mice, cell.rate, cell.mice * cell.rate, achieved,
              static_cast<unsigned long long>(t.not_sent), t.worst_lag / 1e3,
              static_cast<unsigned long long>(t.lost_at_nodes),
              static_cast<unsigned long long>(t.sink_lost), latency.median_us, latency.p99_us,
              latency.max_us);
  if (cell.trace) {
    const LatencySummary traced = Summarize(t.trace_latencies);
    std::printf(" %.1f, %.1f | %llu |", traced.p99_us, traced.max_us,
                static_cast<unsigned long long>(t.trace_lost));
  } else {
    // Two cells, as in the branch above, so that the columns after them stay in line.
    std::printf(" – | – |");
  }
  std::printf(" %.2f |", PerReportMicros(t));
  // Skipped when the bare path has no CPU figure, which would otherwise be a division by zero.
  if (bare != nullptr && PerReportMicros(*bare) > 0) {
    std::printf(" **%.2f ×** |", PerReportMicros(t) / PerReportMicros(*bare));
  } else {
    std::printf(" |");
  }
  std::printf(" %s |\n", Verdict(t).c_str());
}

// Reads a comma-separated list of positive integers, keeping order and repeats: "4,4" runs the
// same case twice and prints it twice. `what` is the option's name for the messages.
std::vector<int> ParseList(const std::string& text, const char* what) {
  std::vector<int> values;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) {
    try {
      values.push_back(std::stoi(item));
    } catch (const std::exception&) {
      throw std::invalid_argument(std::string(what) + ": \"" + item + "\" is not a number");
    }
    // Zero must not get through: Feed divides a second by the rate, and ReportTag divides by the
    // mouse count.
    if (values.back() <= 0) throw std::invalid_argument(std::string(what) + " must be positive");
  }
  if (values.empty()) throw std::invalid_argument(std::string(what) + ": give at least one");
  return values;
}

// The same words as the keys of `stalls` in main, so that the report names a stall as the command
// line does; a new kind needs both.
const char* StallName(StallKind kind) {
  switch (kind) {
    case StallKind::kNone:
      return "none";
    case StallKind::kPath:
      return "path";
    case StallKind::kPathCpu:
      return "path-cpu";
    case StallKind::kFeeder:
      return "feeder";
    case StallKind::kSink:
      return "sink";
    case StallKind::kTrace:
      return "trace";
  }
  return "?";
}

}  // namespace

// Runs every case first and prints the tables afterwards, so an exception in any round leaves no
// table at all. Returns 2 for arguments refused here, 1 for an exception or a failed verdict, and
// 0 when every row is ok.
int main(int argc, char** argv) {
  CLI::App app(
      "The host's whole path from evdev nodes to the virtual pointer and the trace, beside a bare "
      "forwarder on the same nodes and outputs");
  std::string mice_list = "1,4,16", rate_list = "1000,8000", trace_mode = "both";
  int cpus = 2, rounds = 2;
  double seconds = 2;
  int stall_ms = 20;
  StallKind stall = StallKind::kNone;
  const std::map<std::string, StallKind> stalls{
      {"none", StallKind::kNone},     {"path", StallKind::kPath}, {"path-cpu", StallKind::kPathCpu},
      {"feeder", StallKind::kFeeder}, {"sink", StallKind::kSink}, {"trace", StallKind::kTrace}};
  app.add_option("--mice", mice_list, "Mouse counts to run, comma-separated");
  app.add_option("--rates", rate_list, "Reports per second per mouse, comma-separated");
  app.add_option("--trace", trace_mode,
                 "pipe: the trace to a pipe with a reader; none: --trace "
                 "none; both")
      ->check(CLI::IsMember({"pipe", "none", "both"}));
  app.add_option("--cpus", cpus,
                 "CPUs for the path's threads; the feeder and each output's reader get one more "
                 "each (0: every thread wherever the kernel puts it)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--seconds", seconds, "Seconds of feeding per path and case, over all rounds")
      ->check(CLI::PositiveNumber);
  app.add_option("--rounds", rounds, "Alternating rounds per case")->check(CLI::PositiveNumber);
  app.add_option("--stall", stall,
                 "Once halfway through every round: path (a real-time hog holds each of the path's "
                 "CPUs), path-cpu (the same hogs counted as the path's threads; for the process "
                 "path they are threads of this harness, not of input_server, and their CPU is "
                 "added to its figure), feeder (the "
                 "feeder sleeps), sink or trace (that output's reader sleeps)")
      ->transform(CLI::CheckedTransformer(stalls));
  app.add_option("--stall-ms", stall_ms, "How long a forced stall lasts")
      ->check(CLI::PositiveNumber);
  std::string path_list = "process,in-process,bare";
  app.add_option("--paths", path_list,
                 "Paths to run in alternating rounds, comma-separated: process (the real "
                 "input_server executable over mocked mice that read the same nodes), in-process "
                 "(the host's pieces built in this process), bare (the C forwarder)");
  bool quick = false;
  app.add_flag("--quick", quick, "A short run of 1 and 16 mice, to see that it works");
  if (const std::optional<int> exit_code = ParseCommandLine(app, argc, argv)) return *exit_code;
  // Applied after parsing, so it overrides --mice, --seconds and --rounds even when they are
  // given; the rates, paths and trace setting stay as chosen.
  if (quick) {
    mice_list = "1,16";
    seconds = 0.5;
    rounds = 1;
  }

  std::vector<int> mice_counts, rates;
  std::vector<PathKind> paths;
  Placement placement;
  try {
    paths = ParsePaths(path_list);
    mice_counts = ParseList(mice_list, "--mice");
    rates = ParseList(rate_list, "--rates");
    for (int mice : mice_counts) {
      // A tag has to fit the mouse into counts 1..127. With 128 mice ReportTag would have 127 /
      // 128 = 0 rounds and take a remainder by zero.
      if (mice > kMaxTaggedMice) throw std::invalid_argument("--mice: at most 127");
    }
    // Throws when the process is allowed fewer CPUs than --cpus plus three: the default of 2 needs
    // 5. With 0 it pins nothing.
    placement = Place(cpus);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "host path: %s\n", error.what());
    return 2;
  }
  // One nanosecond of timer slack, as 0 would restore the default. Threads inherit it from their
  // creator, so it is set before any round starts one; a feeder without real-time priority would
  // otherwise wake later than its deadlines ask.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  std::vector<bool> trace_modes;
  // "both" passes this test and the next, so the cases with the trace run and print first.
  if (trace_mode != "none") trace_modes.push_back(true);
  if (trace_mode != "pipe") trace_modes.push_back(false);
  std::vector<Cell> cells;
  try {
    for (bool trace : trace_modes) {
      for (int rate : rates) {
        for (int mice : mice_counts) {
          Cell cell{mice, rate, trace, {}};
          // Made once per case and shared by all its rounds and paths, so the paths are compared
          // on the same nodes and pipes. This relies on RunRound leaving them empty.
          const MouseNodes nodes(mice);
          const OutputPipe sink(true), trace_pipe(false);
          // --seconds covers all rounds of a path, so each round gets its share, rounded to the
          // nearest beat: 333 per second for 2 s over 4 rounds is 166.5, hence 167 beats.
          const auto beats = static_cast<uint64>(rate * seconds / rounds + 0.5);
          for (int round = 0; round < rounds; ++round) {
            // Paths alternate inside each round rather than running all their rounds in one block,
            // so a slow change in the machine's load touches them all.
            for (PathKind kind : paths) {
              RunRound({kind, rate, beats, trace, {stall, std::chrono::milliseconds(stall_ms)}},
                       placement, nodes, sink, trace_pipe, cell.totals[kind]);
            }
          }
          cells.push_back(std::move(cell));
        }
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "host path: %s\n", error.what());
    return 1;
  }

  bool failed = false;
  for (bool trace : trace_modes) {
    std::printf("#### The host's whole path, %s\n\n",
                trace ? "the trace to a pipe with a reader" : "`--trace none`");
    // There is at least one cell, as none of the lists can be empty here. Every cell ran the same
    // paths, so the first can tell which ones the text should mention.
    const Cell& first = cells.front();
    std::string policies;
    bool feeder_real_time = true;
    for (const auto& [kind, totals] : first.totals) {
      if (!policies.empty()) policies += ", ";
      policies += totals.policy + " (" + RowName(kind, trace) + ")";
      feeder_real_time = feeder_real_time && totals.feeder_real_time;
    }
    // The temporary string holding the stall's length lives until printf returns, so its c_str()
    // stays valid for the call.
    std::printf(
        "Per case %d alternating rounds of %.2f s per path; %s. Nodes: one pipe per mouse, "
        "bounded at %zu events as the kernel's evdev client buffer; sink: one pipe of one page, "
        "written without waiting (a frame that does not fit is lost, as uinput's desktop side "
        "drops it); %s. Latency from each report's due time to its frame at the sink's reader; "
        "a beat not sent on time is carried by the next report and counted from its own due time. "
        "CPU per report: %sin this process every thread but the feeder and the outputs' readers "
        "(readers, delivery, trace writer; or the forwarders, which format and write each line "
        "themselves). Path threads: %s; feeder: %s. A run fails when more than "
        "one beat in 1000 was not sent (the offered load was not delivered) or a report was lost. "
        "Forced stall: %s%s.\n\n",
        rounds, seconds / rounds, placement.note.c_str(), kNodeEvents,
        trace ? "trace: one pipe of one page, read by a thread that stamps each motion's line"
              : "no trace",
        first.totals.contains(PathKind::kProcess)
            ? "every thread of the input_server process (readers, trace writer, delivery, udev "
              "monitor, everything it runs), or "
            : "",
        policies.c_str(), feeder_real_time ? "SCHED_FIFO priority 10 while feeding" : "SCHED_OTHER",
        StallName(stall),
        stall == StallKind::kNone
            ? ""
            : (", " + std::to_string(stall_ms) + " ms halfway through every round").c_str());
    std::printf(
        "| path | mice | reports/s per mouse | offered reports/s | achieved reports/s | beats not "
        "sent | worst feeder lag "
        "µs | lost at the nodes | lost after | median µs | p99 µs (goal < 125) | max µs | trace "
        "line p99, max µs | trace lines lost | CPU µs/report | against the bare path | run |\n"
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
    for (const Cell& cell : cells) {
      // Cells of both trace settings share one vector; each table takes its own.
      if (cell.trace != trace) continue;
      const auto bare = cell.totals.find(PathKind::kForwarder);
      for (const auto& [kind, totals] : cell.totals) {
        PrintRow(
            RowName(kind, trace), cell, totals,
            kind != PathKind::kForwarder && bare != cell.totals.end() ? &bare->second : nullptr);
        // A failed row does not stop the printing; it only turns the exit code to 1.
        failed = failed || Verdict(totals) != "ok";
      }
    }
    std::printf("\n");
  }
  return failed ? 1 : 0;
}
