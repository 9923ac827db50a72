// What the command-line front end costs the machine while it waits on the line:
//
//   silent  a handshake against a PLC that never answers (the wake-up, then six 3-second reads):
//           CPU time of the whole run, against `--version` as the floor of starting at all, and
//           its peak memory against `--list-models`, which has no business with the image;
//   paced   a whole update of the simulated PLC pacing its line at the real rates: CPU time as a
//           share of wall time, and the peak resident memory, set against the silent run's
//           (which never touches the image) to show that the image is read where it lies.
//
// The figures are the kernel's accounting of the child (getrusage through wait4).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_image.h"
#include "bench/bench_options.h"
#include "bench/child_process.h"
#include "bench/goal_verdict.h"
#include "bench/pseudo_terminal.h"
#include "bench/scratch_image.h"

namespace norvane::bench {
namespace {

constexpr std::size_t kFullImage = 2'076'672;

struct Options {
  std::string cli;
  std::string sim;
  std::size_t blocks = 400;  // 256-byte blocks of the scaled paced update
  bool full = false;         // the embedded image instead
  bool silent = true;
  bool paced = true;
};

void AddOptions(BenchOptions& options, Options& o, bool& onlySilent, bool& onlyPaced) {
  const int blocks =
      options.Option("--blocks", o.blocks,
                     "the paced update sends N blocks of 256 bytes (default 400, ~9 s of\n"
                     "transfer at 115200 baud); the image is given with --image",
                     std::size_t{1}, std::size_t{8096});
  options.Excludes(options.Flag("--full", o.full,
                                "the paced update sends the embedded "
                                "2,076,672-byte image (~3.4 min)"),
                   blocks);
  options.Excludes(options.Flag("--only-silent", onlySilent,
                                "only the handshake against a silent PLC (~20 s)"),
                   options.Flag("--only-paced", onlyPaced, "only the paced update"));
  options.ProgramPaths(o.cli, &o.sim);
}

void PrintUsage(const char* what, const ChildUsage& u) {
  std::printf("  %-22s wall %8.3f s   user %7.2f ms   system %7.2f ms   CPU %7.2f ms   "
              "peak RSS %ld KiB   wake-ups %ld   exit %d%s\n",
              what, u.wallSeconds, u.userSeconds * 1e3, u.systemSeconds * 1e3, u.cpuSeconds() * 1e3,
              u.peakRssKiB, u.wakeUps, u.exitStatus,
              u.timedOut ? " (KILLED: over its time limit)" : "");
}

std::string LastLine(const std::string& text) {
  std::size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const std::size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The machine's price of one timed wake-up: a thread that sleeps on a condition variable until
// each 100 ms deadline, as a 10 Hz timer does, measured by its own CPU time. On a virtual
// machine this is tens of microseconds, so a program's idle ticks show in its CPU time.
double WakeUpCostSeconds(int wakeUps) {
  double cpu = 0;
  std::thread t([&] {
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < wakeUps; ++i) {
      next += std::chrono::milliseconds(100);
      cv.wait_until(lock, next, [] { return false; });
    }
    getrusage(RUSAGE_THREAD, &after);
    const auto seconds = [](const timeval& tv) {
      return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
    };
    cpu = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
          seconds(before.ru_stime);
  });
  t.join();
  return cpu / wakeUps;
}

struct SilentResult {
  ChildUsage floor;
  ChildUsage listing;  // --list-models: the memory of the program that never looks at the image
  ChildUsage run;
};

SilentResult Silent(const Options& o, Verdict& verdict) {
  SilentResult r;
  r.floor = RunChild({o.cli, "--version"}, 30);
  r.listing = RunChild({o.cli, "--list-models"}, 30);
  // The master end stays open and silent: the CLI's link sees a line on which nobody answers.
  PseudoTerminal pty;
  r.run = RunChild({o.cli, "--port", pty.slavePath}, 90);
  std::printf("\nHandshake against a silent PLC (wake-up: ten 0.2 s reads; handshake: six 3 s "
              "reads)\n");
  PrintUsage("--version (floor)", r.floor);
  PrintUsage("--list-models", r.listing);
  PrintUsage("silent handshake", r.run);
  const double extra = (r.run.cpuSeconds() - r.floor.cpuSeconds()) * 1e3;
  std::printf("  CPU of the silent run %.2f ms in %.1f s (goal < 10 ms); above the floor %.2f ms\n",
              r.run.cpuSeconds() * 1e3, r.run.wallSeconds, extra);
  std::printf("  final message: \"%s\"\n", LastLine(r.run.output).c_str());
  // Neither --version nor the silent run reads the embedded image (its digest was worked out by
  // the build, and loading it only sets a pointer): their peaks stay near that of
  // --list-models, far below the image's size.
  std::printf("  peak RSS above --list-models: --version %ld KiB, the silent run %ld KiB (the "
              "embedded image is %zu KiB)\n",
              r.floor.peakRssKiB - r.listing.peakRssKiB, r.run.peakRssKiB - r.listing.peakRssKiB,
              kFullImage / 1024);
  verdict.Check("--version and --list-models end with status 0",
                r.floor.exitStatus == 0 && !r.floor.timedOut && r.listing.exitStatus == 0);
  verdict.Check("the silent run ends with status 1 (no response)",
                r.run.exitStatus == 1 && !r.run.timedOut);
  verdict.Goal("CPU of the silent run < 10 ms", r.run.cpuSeconds() * 1e3 < 10);
  const long half = static_cast<long>(kFullImage / 1024 / 2);
  verdict.Goal("--version and the silent run leave the image unread (peak RSS above "
               "--list-models < half the image)",
               r.floor.peakRssKiB - r.listing.peakRssKiB < half &&
                   r.run.peakRssKiB - r.listing.peakRssKiB < half);
  const double wake = WakeUpCostSeconds(20);
  std::printf("  one timed wake-up costs %.1f us of CPU on this machine (measured); the run's %ld "
              "wake-ups (%.1f per second) at that price: %.2f ms\n",
              wake * 1e6, r.run.wakeUps, static_cast<double>(r.run.wakeUps) / r.run.wallSeconds,
              static_cast<double>(r.run.wakeUps) * wake * 1e3);
  return r;
}

void Paced(const Options& o, const SilentResult* silent, Verdict& verdict) {
  const std::size_t imageLength = o.full ? kFullImage : o.blocks * 256 + kSector4kReserved;
  const std::size_t blocks = (imageLength - kSector4kReserved) / 256;
  const double wire = static_cast<double>(blocks * 262 + 2) * 10 / 115200;
  std::printf("\nWhole update of the simulated PLC pacing its line (BT600, %zu blocks, transfer "
              "alone %.1f s on the wire)\n",
              blocks, wire);

  std::unique_ptr<ScratchImage> imageFile;
  std::vector<std::string> cliArgs{o.cli, "--yes"};
  if (!o.full) {
    const BenchImage image(imageLength);
    imageFile = std::make_unique<ScratchImage>(image.bytes());
    if (imageFile->path().empty()) {
      verdict.Check("the image file was written", false);
      return;
    }
  }

  // The simulated PLC compares what it receives with the image: the embedded one by default. It
  // stays on the line after the update, as a PLC does, so that the wall time is what the
  // technician waits for (the quiet line after the last ACK included); it is stopped once the
  // command line has ended, and says then whether the image arrived intact.
  std::vector<std::string> simArgs{o.sim, "--model", "BT600", "--pace"};
  if (imageFile) simArgs.insert(simArgs.end(), {"--expect-image", imageFile->path()});
  Child sim(simArgs);
  const std::string slave = SimulatorPort(sim);
  if (slave.empty()) {
    std::printf("  the simulated PLC did not report its pseudo-terminal\n");
    verdict.Check("the simulated PLC started", false);
    return;
  }
  cliArgs.insert(cliArgs.end(), {"--port", slave});
  if (imageFile) cliArgs.insert(cliArgs.end(), {"--image", imageFile->path()});

  const ChildUsage run = RunChild(cliArgs, wire * 2 + 120);
  const PlcVerdict plc = StopSimulator(sim);
  PrintUsage("paced update", run);
  std::printf("  final message: \"%s\"; simulated PLC: %s\n", LastLine(run.output).c_str(),
              plc.intact ? "image received intact" : "image NOT received intact");
  const double share = run.cpuSeconds() / run.wallSeconds * 100;
  std::printf("  CPU share of wall time %.3f %% (goal <= 1 %%)\n", share);
  std::printf("  peak RSS %ld KiB; image %zu KiB%s\n", run.peakRssKiB, imageLength / 1024,
              o.full ? " (embedded, read where it lies)" : " (read from --image into memory)");
  verdict.Check("the paced update ends with status 0", run.exitStatus == 0 && !run.timedOut);
  verdict.Check("the simulated PLC received the image intact", plc.intact);
  verdict.Goal("CPU share of the paced update <= 1 %", share <= 1);
  if (silent != nullptr && o.full) {
    const long grown = run.peakRssKiB - silent->run.peakRssKiB;
    std::printf("  above the silent run (same program, image untouched): %ld KiB, %.2f x the %zu "
                "KiB sent, which come into memory as they are read; a copy of the image would "
                "add another %zu KiB of its own\n",
                grown, static_cast<double>(grown) / (static_cast<double>(blocks) / 4.0), blocks / 4,
                imageLength / 1024);
    // The argument needs a silent run that left the image's pages unread.
    verdict.Check("the silent run read less than half of the image's pages",
                  silent->run.peakRssKiB - silent->listing.peakRssKiB <
                      static_cast<long>(imageLength / 1024 / 2));
    verdict.Goal("the image is not copied (peak RSS above the silent run < the image)",
                 grown < static_cast<long>(imageLength / 1024));
  }
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) {
  using namespace norvane::bench;
  Options o;
  bool onlySilent = false, onlyPaced = false;
  BenchOptions options("norvane-bench-cli-usage",
                       "What the command line costs the machine while it waits on the line: a "
                       "handshake with a\nsilent PLC, and a whole update of the simulated PLC "
                       "pacing its line.");
  AddOptions(options, o, onlySilent, onlyPaced);
  if (const int status = options.Parse(argc, argv); status >= 0) return status;
  o.silent = !onlyPaced;
  o.paced = !onlySilent;
  Verdict verdict;
  SilentResult silent;
  if (o.silent) silent = Silent(o, verdict);
  if (o.paced) Paced(o, o.silent ? &silent : nullptr, verdict);
  return verdict.Finish();
}
