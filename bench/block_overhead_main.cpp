// Host overhead per block: how much the real transfer (SendFW through the termios link) adds to
// the cheapest possible stop-and-wait loop over the same pseudo-terminal and the same peer.
//
//   (a) bare loop: write one whole frame, read the 1-byte ACK, repeat; nothing else.
//   (b) SendFW of the image through OpenSerialPort, exactly as an update runs it.
//   (c) the loop of (a) through the same link's Write and Read: it splits what (b) adds into
//       the link's share (c against a) and the transfer's own share (b against c).
//
// Each runs on its own pseudo-terminal with its own trivial peer (bench/ack_peer.h). The three
// run side by side: set up apart, then released together by one latch, so that whatever else
// the shared machine is doing at that moment falls on all three; the figure is b/a of the same
// round, and the median over the rounds is printed with the rounds themselves.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "bench/ack_peer.h"
#include "bench/allocation_count.h"
#include "bench/bench_image.h"
#include "bench/bench_options.h"
#include "bench/goal_verdict.h"
#include "bench/pseudo_terminal.h"
#include "bench/sample_stats.h"
#include "core/firmware_image.h"
#include "core/model_selection.h"
#include "core/shared_state.h"
#include "link/posix/serial_link.h"
#include "protocol/block_transfer.h"

namespace norvane::bench {
namespace {

struct Case {
  const char* model;
  std::size_t blockSize;
  bool sector4k;  // the image's last 4096 bytes are not sent
};

const Case kCases[] = {
    {"BT600", 256, true},  // 8,096 frames of 261 bytes from the 2,076,672-byte image
    {"TN5", 128, false},   // 16,192 frames of 133 bytes: the same 2,072,576 bytes
};

struct Options {
  std::size_t blocks = 8096;  // blocks of 256 bytes; the 128-byte case sends twice as many
  int rounds = 9;
  bool sideBySide = true;   // false: one after the other, in rotating order
  bool checksOnly = false;  // the status says whether the checks held, not the timing goal
};

void AddOptions(BenchOptions& options, Options& o, bool& oneByOne) {
  options.Option("--blocks", o.blocks,
                 "256-byte blocks per transfer (default 8096, the BT600 image); the 128-byte\n"
                 "case sends 2N blocks of the same bytes",
                 1, 1 << 20);
  options.Option("--rounds", o.rounds, "rounds of (a), (b) and (c) side by side (default 9)", 1,
                 1000, "R");
  options.Flag("--one-by-one", oneByOne,
               "run the three of a round one after the other (rotating order) instead");
  options.Flag("--checks-only", o.checksOnly,
               "the exit status says only whether every run and check held (no heap allocation\n"
               "inside SendFW, the counter sees a copy, the read cursor): the suite's smoke run");
}

struct Run {
  double seconds = 0;
  bool ok = false;
  std::size_t frames = 0;
  AllocationTally allocations;
  bool cursorAtEnd = false;
};

// Times `blocks` frames of `blockSize` data bytes against the ACK peer on `master`: header and
// data go into one reused buffer, then `exchange(frame, length)` writes it and reads the ACK.
// `close` runs once the loop is timed, before the peer is joined.
template <class Exchange, class Close>
Run TimedFrames(int master, std::span<const std::uint8_t> data, std::size_t blockSize,
                std::size_t blocks, std::latch& go, Exchange exchange, Close close) {
  const std::size_t frameLength = blockSize + 5;
  Run run;
  AckPeer peer(master, frameLength);
  std::uint8_t frame[261] = {};
  bool ok = true;
  go.arrive_and_wait();
  const double start = Now();
  std::uint8_t n = 1;
  for (std::size_t i = 0; i < blocks && ok; ++i, ++n) {
    frame[0] = 0x02;
    frame[1] = n;
    frame[2] = static_cast<std::uint8_t>(~n);
    std::memcpy(frame + 3, data.data() + i * blockSize, blockSize);
    ok = exchange(frame, frameLength);
  }
  run.seconds = Now() - start;
  close();
  peer.Join();
  run.ok = ok;
  run.frames = peer.frames();
  return run;
}

// (a): the floor. Header, data and a dummy CRC go into one reused buffer; one write, one read.
Run BareLoop(std::span<const std::uint8_t> data, std::size_t blockSize, std::size_t blocks,
             std::latch& go) {
  PseudoTerminal pty;
  const int fd = OpenRawSlave(pty.slavePath);
  return TimedFrames(
      pty.master, data, blockSize, blocks, go,
      [fd](const std::uint8_t* frame, std::size_t length) {
        std::uint8_t ack = 0;
        return write(fd, frame, length) == static_cast<ssize_t>(length) && read(fd, &ack, 1) == 1 &&
               ack == 0x06;
      },
      [fd] { close(fd); });
}

// (c): the frames of (a) through the link's own Write and Read, under the transfer's time-outs.
Run LinkLoop(std::span<const std::uint8_t> data, std::size_t blockSize, std::size_t blocks,
             std::latch& go) {
  PseudoTerminal pty;
  OpenResult opened = OpenSerialPort(pty.slavePath);
  if (!opened.link) {
    std::fprintf(stderr, "cannot open %s: %s\n", pty.slavePath.c_str(), opened.reason.c_str());
    go.count_down();
    return {};
  }
  Link& link = *opened.link;
  link.SetTimeouts(TimeoutProfile::Standard);
  return TimedFrames(
      pty.master, data, blockSize, blocks, go,
      [&link](const std::uint8_t* frame, std::size_t length) {
        std::uint8_t ack = 0;
        return link.Write({frame, length}) == length && link.Read({&ack, 1}) == 1 && ack == 0x06;
      },
      [&opened] { opened.link.reset(); });
}

// (b): the real thing.
Run TransferRun(const Case& c, std::span<const std::uint8_t> image, std::latch& go) {
  PseudoTerminal pty;
  OpenResult opened = OpenSerialPort(pty.slavePath);
  Run run;
  if (!opened.link) {
    std::fprintf(stderr, "cannot open %s: %s\n", pty.slavePath.c_str(), opened.reason.c_str());
    go.count_down();
    return run;
  }
  SharedState state;
  SelectModel(state, c.model);
  state.suppliedImage = image;
  LoadFile(state);
  {
    AckPeer peer(pty.master, c.blockSize + 5);
    ResultCode result = 0xFF;
    go.arrive_and_wait();
    const double start = Now();
    {
      CountAllocations counting;
      result = SendFW(state, *opened.link);
      run.allocations = counting.tally();
    }
    run.seconds = Now() - start;
    opened.link.reset();
    peer.Join();
    run.ok = result == kSuccess && Get(state.progress) == 100 && peer.endsOfTransfer() == 1;
    run.frames = peer.frames();
  }
  const std::size_t sent = image.size() - (c.sector4k ? kSector4kReserved : 0);
  run.cursorAtEnd = state.fin == image.data() + sent;
  CloseFile(state);
  return run;
}

// The counter must see what it is meant to catch: a copy of the image.
bool CounterSeesACopy(std::span<const std::uint8_t> image) {
  AllocationTally tally;
  {
    CountAllocations counting;
    const std::vector<std::uint8_t> copy(image.begin(), image.end());
    tally = counting.tally();
  }
  return tally.count == 1 && tally.largest == image.size();
}

void Measure(const Case& c, const Options& o, Verdict& verdict) {
  const std::size_t blocks = o.blocks * 256 / c.blockSize;
  const std::size_t sent = blocks * c.blockSize;
  const std::size_t imageLength = sent + (c.sector4k ? kSector4kReserved : 0);
  const BenchImage image(imageLength);

  std::printf("\n%s: %zu frames of %zu bytes (image %zu bytes%s), %d rounds %s\n", c.model, blocks,
              c.blockSize + 5, imageLength, image.embedded() ? ", the embedded one" : "", o.rounds,
              o.sideBySide ? "side by side" : "one by one");
  std::printf("  round   bare loop (a)   SendFW (b)   link loop (c)    b/a     c/a\n");
  std::vector<double> a, b, cl, ratio, linkRatio;
  bool allOk = true;
  AllocationTally worst;
  bool cursorOk = true;
  for (int r = 0; r < o.rounds; ++r) {
    // The order in which the three start rotates from round to round.
    Run runs[3];
    const auto runVariant = [&](int v, std::latch& go) {
      switch (v) {
        case 0: runs[0] = BareLoop(image.bytes(), c.blockSize, blocks, go); break;
        case 1: runs[1] = TransferRun(c, image.bytes(), go); break;
        default: runs[2] = LinkLoop(image.bytes(), c.blockSize, blocks, go); break;
      }
    };
    if (o.sideBySide) {
      std::latch go(3);
      std::thread threads[3];
      for (int k = 0; k < 3; ++k) {
        threads[k] = std::thread([&, k] { runVariant((r + k) % 3, go); });
      }
      for (auto& t : threads) t.join();
    } else {
      for (int k = 0; k < 3; ++k) {
        std::latch go(1);
        runVariant((r + k) % 3, go);
      }
    }
    const Run& ra = runs[0];
    const Run& rb = runs[1];
    const Run& rc = runs[2];
    const bool ok = ra.ok && rb.ok && rc.ok && ra.frames == blocks && rb.frames == blocks &&
                    rc.frames == blocks;
    allOk = allOk && ok;
    cursorOk = cursorOk && rb.cursorAtEnd;
    if (rb.allocations.count > worst.count) worst.count = rb.allocations.count;
    if (rb.allocations.largest > worst.largest) worst.largest = rb.allocations.largest;
    a.push_back(ra.seconds);
    b.push_back(rb.seconds);
    cl.push_back(rc.seconds);
    ratio.push_back(rb.seconds / ra.seconds);
    linkRatio.push_back(rc.seconds / ra.seconds);
    std::printf("  %5d   %9.3f s     %9.3f s   %9.3f s    %5.3f   %5.3f%s\n", r + 1, ra.seconds,
                rb.seconds, rc.seconds, ratio.back(), linkRatio.back(),
                ok ? "" : "   (run FAILED: frames or result wrong)");
  }
  const double ma = Median(a), mb = Median(b), mc = Median(cl);
  const double perBlock = 1e6 / static_cast<double>(blocks);
  std::printf("  median  %9.3f s     %9.3f s   %9.3f s\n", ma, mb, mc);
  std::printf("  fastest %9.3f s     %9.3f s   %9.3f s\n", Minimum(a), Minimum(b), Minimum(cl));
  std::printf("  per block (median)  (a) %.2f us   (b) %.2f us   (c) %.2f us\n", ma * perBlock,
              mb * perBlock, mc * perBlock);
  std::printf("  b/a  median of rounds %.3f   of medians %.3f   of fastest %.3f   (goal <= 1.05)\n",
              Median(ratio), mb / ma, Minimum(b) / Minimum(a));
  std::printf("  c/a  median of rounds %.3f   (the link's share; b/c = %.3f the transfer's)\n",
              Median(linkRatio), mb / mc);
  std::printf("  (b) also exchanges the final 0x04 and its ACK: one round trip in %zu, %.3f %%\n",
              blocks + 1, 100.0 / static_cast<double>(blocks + 1));
  const std::string model = c.model;
  if (AllocationCountingAvailable()) {
    const bool seesCopy = CounterSeesACopy(image.bytes());
    std::printf("  heap allocations inside SendFW: %zu (largest %zu bytes; the image is %zu); "
                "the counter sees a copy of the image: %s\n",
                worst.count, worst.largest, imageLength, seesCopy ? "yes" : "NO");
    verdict.Check(model + ": heap allocations inside SendFW: 0", worst.count == 0);
    verdict.Check(model + ": the counter sees a copy", seesCopy);
  } else {
    std::printf("  heap allocations inside SendFW: not counted in this build (a sanitizer owns "
                "malloc)\n");
  }
  std::printf("  read cursor after SendFW at image + %zu: %s\n", sent, cursorOk ? "yes" : "NO");
  verdict.Check(model + ": read cursor after SendFW at the end of what was sent", cursorOk);
  verdict.Check(model + ": every run succeeded with every frame acknowledged", allOk);
  if (!o.checksOnly) verdict.Goal(model + ": b/a median of rounds <= 1.05", Median(ratio) <= 1.05);
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) {
  using namespace norvane::bench;
  Options o;
  bool oneByOne = false;
  BenchOptions options("norvane-bench-block-overhead",
                       "Host overhead per block: SendFW against the cheapest stop-and-wait loop "
                       "over the same\npseudo-terminal and the same peer, side by side.");
  AddOptions(options, o, oneByOne);
  if (const int status = options.Parse(argc, argv); status >= 0) return status;
  o.sideBySide = !oneByOne;
  std::printf("Host overhead per block over a pseudo-terminal; trivial peer: whole frame in, "
              "0x06 out\n");
  Verdict verdict;
  for (const Case& c : kCases) Measure(c, o, verdict);
  return verdict.Finish();
}
