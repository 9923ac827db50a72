// What the link trace costs an update: SendFW of the full BT600 image over a pseudo-terminal to
// the trivial ACK peer (bench/ack_peer.h), unpaced, once through the plain termios link (trace
// off) and once through the same link wrapped in the trace decorator writing to a file (trace
// on). The two run side by side, released together by one latch, so that whatever else the
// machine does falls on both; the figure is on/off of the same round, per block, and the median
// over the rounds is printed with the rounds themselves.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "bench/ack_peer.h"
#include "bench/bench_image.h"
#include "bench/bench_options.h"
#include "bench/goal_verdict.h"
#include "bench/pseudo_terminal.h"
#include "bench/sample_stats.h"
#include "core/firmware_image.h"
#include "core/model_selection.h"
#include "core/shared_state.h"
#include "link/posix/serial_link.h"
#include "link/trace/trace_link.h"
#include "protocol/block_transfer.h"

namespace norvane::bench {
namespace {

constexpr std::size_t kImageLength = 2'076'672;  // the BT600 image: 8,096 blocks of 256 bytes
constexpr std::size_t kBlocks = (kImageLength - 4096) / 256;

struct Run {
  double seconds = 0;
  bool ok = false;
  std::uintmax_t traceBytes = 0;
  std::string traceProblem;
};

Run Transfer(std::span<const std::uint8_t> image, const std::string& tracePath, std::latch& go) {
  PseudoTerminal pty;
  OpenResult opened = OpenSerialPort(pty.slavePath);
  Run run;
  if (!opened.link) {
    std::fprintf(stderr, "cannot open %s: %s\n", pty.slavePath.c_str(), opened.reason.c_str());
    go.count_down();
    return run;
  }
  std::unique_ptr<trace::TraceSink> sink;
  std::unique_ptr<Link> link = std::move(opened.link);
  if (!tracePath.empty()) {
    std::string error;
    sink = trace::TraceSink::Open(tracePath, error);
    if (!sink) {
      std::fprintf(stderr, "%s\n", error.c_str());
      go.count_down();
      return run;
    }
    link = std::make_unique<trace::TraceLink>(std::move(link), *sink);
  }
  SharedState state;
  SelectModel(state, "BT600");
  state.suppliedImage = image;
  LoadFile(state);
  {
    AckPeer peer(pty.master, 261);
    go.arrive_and_wait();
    const double start = Now();
    const ResultCode result = SendFW(state, *link);
    run.seconds = Now() - start;
    link.reset();
    peer.Join();
    run.ok = result == kSuccess && peer.frames() == kBlocks && peer.endsOfTransfer() == 1;
  }
  CloseFile(state);
  if (sink) {
    run.traceProblem = sink->Close();
    run.traceBytes = std::filesystem::file_size(tracePath);
    std::filesystem::remove(tracePath);
  }
  return run;
}

int Main(int argc, char** argv) {
  int rounds = 9;
  BenchOptions options("norvane-bench-trace-overhead",
                       "The link trace on against off: SendFW of the full BT600 image, unpaced, "
                       "side by side.");
  options.Option("--rounds", rounds, "rounds of trace off and trace on side by side (default 9)", 1,
                 1000, "R");
  if (const int status = options.Parse(argc, argv); status >= 0) return status;
  const BenchImage image(kImageLength);
  const std::string tracePath = (std::filesystem::temp_directory_path() /
                                 ("norvane-bench-trace-" + std::to_string(::getpid()) + ".txt"))
                                    .string();
  std::printf("BT600: %zu frames of 261 bytes (image %zu bytes%s), %d rounds side by side,\n"
              "trace to %s\n",
              kBlocks, kImageLength, image.embedded() ? ", the embedded one" : "", rounds,
              tracePath.c_str());
  std::printf("  round   trace off    trace on     on/off   trace file\n");
  std::vector<double> off, on, ratio;
  bool allOk = true;
  for (int r = 0; r < rounds; ++r) {
    Run runs[2];
    std::latch go(2);
    std::thread a([&] { runs[0] = Transfer(image.bytes(), "", go); });
    std::thread b([&] { runs[1] = Transfer(image.bytes(), tracePath, go); });
    a.join();
    b.join();
    const bool ok = runs[0].ok && runs[1].ok && runs[1].traceProblem.empty();
    allOk = allOk && ok;
    off.push_back(runs[0].seconds);
    on.push_back(runs[1].seconds);
    ratio.push_back(runs[1].seconds / runs[0].seconds);
    std::printf("  %5d   %8.3f s   %8.3f s   %6.3f   %ju bytes%s\n", r + 1, runs[0].seconds,
                runs[1].seconds, ratio.back(), runs[1].traceBytes, ok ? "" : "   (run FAILED)");
    if (!runs[1].traceProblem.empty()) std::printf("    %s\n", runs[1].traceProblem.c_str());
  }
  const double perBlock = 1e6 / static_cast<double>(kBlocks);
  std::printf("  median  %8.3f s   %8.3f s   %6.3f\n", Median(off), Median(on), Median(ratio));
  std::printf("  per block (median)  off %.2f us   on %.2f us\n", Median(off) * perBlock,
              Median(on) * perBlock);
  Verdict verdict;
  verdict.Check("every transfer succeeded and every trace was written whole", allOk);
  verdict.Goal("on/off <= 1.05 per block (median of rounds)", Median(ratio) <= 1.05);
  return verdict.Finish();
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) { return norvane::bench::Main(argc, argv); }
