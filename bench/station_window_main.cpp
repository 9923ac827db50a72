// What the station window costs: N PLCs updated through the window against one alone, and the
// window's CPU with N idle tiles and while N update.
//
// In this process, on Qt's offscreen platform and over a umockdev testbed (the program runs
// itself under umockdev-wrapper): N BT600 USB devices, each tty served by a simulated PLC that
// paces its line at the real rates, the station window built as norvane-fwupdate --station
// builds it (its repaint and seconds timers running). The bench plugs the PLCs in, and unplugs and
// plugs back each one as soon as its tile asks for the re-plug, one at a time, as a hand on the
// cables would. The figures: the wall time from the plugs to the last tile's success for N at once
// against one alone (goal <= 1.03); the process's CPU per second of that wall time (the window,
// the workers and the simulated PLCs); and the process's CPU over a quiet spell with the N tiles
// showing their results and the simulated PLCs stopped: that is the window's idle cost (goal
// <= 1 % of a core). Every simulated PLC must hold the image byte for byte.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/station_window.h"
#include "app/qt/window_station.h"
#include "bench/bench_image.h"
#include "bench/bench_options.h"
#include "bench/goal_verdict.h"
#include "bench/sample_stats.h"
#include "bench/usb_plcs.h"
#include "build_config.h"
#include "link/system_links.h"
#include "sim/pty_server.h"
#include "sim/umockdev_usb_testbed.h"
#include "text/sha256.h"

namespace norvane::bench {
namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Round {
  bool ok = false;
  double wallSeconds = 0;
  double cpuPerSecond = 0;   // while updating
  double idlePerSecond = 0;  // the N tiles idle
};

QString SlotOf(int port) { return QStringLiteral("pci-0000:00:14.0-usb-0:%1").arg(port); }

Round Run(std::span<const std::uint8_t> image, int count, double idleSeconds) {
  Round r;
  testing::UmockdevUsbTestbed bed;
  std::optional<UsbPlcs> usb = StartUsbPlcs(bed, image, count);
  if (!usb) return r;
  std::vector<testing::UsbSerialNode>& nodes = usb->nodes;
  frontend::RunStop stop;
  WindowStationSettings s;
  s.run.model = "BT600";
  s.run.usb = true;
  s.run.image = image;
  s.run.imageName = "image.bin";
  char dir[] = "/tmp/norvane-bench-station-window-XXXXXX";
  if (::mkdtemp(dir) == nullptr) return r;
  const std::string history = std::string(dir) + "/history.jsonl";
  s.run.historyPath = history;
  s.vendorId = build::kUsbVendorId;
  s.updatePresent = false;
  s.links = [&stop] { return MakeSystemLinkProvider(stop.WakeForLinks()); };
  WindowStation station(std::move(s), stop);
  StationWindow window(station, {"BT600", "image.bin", image.size(), text::Sha256Hex(image), false},
                       history);
  window.resize(1366, 768);
  window.show();
  if (const std::string why = station.Start(); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return r;
  }
  // What the slot's tile says, as the station holds it (the tile shows it within 200 ms).
  const auto says = [&](int port, const char* words) {
    for (const frontend::SlotView& slot : station.Snapshot()) {
      if (slot.slot == SlotOf(port).toStdString()) {
        return TileStateWords(slot).startsWith(QLatin1String(words));
      }
    }
    return false;
  };
  const double start = Now(), cpuStart = CpuSeconds();
  for (int port = 1; port <= count; ++port) bed.Plug(nodes[port - 1]);
  std::vector<bool> replugged(count + 1, false);
  const double limit = start + 600;
  // The re-plugs one at a time, each once its tile asks (umockdev's event socket holds a few).
  while (Now() < limit) {
    int done = 0;
    for (int port = 1; port <= count; ++port) {
      if (says(port, "done")) ++done;
      if (!replugged[port] && says(port, "RE-PLUG NOW: unplug")) {
        // An event umockdev's preload library lost on the way is sent once more.
        const auto send = [&](bool plug, const std::function<bool()>& seen) {
          for (int tries = 0; tries < 2; ++tries) {
            plug ? bed.Plug(nodes[port - 1]) : bed.Unplug(nodes[port - 1]);
            if (QTest::qWaitFor(seen, 10000)) return true;
          }
          return false;
        };
        if (!send(false, [&] { return says(port, "RE-PLUG NOW: plug"); }) ||
            !send(true, [&] { return !says(port, "RE-PLUG NOW"); })) {
          std::fprintf(stderr, "slot %d did not see its re-plug\n", port);
          return r;
        }
        replugged[port] = true;
      }
    }
    if (done == count) break;
    QTest::qWait(20);
  }
  r.wallSeconds = Now() - start;
  r.cpuPerSecond = (CpuSeconds() - cpuStart) / r.wallSeconds;
  const std::size_t sent = image.size() - kSector4kReserved;
  const bool intact = EachReceived(*usb, image, sent);
  r.ok = intact && station.Counts() == StationCounts{count, 0, 0};
  // The window alone: its timers, the N tiles showing their results.
  QTest::qWait(500);
  const double idleStart = Now(), idleCpu = CpuSeconds();
  QTest::qWait(static_cast<int>(idleSeconds * 1000));
  r.idlePerSecond = (CpuSeconds() - idleCpu) / (Now() - idleStart);
  station.Close();
  std::remove(history.c_str());
  ::rmdir(dir);
  return r;
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) {
  using namespace norvane::bench;
  EnsureUnderUmockdev(argv);
  int plcs = 8, rounds = 1;
  double seconds = 8, idle = 10;
  BenchOptions options("norvane-bench-station-window",
                       "The station window: N PLCs plugged at once against one alone, over a "
                       "umockdev testbed,\noffscreen, and its CPU while idle and while they "
                       "update.");
  options.Option("--plcs", plcs, "PLCs plugged at once, against one alone (default 8)", 1, 64);
  options.Option("--seconds", seconds,
                 "an image whose transfer takes S seconds on the wire (default 8)", 0.5, 600.0);
  options.Option("--rounds", rounds, "alone and at once, R times each, interleaved (default 1)", 1,
                 1000, "R");
  options.Option("--idle", idle, "the quiet spell over which the idle CPU is measured (default 10)",
                 1.0, 600.0);
  if (const int status = options.Parse(argc, argv); status >= 0) return status;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::size_t blocks = static_cast<std::size_t>(seconds * 11520 / 256) + 1;
  const std::size_t length = blocks * 256 + kSector4kReserved;
  const BenchImage bytes(length);
  const std::vector<std::uint8_t> image(bytes.bytes().begin(), bytes.bytes().begin() + length);
  std::printf("Station window: BT600, %zu-byte image (%.1f s on the wire), paced, %d PLCs at "
              "once against one alone, %d round(s), offscreen\n",
              length, static_cast<double>(blocks * 256) / 11520.0, plcs, rounds);
  Verdict verdict;
  std::vector<double> ratios, idles;
  for (int round = 1; round <= rounds; ++round) {
    const Round alone = Run(image, 1, idle);
    const Round together = Run(image, plcs, idle);
    if (!alone.ok || !together.ok) {
      verdict.Check("round " + std::to_string(round) +
                        ": every update succeeded and every image arrived intact",
                    false);
      continue;
    }
    ratios.push_back(together.wallSeconds / alone.wallSeconds);
    idles.push_back(together.idlePerSecond * 100);
    std::printf("  round %d: alone %.3f s, %d at once %.3f s: wall at once / alone %.4f; CPU "
                "while %d update %.1f %% of a core (window, workers, simulated PLCs); idle "
                "with %d tiles %.2f %% of a core (1 tile: %.2f %%)\n",
                round, alone.wallSeconds, plcs, together.wallSeconds, ratios.back(), plcs,
                together.cpuPerSecond * 100, plcs, idles.back(), alone.idlePerSecond * 100);
  }
  if (!ratios.empty()) {
    verdict.Goal(std::to_string(plcs) + " at once / 1 alone <= 1.03 (median of rounds)",
                 Median(ratios) <= 1.03);
    verdict.Goal("idle with " + std::to_string(plcs) + " tiles <= 1 % of a core (median)",
                 Median(idles) <= 1.0);
  }
  return verdict.Finish();
}
