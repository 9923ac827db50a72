// The desktop program at rest, on Qt's offscreen platform (or the display in $DISPLAY with
// --platform xcb):
//
//   start-up   time from starting the process to the first painted window: the bench starts a
//              child that builds the very window the program builds (norvane_qt_window, as in
//              app/qt/main.cpp) and reports through a pipe when its first paint has been done;
//   idle CPU   CPU time of the idle window repainting ten times a second, as a share of one
//              core: measured inside that child (with the count of its repaints, to show the
//              timer is running) and, without any hook, on the shipped norvane-fwupdate from
//              outside (scheduler time of all its threads, /proc/PID/task/*/schedstat).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/main_window.h"
#include "app/qt/status_panel.h"
#include "bench/bench_options.h"
#include "bench/child_process.h"
#include "bench/goal_verdict.h"
#include "bench/sample_stats.h"
#include "core/shared_state.h"
#include "link/clock.h"
#include "link/system_links.h"

#ifndef NORVANE_BENCH_DESKTOP
#define NORVANE_BENCH_DESKTOP ""
#endif

namespace norvane::bench {
namespace {

constexpr const char* kChildFlag = "--window-child";

double CpuSecondsOfSelf() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Counts the window's own paints and notes the first one.
class PaintWatch : public QObject {
 public:
  int paints = 0;
  std::function<void()> onFirstPaint;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (paints++ == 0 && onFirstPaint) {
        // Runs once the paint that is starting now has been done.
        QTimer::singleShot(0, onFirstPaint);
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// Where a repaint's CPU time goes: the panel's painters on an image of the window's size, the
// logo apart from the five others, CPU time of the process per call.
void PainterCosts(QWidget& window, const SharedState& state) {
  QImage canvas(window.size(), QImage::Format_RGB32);
  constexpr int kCalls = 100;
  const auto cost = [&](const std::function<void(QPainter&)>& paint) {
    const double cpu0 = CpuSecondsOfSelf();
    for (int i = 0; i < kCalls; ++i) {
      QPainter surface(&canvas);
      surface.setFont(window.font());
      paint(surface);
    }
    return (CpuSecondsOfSelf() - cpu0) / kCalls;
  };
  const double others = cost([&](QPainter& surface) {
    DisplayElapsedTime(surface, state);
    DisplayProgressBar(surface, state);
    DisplayStatus(surface, state);
    DisplayErrCounter(surface, state);
    DisplayDate(surface);
  });
  const double logo = cost([](QPainter& surface) { DisplayLogo(surface); });
  // The whole window at once, its controls and the flush to the platform included.
  const double cpu0 = CpuSecondsOfSelf();
  for (int i = 0; i < kCalls; ++i) window.repaint();
  const double whole = (CpuSecondsOfSelf() - cpu0) / kCalls;
  std::printf("painters: DisplayLogo %.0f us per paint, the five others together %.0f us; a "
              "whole-window repaint %.0f us\n",
              logo * 1e6, others * 1e6, whole * 1e6);
}

// The child: the window of app/qt/main.cpp with a paint watch. Mode "startup" writes to the
// pipe once the window has been painted and leaves; mode "idle" then measures its own CPU time
// and paints over the given seconds, prints them, and leaves.
int WindowChild(int argc, char** argv) {
  const double entered = Now();
  const std::string mode = argc > 2 ? argv[2] : "startup";
  const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
  const char* readyText = std::getenv("NORVANE_BENCH_READY_FD");
  const int readyFd = readyText != nullptr ? std::atoi(readyText) : -1;
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  SharedState state;
  const std::unique_ptr<LinkProvider> links = MakeSystemLinkProvider();
  MainWindow window(state, *links, SystemClock());
  PaintWatch watch;
  window.installEventFilter(&watch);
  double firstPaint = 0;
  watch.onFirstPaint = [&] {
    firstPaint = Now();
    if (readyFd >= 0) {
      const char byte = 1;
      (void)!write(readyFd, &byte, 1);
      close(readyFd);
    }
    std::printf("in-process: main() to first painted window %.1f ms\n",
                (firstPaint - entered) * 1e3);
    if (mode != "idle") {
      app.quit();
      return;
    }
    // Let start-up settle for two seconds, then measure.
    QTimer::singleShot(2000, [&] {
      const double cpu0 = CpuSecondsOfSelf();
      const double t0 = Now();
      const int paints0 = watch.paints;
      QTimer::singleShot(static_cast<int>(seconds * 1000), [&, cpu0, t0, paints0] {
        const double wall = Now() - t0;
        const double cpu = CpuSecondsOfSelf() - cpu0;
        std::printf("idle: %.2f s wall, %.2f ms CPU, %d paints (%.1f per second), "
                    "CPU share %.3f %% of one core\n",
                    wall, cpu * 1e3, watch.paints - paints0, (watch.paints - paints0) / wall,
                    cpu / wall * 100);
        PainterCosts(window, state);
        app.quit();
      });
    });
  };
  window.show();
  return app.exec();
}

struct StartupSample {
  double toPaint = -1;  // seconds from before fork to the child's report
  std::string output;
};

StartupSample MeasureStartup(const std::string& self, const std::vector<std::string>& env) {
  StartupSample s;
  int ready[2];
  if (pipe(ready) != 0) return s;  // the write end must survive exec
  std::vector<std::string> childEnv = env;
  childEnv.push_back("NORVANE_BENCH_READY_FD=" + std::to_string(ready[1]));
  const double start = Now();
  Child child({self, kChildFlag, "startup"}, childEnv);
  close(ready[1]);
  pollfd p{ready[0], POLLIN, 0};
  char byte = 0;
  if (poll(&p, 1, 30000) > 0 && read(ready[0], &byte, 1) == 1) s.toPaint = Now() - start;
  close(ready[0]);
  s.output = child.Wait(30).output;
  return s;
}

// Scheduler time (ns) of every thread of a process; 0 when it is gone.
double ScheduledSeconds(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return 0;
  double total = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(dir + "/" + e->d_name + "/schedstat");
    double ns = 0;
    if (f >> ns) total += ns / 1e9;
  }
  closedir(d);
  return total;
}

void Pause(double seconds) {
  const auto whole = static_cast<time_t>(seconds);
  const timespec t{whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)};
  nanosleep(&t, nullptr);
}

int Main(int argc, char** argv) {
  std::string platform = "offscreen";
  std::string program = NORVANE_BENCH_DESKTOP;
  std::string baseline;  // an earlier build, measured side by side with `program`
  double seconds = 10;
  int startups = 5;
  int rounds = 3;
  BenchOptions options("norvane-bench-desktop",
                       "The desktop program at rest: start-up to the first painted window, and "
                       "the idle window's\nCPU share.");
  options.Option("--platform", platform,
                 "Qt's platform: offscreen (default) or xcb (the display in $DISPLAY)", "NAME",
                 {"offscreen", "xcb"});
  options.Option("--seconds", seconds, "idle time measured per round (default 10)", 1.0, 3600.0);
  options.Option("--rounds", rounds, "idle rounds (default 3)", 1, 1000, "R");
  options.Option("--startups", startups, "start-ups timed (default 5)", 1, 1000);
  options.Option("--program", program,
                 "the shipped program measured from outside (default: this build's)", "PATH");
  options.Option("--baseline", baseline,
                 "an earlier build of it, measured from outside in the same rounds", "PATH");
  if (const int status = options.Parse(argc, argv); status >= 0) return status;
  const std::string self = "/proc/self/exe";
  char selfPath[4096] = {};
  const ssize_t n = readlink(self.c_str(), selfPath, sizeof selfPath - 1);
  if (n <= 0) return kRunBroke;
  std::vector<std::string> env{"QT_QPA_PLATFORM=" + platform};
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) env.push_back("XDG_RUNTIME_DIR=/tmp");

  std::printf("Desktop program on the %s platform\n", platform.c_str());
  std::vector<double> startup;
  for (int i = 0; i < startups; ++i) {
    const StartupSample s = MeasureStartup(selfPath, env);
    if (s.toPaint < 0) {
      std::printf("  start-up %d: no painted window within 30 s\n%s", i + 1, s.output.c_str());
      std::printf("verdict: no window was painted, nothing was measured (exit %d)\n", kRunBroke);
      return kRunBroke;
    }
    startup.push_back(s.toPaint);
    const std::size_t at = s.output.find("in-process:");
    const std::string inside =
        at == std::string::npos ? "" : s.output.substr(at, s.output.find('\n', at) - at);
    std::printf("  start-up %d: %.1f ms to the first painted window (%s)\n", i + 1, s.toPaint * 1e3,
                inside.c_str());
  }
  std::printf("  start to first painted window: median %.1f ms, fastest %.1f ms\n",
              Median(startup) * 1e3, Minimum(startup) * 1e3);

  // Idle: the shipped program measured from outside and the instrumented window measuring
  // itself, side by side in each round, so that the machine's mood falls on both.
  std::vector<double> shipped, earlier, instrumented;
  for (int r = 0; r < rounds; ++r) {
    Child window({selfPath, kChildFlag, "idle", std::to_string(seconds)}, env);
    double share = -1, earlierShare = -1;
    if (!program.empty()) {
      Child child({program}, env);
      std::unique_ptr<Child> before;
      if (!baseline.empty()) {
        before = std::make_unique<Child>(std::vector<std::string>{baseline}, env);
      }
      Pause(3);  // start-up done
      const double cpu0 = ScheduledSeconds(child.pid());
      const double before0 = before ? ScheduledSeconds(before->pid()) : 0;
      const double t0 = Now();
      Pause(seconds);
      const double cpu = ScheduledSeconds(child.pid()) - cpu0;
      const double beforeCpu = before ? ScheduledSeconds(before->pid()) - before0 : 0;
      const double wall = Now() - t0;
      share = cpu / wall * 100;
      shipped.push_back(share);
      if (before) {
        earlierShare = beforeCpu / wall * 100;
        earlier.push_back(earlierShare);
      }
      // ~Child ends them (by their ids): the windows have no run in progress.
    }
    const ChildUsage u = window.Wait(seconds + 30);
    const std::size_t at = u.output.find("idle:");
    if (at == std::string::npos) {
      std::printf("  round %d: the instrumented window gave no figure\n%s", r + 1,
                  u.output.c_str());
      std::printf("verdict: the idle figure is missing (exit %d)\n", kRunBroke);
      return kRunBroke;
    }
    const std::size_t shareAt = u.output.find("CPU share ", at);
    if (shareAt != std::string::npos) {
      instrumented.push_back(std::atof(u.output.c_str() + shareAt + 10));
    }
    std::printf("  round %d: %s idle %.3f %% of one core", r + 1,
                program.substr(program.rfind('/') + 1).c_str(), share);
    if (earlierShare >= 0) std::printf(", earlier build %.3f %%", earlierShare);
    std::printf("; window with paint count %s", u.output.substr(at).c_str());
  }
  if (!earlier.empty()) {
    std::printf("  idle CPU share, median of %d rounds side by side: this build %.3f %%, the "
                "earlier build %.3f %%\n",
                rounds, Median(shipped), Median(earlier));
  }
  std::printf("  idle CPU share, median of %d rounds: shipped program %.3f %%, instrumented "
              "window %.3f %%   (goal <= 1 %% of one core)\n",
              rounds, Median(shipped), Median(instrumented));
  Verdict verdict;
  if (!program.empty()) {
    verdict.Goal("idle CPU share of the shipped program <= 1 % of one core", Median(shipped) <= 1);
  }
  verdict.Goal("idle CPU share of the instrumented window <= 1 % of one core",
               Median(instrumented) <= 1);
  return verdict.Finish();
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == norvane::bench::kChildFlag) {
    return norvane::bench::WindowChild(argc, argv);
  }
  return norvane::bench::Main(argc, argv);
}
