// norvane-fwupdate: the desktop program. The model and the image are fixed by the build and the
// port is chosen in the window; --port NAME names a port for the list (see
// app/qt/desktop_options.h), --trace and --history-file are the support options. Qt's own
// options are taken by QApplication first; --help and --version are answered before Qt starts,
// so that they need no display.
#include <QApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/qt/carried_fonts.h"
#include "app/qt/close_signals.h"
#include "app/qt/desktop_options.h"
#include "app/qt/main_window.h"
#include "app/qt/program_exit.h"
#include "app/qt/station_options.h"
#include "app/qt/station_start.h"
#include "app/qt/station_window.h"
#include "app/qt/window_history.h"
#include "app/qt/window_station.h"
#include "build_config.h"
#include "core/shared_state.h"
#include "frontend/desktop_start.h"
#include "frontend/info_request.h"
#include "frontend/interrupted_message.h"
#include "frontend/support_options.h"
#include "link/clock.h"
#include "link/system_links.h"
#include "link/trace/trace_sink.h"
#include "records/history.h"
#include "text/terminal_text.h"

namespace {

// The platform's links, made once the window exists, so that their reads and writes watch the
// window's stop and a confirmed close ends one under way at once.
class LinksOfTheWindow final : public norvane::LinkProvider {
 public:
  std::unique_ptr<norvane::LinkProvider> inner;
  norvane::OpenResult OpenComPort(const std::string& name) override {
    return inner->OpenComPort(name);
  }
  norvane::OpenResult OpenUsbDevice() override { return inner->OpenUsbDevice(); }
};

// Whether Qt has a display to open the window on. Without one Qt aborts (status 134) with
// "Reinstalling the application may fix this problem", which it will not: the program says so
// itself and ends with a usage status. A platform chosen by QT_QPA_PLATFORM or -platform
// (offscreen, vnc, ...) is Qt's to judge.
bool HasDisplay(int argc, char** argv) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "-platform") return true;
  }
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

std::string Usage() {
  return norvane::DesktopUsage().toStdString() + norvane::frontend::SupportUsage() +
         norvane::StationUsage() + norvane::DesktopUsageTail().toStdString();
}

// The station window (--station): a tile per slot, until the window is closed.
int RunStation(const norvane::frontend::SupportOptions& support,
               const norvane::StationOptions& options) {
  if (support.trace) {
    std::fprintf(stderr, "norvane-fwupdate: %s\n",
                 "The option --trace follows one PLC's link; it cannot be given with --station.");
    return 2;
  }
  const std::string history = support.historyFile ? *support.historyFile
                                                  : norvane::records::DefaultHistoryPath();
  norvane::StationPlan plan = norvane::PlanStation(history, options.replugTimeout,
                                                   options.expectSha256);
  if (!plan.refusal.empty()) {
    std::fprintf(stderr, "norvane-fwupdate: %s\n",
                 norvane::text::TerminalText(plan.refusal).c_str());
    return 2;
  }
  for (const QString& missing : norvane::LoadCarriedFonts()) {
    std::fprintf(stderr, "norvane-fwupdate: %s\n", missing.toLocal8Bit().constData());
  }
  norvane::frontend::RunStop stop;
  plan.settings.links = [&stop] { return norvane::MakeSystemLinkProvider(stop.WakeForLinks()); };
  norvane::WindowStation station(std::move(plan.settings), stop);
  norvane::StationWindow window(station, plan.header, history);
  if (const std::string why = station.Start(); !why.empty()) {
    std::fprintf(stderr, "norvane-fwupdate: %s\n", norvane::text::TerminalText(why).c_str());
    return 1;
  }
  window.show();
  const int status = QApplication::exec();
  station.Close();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  {
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    switch (norvane::frontend::FindInfoRequest(words)) {
      case norvane::frontend::InfoRequest::Help: std::fputs(Usage().c_str(), stdout); return 0;
      case norvane::frontend::InfoRequest::Version:
        std::fputs(norvane::frontend::VersionText().c_str(), stdout);
        return 0;
      case norvane::frontend::InfoRequest::None: break;
    }
  }
  if (!HasDisplay(argc, argv)) {
    std::fputs("norvane-fwupdate: there is no display to open the window on (neither DISPLAY nor "
               "WAYLAND_DISPLAY is set). Start it on the desktop, or update from a terminal with "
               "norvane-fwupdate-cli.\n",
               stderr);
    return 2;
  }
  norvane::CloseSignals closeSignals;  // before Qt starts any thread
  QApplication app(argc, argv);
  // --trace and --history-file first; the rest is the window's own command line.
  std::vector<std::string> words;
  for (const QString& a : QCoreApplication::arguments().mid(1)) words.push_back(a.toStdString());
  const norvane::frontend::SupportOptions support = norvane::frontend::TakeSupportOptions(words);
  const norvane::StationOptions station = norvane::TakeStationOptions(support.rest);
  if (!station.error.empty()) {
    std::fprintf(stderr, "norvane-fwupdate: %s\n%s",
                 norvane::text::TerminalText(station.error).c_str(), Usage().c_str());
    return 2;
  }
  if (station.station) return RunStation(support, station);
  QStringList arguments;
  for (const std::string& word : station.rest) arguments.push_back(QString::fromStdString(word));
  const norvane::ParsedDesktopOptions parsed = norvane::ParseDesktopOptions(arguments);
  if (const std::string why = norvane::frontend::DesktopOptionsError(
          support, parsed.ok() ? std::string() : parsed.error.toLocal8Bit().toStdString());
      !why.empty()) {
    std::fprintf(stderr, "norvane-fwupdate: %s\n%s", norvane::text::TerminalText(why).c_str(),
                 Usage().c_str());
    return 2;
  }
  for (const QString& ignored : parsed.ignored) {
    // The argument as given, its control characters shown as escapes.
    const std::string note = norvane::IgnoredArgumentNote(ignored).toLocal8Bit().toStdString();
    std::fprintf(stderr, "norvane-fwupdate: %s\n", norvane::text::TerminalText(note).c_str());
  }
  // Two names for one file, or the port, are refused before anything is opened for writing; a
  // trace that cannot be written is refused before the window opens.
  norvane::frontend::DesktopFiles files = norvane::frontend::OpenDesktopFiles(support,
                                                                              parsed.options.port);
  if (!files.error.empty()) {
    std::fprintf(stderr, "norvane-fwupdate: %s\n",
                 norvane::text::TerminalText(files.error).c_str());
    return 2;
  }
  const std::unique_ptr<norvane::trace::TraceSink> trace = std::move(files.trace);
  // Said at start-up: without its font the window still opens, but its texts may overlap.
  for (const QString& missing : norvane::LoadCarriedFonts()) {
    std::fprintf(stderr, "norvane-fwupdate: %s\n", missing.toLocal8Bit().constData());
  }
  norvane::SharedState state;
  LinksOfTheWindow links;
  norvane::MainWindow window(state, links, norvane::SystemClock(), norvane::build::kImageBuildName,
                             parsed.options.port, trace.get());
  links.inner = norvane::MakeSystemLinkProvider(window.StopWake());
  const norvane::WindowHistory history(window,
                                       support.historyFile ? *support.historyFile
                                                           : norvane::records::DefaultHistoryPath(),
                                       trace.get());
  // A signal ends the program as a confirmed close does, with the status a signal gives.
  LeaveOnSignals(closeSignals, window);
  window.show();
  const int status = app.exec();
  if (trace) {
    const std::string problem = trace->Close();
    if (!problem.empty()) {
      std::fprintf(stderr, "norvane-fwupdate: %s\n", norvane::text::TerminalText(problem).c_str());
    }
  }
  return norvane::LeaveProgram(window, status);
}
