// norvane-plcsim: the simulated PLC on a pseudo-terminal, for people and scripts.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "build_config.h"
#include "core/image_resource.h"
#include "core/model_catalogue.h"
#include "sim/plcsim_options.h"
#include "sim/pty_server.h"
#include "sim/sim_model.h"
#include "sim/trace_replay.h"

using namespace norvane;
using namespace norvane::sim;

namespace {

// Falls back to BT600 when the name derived from the build's image is not one the simulator can
// play.
std::string DefaultModel() {
  const std::string model = ModelFromBuildName(build::kImageBuildName);
  return FindSimModel(model) ? model : "BT600";
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The run's last line: whether anything asked the PLC to enter its loader, to erase or to
// write, so that a read-only look can be confirmed from outside.
std::string TouchSummary(const SimReport& report) {
  if (report.Untouched()) return "untouched: no loader request, no erase and no write came";
  const SimCounters& c = report.counters;
  return std::to_string(c.LoaderRequests()) + " loader requests, " +
         std::to_string(c.Of(Request::LoaderErase)) + " erase steps and " +
         std::to_string(c.Of(Request::Block)) + " block frames came";
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// --replay: the PLC of a trace. Its one sentence goes to standard output when the host followed
// the trace, to standard error when it departed.
int Replay(const PlcsimOptions& options) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadFile(options.replayPath, bytes, error)) {
    std::fprintf(stderr, "norvane-plcsim: %s\n", error.c_str());
    return 2;
  }
  const trace::TraceScript script =
      trace::ReadTrace(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (script.events.empty()) {
    std::fprintf(stderr, "norvane-plcsim: %s holds no trace to replay%s%s\n",
                 options.replayPath.c_str(), script.problem.empty() ? "" : ": ",
                 script.problem.c_str());
    return 2;
  }
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    signal(sig, SIG_DFL);
    sigaddset(&stopSignals, sig);
  }
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  const int stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  const ReplayResult result =
      ReplayTrace(script,
                  {.timeScale = options.timeScale, .linkPath = options.linkPath, .stopFd = stopFd},
                  stdout);
  if (stopFd >= 0) close(stopFd);
  std::fprintf(result.status == 0 ? stdout : stderr, "norvane-plcsim: %s\n",
               result.message.c_str());
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  PlcsimOptions options;
  options.config.model = DefaultModel();
  std::string error;
  if (!ParsePlcsimOptions({argv + 1, argv + argc}, options, error)) {
    std::fprintf(stderr, "norvane-plcsim: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(PlcsimHelp(DefaultModel()).c_str(), stdout);
    return 0;
  }
  if (options.listModels) {
    // SimModelNames() is "A, B, C": one a line.
    for (const char c : SimModelNames()) {
      if (c == ',') {
        std::putchar('\n');
      } else if (c != ' ') {
        std::putchar(c);
      }
    }
    std::putchar('\n');
    return 0;
  }
  if (options.version) {
    std::printf("norvane-plcsim %s\n", build::kVersion);
    return 0;
  }
  if (!options.replayPath.empty()) return Replay(options);

  // The image it expects: a file, a length, or this build's embedded image.
  std::vector<std::uint8_t> expected;
  const ImageResource embedded = FindImageResource();
  if (!options.expectImageFile.empty()) {
    if (!ReadFile(options.expectImageFile, expected, error)) {
      std::fprintf(stderr, "norvane-plcsim: %s\n", error.c_str());
      return 2;
    }
    options.config.expectedImage = std::span<const std::uint8_t>(expected);
  } else if (!options.lengthGiven && embedded.bytes != nullptr) {
    options.config.expectedImage = std::span<const std::uint8_t>(embedded.bytes, embedded.size);
  }

  // Ctrl-C and termination are taken by sigtimedwait below, in this thread only.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A shell starts background jobs with SIGINT ignored; an ignored signal would never arrive.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
  // A script that has read what it needs may close its end of stdout: the last line is then
  // lost, the exit status (the verdict of --once) is not.
  signal(SIGPIPE, SIG_IGN);

  const std::string model = options.config.model;
  const bool loader = options.config.startMode == PlcMode::Loader;
  const std::uint32_t length = ExpectedImageLength(options.config);
  auto server = PtyServer::Open(options.config, {.linkPath = options.linkPath}, error);
  if (!server) {
    std::fprintf(stderr, "norvane-plcsim: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", server->SlavePath().c_str());
  std::fflush(stdout);
  if (!options.quiet) {
    std::fprintf(stderr, "norvane-plcsim: %s in %s mode on %s%s%s, expecting a %u-byte image%s\n",
                 model.c_str(), loader ? "loader" : "application", server->SlavePath().c_str(),
                 options.linkPath.empty() ? "" : " (link ",
                 options.linkPath.empty() ? "" : (options.linkPath + ")").c_str(), length,
                 options.config.expectedImage ? " and comparing it byte for byte" : "");
  }

  std::size_t violationsShown = 0;
  auto showViolations = [&](const std::vector<std::string>& list) {
    for (; violationsShown < list.size(); ++violationsShown) {
      std::fprintf(stderr, "norvane-plcsim: violation: %s\n", list[violationsShown].c_str());
    }
  };
  int updatesShown = 0;
  int hostOpens = 0;
  int status = 0;
  bool running = true;
  // --once: the update is complete, and the PLC stays on the line until the host has closed its
  // port (as a PLC does; the host's last check watches the line for a while after the last
  // reply), at most kLeaveAfterUpdate ticks.
  constexpr int kLeaveAfterUpdate = 50;  // 10 s
  int leaving = -1;
  while (running) {
    const timespec tick{0, 200'000'000};
    siginfo_t info;
    if (sigtimedwait(&stopSignals, &info, &tick) > 0) break;

    const PtyServer::Status now = server->CurrentStatus();
    if (leaving >= 0) {
      if (now.counters.hostCloses >= now.counters.hostOpens || ++leaving >= kLeaveAfterUpdate) {
        running = false;
      }
      continue;
    }
    if (now.violations > violationsShown) showViolations(server->Violations());
    if (!options.quiet && now.counters.hostOpens != hostOpens) {
      hostOpens = now.counters.hostOpens;
      std::fprintf(stderr,
                   "norvane-plcsim: the host opened the port (%d so far); the PLC is in "
                   "its %s\n",
                   hostOpens, now.mode == PlcMode::Loader ? "loader" : "firmware");
    }
    if (now.counters.updatesCompleted == updatesShown) continue;
    updatesShown = now.counters.updatesCompleted;
    const SimReport report = server->Report();
    showViolations(report.violations);
    const bool clean = report.violations.empty();
    if (clean && options.config.expectedImage) {
      std::printf("norvane-plcsim: received the image byte for byte: %zu bytes in %d blocks\n",
                  report.image.size(), report.counters.blocksAccepted);
    } else {
      std::printf("norvane-plcsim: received an image of %zu bytes in %d blocks%s\n",
                  report.image.size(), report.counters.blocksAccepted,
                  clean ? "" : ", with violations (see above)");
    }
    std::fflush(stdout);
    if (!options.saveImage.empty() && !WriteFile(options.saveImage, report.image)) {
      std::fprintf(stderr, "norvane-plcsim: cannot write %s: %s\n", options.saveImage.c_str(),
                   std::strerror(errno));
      status = 1;
    }
    if (options.once) {
      if (!clean) status = 1;
      leaving = 0;
    }
  }
  server->Stop();
  const auto violations = server->Violations();
  showViolations(violations);
  std::printf("norvane-plcsim: %s\n", TouchSummary(server->Report()).c_str());
  if (options.once && (!violations.empty() || updatesShown == 0)) status = 1;
  return status;
}
