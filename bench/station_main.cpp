// What the station costs the operator and the clock: N PLCs plugged at once against one alone.
//
// Each round runs norvane-fwupdate-cli --station --json --max-updates N with its stdin on
// /dev/null, over a umockdev testbed of this process (the program runs itself under
// umockdev-wrapper; the station inherits the mock): N BT600 USB devices, each tty served by a
// simulated PLC that paces its line at the real rates. The PLCs are on their cables as the
// station starts (it updates them all at once), and the bench unplugs and plugs back each one as
// soon as its slot asks for the re-plug, as a hand on the cables would. The figures: key presses
// per PLC (the station has no input to read: every update must succeed with stdin at /dev/null
// and no "Press Enter" shown), and the wall time from the station listening to its end for N at
// once against one alone (goal <= 1.03). Every
// simulated PLC must hold the image byte for byte; a round in which any does not counts as
// failed.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_image.h"
#include "bench/bench_options.h"
#include "bench/child_process.h"
#include "bench/goal_verdict.h"
#include "bench/sample_stats.h"
#include "bench/scratch_image.h"
#include "bench/usb_plcs.h"
#include "build_config.h"
#include "sim/pty_server.h"
#include "sim/umockdev_usb_testbed.h"

namespace norvane::bench {
namespace {

struct Options {
  std::string cli;
  int plcs = 8;
  double seconds = 8;  // transfer time of one update on the wire
  int rounds = 1;
  bool lines = false;  // the station's prefixed lines instead of --json, shown after each round
};

void AddOptions(BenchOptions& options, Options& o) {
  options.Option("--plcs", o.plcs, "PLCs plugged at once, against one alone (default 8)", 1, 64);
  options.Option("--seconds", o.seconds,
                 "an image whose transfer takes S seconds on the wire (default 8)", 0.5, 600.0);
  options.Option("--rounds", o.rounds, "alone and at once, R times each, interleaved (default 1)",
                 1, 1000, "R");
  options.Flag("--lines", o.lines, "the station's lines instead of --json, shown after each round");
  options.ProgramPaths(o.cli, nullptr);
}

struct Round {
  bool ok = false;
  double wallSeconds = 0;  // from the station listening to its end
  double cpuSeconds = 0;   // of the station process
  int prompts = 0;         // re-plug prompts answered by the cable
};

// The USB port number of the slot a line or object names ("pci-0000:00:14.0-usb-0:3" -> 3);
// 0 if none.
int PortIn(const std::string& line) {
  const std::string key = "-usb-0:";
  const std::size_t at = line.find(key);
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + key.size());
}

Round Run(const Options& o, const std::string& imagePath, std::span<const std::uint8_t> image,
          int count) {
  Round r;
  testing::UmockdevUsbTestbed bed;
  std::optional<UsbPlcs> usb = StartUsbPlcs(bed, image, count);
  if (!usb) return r;
  std::vector<testing::UsbSerialNode>& nodes = usb->nodes;
  std::vector<std::string> args{o.cli,     "--station", "--model",       "BT600",
                                "--image", imagePath,   "--max-updates", std::to_string(count)};
  if (!o.lines) args.push_back("--json");
  Child station(args);
  if (station.WaitForLine(o.lines ? "Station:" : "\"listening\"", 20).empty()) {
    std::fprintf(stderr, "the station did not start listening\n");
    return r;
  }
  // The PLCs are on their cables as the station starts, and it updates them all at once. The
  // re-plugs are handled one at a time, each as soon as the station has seen the one before (a
  // slot's "replugged"): umockdev hands its events over a socket of a few datagrams, which a
  // dozen at once would overflow (udev's own socket would take them). It costs the rounds a few
  // milliseconds, not the updates.
  const std::string asked = o.lines ? "plug it back in; the station goes on"
                                    : "\"state\":\"replug\"";
  const std::string back = o.lines ? ": plugged back in" : "\"state\":\"replugged\"";
  const double start = Now();
  int replugging = 0;        // the slot whose re-plug the station has not seen yet; 0: none
  std::vector<int> waiting;  // slots that asked for the re-plug, in turn
  while (r.prompts < count || replugging != 0) {
    const std::string line = station.WaitForLine("", 300);
    if (line.empty()) {
      std::fprintf(stderr, "the station went quiet after %d re-plugs\n", r.prompts);
      return r;
    }
    const int port = PortIn(line);
    if (port < 1 || port > count) continue;
    if (line.find(asked) != std::string::npos) {
      waiting.push_back(port);
    } else if (line.find(back) != std::string::npos && port == replugging) {
      replugging = 0;
    }
    if (replugging == 0 && !waiting.empty()) {
      replugging = waiting.front();
      waiting.erase(waiting.begin());
      bed.Unplug(nodes[replugging - 1]);
      bed.Plug(nodes[replugging - 1]);
      ++r.prompts;
    }
  }
  const ChildUsage usage = station.Wait(600);
  r.wallSeconds = Now() - start;
  r.cpuSeconds = usage.cpuSeconds();
  const std::size_t sent = image.size() - kSector4kReserved;
  const bool intact = EachReceived(*usb, image, sent);
  r.ok = intact && usage.exitStatus == 0 && usage.output.find("Press Enter") == std::string::npos &&
         usage.output.find(o.lines ? std::to_string(count) + " succeeded, 0 failed"
                                   : "\"succeeded\":" + std::to_string(count)) != std::string::npos;
  if (o.lines) std::printf("%s", usage.output.c_str());
  if (!r.ok) std::fprintf(stderr, "round output:\n%s\n", usage.output.c_str());
  return r;
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) {
  using namespace norvane::bench;
  EnsureUnderUmockdev(argv);
  Options o;
  BenchOptions options("norvane-bench-station",
                       "The station: N PLCs plugged at once against one alone, over a umockdev "
                       "testbed, with\nstdin on /dev/null.");
  AddOptions(options, o);
  if (const int status = options.Parse(argc, argv); status >= 0) return status;
  // 10 bits a byte at 115200 baud; the blocks of 256 bytes, and the 4 KiB the loader keeps.
  const std::size_t blocks = static_cast<std::size_t>(o.seconds * 11520 / 256) + 1;
  const std::size_t length = blocks * 256 + kSector4kReserved;
  const BenchImage bytes(length);
  const std::vector<std::uint8_t> image(bytes.bytes().begin(), bytes.bytes().begin() + length);
  const ScratchImage imageFile(image);
  if (imageFile.path().empty()) return kRunBroke;
  const std::string& imagePath = imageFile.path();
  std::printf("Station: BT600, %zu-byte image (%zu blocks, %.1f s on the wire), paced, "
              "%d PLCs at once against one alone, %d round(s)\n",
              length, blocks, static_cast<double>(blocks * 256) / 11520.0, o.plcs, o.rounds);
  Verdict verdict;
  std::vector<double> ratios;
  for (int round = 1; round <= o.rounds; ++round) {
    const Round alone = Run(o, imagePath, image, 1);
    const Round together = Run(o, imagePath, image, o.plcs);
    if (!alone.ok || !together.ok) {
      verdict.Check("round " + std::to_string(round) +
                        ": every update succeeded with no key pressed and every image arrived "
                        "intact",
                    false);
      continue;
    }
    ratios.push_back(together.wallSeconds / alone.wallSeconds);
    std::printf("  round %d: key presses per PLC 0 (re-plug prompts answered by the cable: "
                "%d and %d); alone %.3f s (CPU %.0f ms), %d at once %.3f s (CPU %.0f ms): "
                "wall at once / alone %.4f\n",
                round, alone.prompts, together.prompts, alone.wallSeconds, alone.cpuSeconds * 1000,
                o.plcs, together.wallSeconds, together.cpuSeconds * 1000, ratios.back());
  }
  if (!ratios.empty()) {
    verdict.Goal(std::to_string(o.plcs) + " at once / 1 alone <= 1.03 (median of rounds)",
                 Median(ratios) <= 1.03);
  }
  return verdict.Finish();
}
