// The desktop program's command line (--port, the arguments it ignores, --help and --version,
// Qt's own options left to Qt, a trace that is the history or the port refused), and what a
// named port does to the window's port list and to the link an update opens.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/qt/desktop_options.h"
#include "app/qt/drop_down_list.h"
#include "app/qt/window_layout.h"
#include "build_config.h"
#include "core/image_resource.h"
#include "link/port_list.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/scratch_folder.h"

namespace norvane::testing {
namespace {

TEST(DesktopOptions, ReadsPortInBothFormsAndIgnoresTheRest) {
  const struct {
    QStringList arguments;
    std::optional<std::string> port;
    const char* error;  // a part of the sentence; nullptr: accepted
    QStringList ignored;
  } cases[] = {
      {{}, std::nullopt, nullptr, {}},
      {{"--port", "/dev/pts/3"}, "/dev/pts/3", nullptr, {}},
      {{"--port=/dev/pts/3"}, "/dev/pts/3", nullptr, {}},
      {{"--port", "--port"}, "--port", nullptr, {}},  // the value is taken as it is
      {{"--port"}, std::nullopt, "--port needs the name of a serial port.", {}},
      {{"--port="}, std::nullopt, "--port needs the name of a serial port.", {}},
      {{"--port", ""}, std::nullopt, "--port needs the name of a serial port.", {}},
      {{"--port=a", "--port", "b"}, std::nullopt, "--port is given more than once.", {}},
      // A launcher's extra argument, a file dropped on the program: the window starts all the
      // same, and each is said once.
      {{"--baud", "9600"}, std::nullopt, nullptr, {"--baud", "9600"}},
      {{"/home/tech/new.bin", "--port", "ttyUSB0"}, "ttyUSB0", nullptr, {"/home/tech/new.bin"}},
      {{"--port", "ttyUSB0\n"},
       std::nullopt,
       "The name given with --port holds control characters.",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const ParsedDesktopOptions parsed = ParseDesktopOptions(c.arguments);
    if (c.error == nullptr) {
      EXPECT_TRUE(parsed.ok()) << parsed.error.toStdString();
      EXPECT_EQ(parsed.options.port, c.port);
      EXPECT_EQ(parsed.ignored, c.ignored);
    } else {
      EXPECT_EQ(parsed.error.toStdString(), c.error);
    }
  }
}

// The program itself, with a state folder of its own and the platform from its command line.
QProcessEnvironment ProgramEnvironment(const QString& stateDir) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("QT_QPA_PLATFORM");
  environment.insert("XDG_STATE_HOME", stateDir);
  return environment;
}

// Qt takes its own options before the program reads the rest, so that "-platform offscreen" and
// the like still work beside --port; a --port given wrongly is refused before the window opens.
TEST(DesktopOptions, TheProgramLeavesQtsOptionsToQtAndRefusesAWrongPort) {
  QTemporaryDir state;
  QProcess program;
  program.setProcessEnvironment(ProgramEnvironment(state.path()));
  program.start(QStringLiteral(NORVANE_DESKTOP_PROGRAM),
                {"-platform", "offscreen", "-style", "fusion", "--port"});
  ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
  const std::string err = program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 2) << err;
  EXPECT_NE(err.find("norvane-fwupdate: --port needs the name of a serial port.\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("usage: norvane-fwupdate [--port NAME]"), std::string::npos) << err;
  EXPECT_NE(err.find("  --history-file FILE  "), std::string::npos) << err;
  for (std::size_t start = 0, end; (end = err.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(end - start, 80u) << err.substr(start, end - start);
  }
  EXPECT_EQ(err.find("fusion"), std::string::npos) << "Qt's options are Qt's: " << err;
  std::size_t named = 0;
  for (std::size_t at = err.find("-platform"); at != std::string::npos;
       at = err.find("-platform", at + 1)) {
    ++named;
  }
  EXPECT_EQ(named, 1u) << "only the usage names -platform: " << err;
}

// An argument the program does not know is said on stderr and the window starts; its event loop
// then ends on SIGTERM with the status a signal gives.
TEST(DesktopOptions, AnUnknownArgumentIsSaidAndTheWindowStartsAllTheSame) {
  QTemporaryDir state;
  QProcess program;
  program.setProcessEnvironment(ProgramEnvironment(state.path()));
  program.start(QStringLiteral(NORVANE_DESKTOP_PROGRAM),
                {"-platform", "offscreen", "--verbose", "/tmp/new firmware.bin"});
  ASSERT_TRUE(program.waitForStarted(30000));
  std::string err;
  const auto said = [&](const std::string& what) { return err.find(what) != std::string::npos; };
  const std::string verbose = "norvane-fwupdate: \"--verbose\" is not an option of this "
                              "program; it is ignored (norvane-fwupdate --help lists the options).";
  const std::string file = "norvane-fwupdate: \"/tmp/new firmware.bin\" is not an option";
  ASSERT_TRUE(WaitFor(
      [&] {
        program.waitForReadyRead(50);
        err += program.readAllStandardError().toStdString();
        return said(verbose) && said(file);
      },
      std::chrono::seconds(30)))
      << err;
  EXPECT_EQ(program.state(), QProcess::Running) << "the window did not stay: " << err;
  // The window's own handling of the signal, not its default action.
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 128 + SIGTERM);
  EXPECT_FALSE(said("offscreen")) << err;
}

// --help and --version need no display: they are answered before Qt starts.
TEST(DesktopOptions, HelpAndVersionArePrintedWithoutADisplay) {
  const struct {
    const char* argument;
    std::vector<std::string> lines;
  } cases[] = {
      {"--help",
       {"usage: norvane-fwupdate [--port NAME] [--trace FILE] [--history-file FILE]",
        "  --trace FILE ", "  --history-file FILE ", "  --help ", "  --version "}},
      {"-h", {"usage: norvane-fwupdate [--port NAME] [--trace FILE] [--history-file FILE]"}},
      {"--version",
       {std::string("norvane-fwupdate ") + build::kVersion,
        std::string("embedded image: ") + build::kImageBuildName,
        std::string("embedded image SHA-256: ") + kEmbeddedImageSha256, "model: BT600"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    QTemporaryDir state;
    QProcessEnvironment environment = ProgramEnvironment(state.path());
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(display);
    QProcess program;
    program.setProcessEnvironment(environment);
    // After an ignored argument and a value of --port, which asks for nothing.
    program.start(QStringLiteral(NORVANE_DESKTOP_PROGRAM),
                  {"extra", "--port", "ttyUSB0", c.argument});
    ASSERT_TRUE(program.waitForFinished(30000));
    const std::string out = program.readAllStandardOutput().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardError().toStdString(), "");
    for (const std::string& line : c.lines) {
      EXPECT_NE(out.find(line), std::string::npos) << line << " in:\n" << out;
    }
  }
}

// Without a display (and no platform chosen for Qt) the window cannot open: a sentence that
// says why and a usage status, not Qt's abort and its advice to reinstall.
TEST(DesktopOptions, WithoutADisplayTheProgramSaysSo) {
  QTemporaryDir state;
  QProcessEnvironment environment = ProgramEnvironment(state.path());
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(variable);
  }
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(NORVANE_DESKTOP_PROGRAM), {});
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 2);
  EXPECT_EQ(program.readAllStandardError().toStdString(),
            "norvane-fwupdate: there is no display to open the window on (neither DISPLAY nor "
            "WAYLAND_DISPLAY is set). Start it on the desktop, or update from a terminal with "
            "norvane-fwupdate-cli.\n");
}

// A trace and a history that are one file, a trace that is the port named, or a history that can
// take no record (a folder, a pipe) end the program before its window opens and before anything
// is written.
TEST(DesktopOptions, TheProgramRefusesATraceThatIsItsHistoryOrThePort) {
  const test::ScratchFolder scratch("desktop-clash");
  const std::string history = scratch.Path("history.jsonl");
  { std::ofstream(history) << "{}\n"; }
  const std::string folder = history + ".folder";
  const std::string fifo = history + ".fifo";
  std::filesystem::create_directories(folder);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    QStringList arguments;
    std::string error;
  } cases[] = {
      {{"--trace", QString::fromStdString(history), "--history-file",
        QString::fromStdString(history)},
       "The trace file " + history + " and the history file " + history + " are one file"},
      {{"--port", "/dev/null", "--trace=/dev/null", "--history-file",
        QString::fromStdString(history)},
       "The trace file /dev/null is the port /dev/null"},
      {{"--history-file", QString::fromStdString(folder)},
       "The history file " + folder + " is a folder, not a file"},
      {{"--history-file=" + QString::fromStdString(fifo)},
       "The history file " + fifo + " is not a plain file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess program;
    program.start(QStringLiteral(NORVANE_DESKTOP_PROGRAM),
                  QStringList{"-platform", "offscreen"} + c.arguments);
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 2) << err;
    EXPECT_NE(err.find("norvane-fwupdate: " + c.error), std::string::npos) << err;
    std::ifstream in(history);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{}\n");
  }
}

// Records which link each open asks for; every open fails.
class RecordingLinks final : public LinkProvider {
 public:
  OpenResult OpenComPort(const std::string& name) override { return Record("port " + name); }
  OpenResult OpenUsbDevice() override { return Record("USB search"); }
  std::vector<std::string> opens() {
    std::lock_guard<std::mutex> lock(mutex_);
    return opens_;
  }

 private:
  OpenResult Record(std::string what) {
    std::lock_guard<std::mutex> lock(mutex_);
    opens_.push_back(std::move(what));
    return {nullptr, "no device is connected"};
  }
  std::mutex mutex_;
  std::vector<std::string> opens_;
};

std::vector<std::string> Entries(QComboBox& list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list.count(); ++i) entries.push_back(list.itemText(i).toStdString());
  return entries;
}

// Starts a run and presses OK on its one message; returns the message's text.
std::string RunOnce(MainWindow& window) {
  window.startButton().click();
  QMessageBox* box = WaitForMessageBox(window);
  if (box == nullptr) return "(no message box)";
  const std::string text = Seen(*box).text;
  PressOk(*box);
  WaitFor([&] { return !window.RunInProgress(); });
  return text;
}

TEST(PortOption, AUsbModelListsTheNamedPortSelectedAndOpensItInPlaceOfTheSearch) {
  RecordingLinks links;
  EnsureApplication();
  SharedState state;
  NoWaitClock clock;
  const ParsedDesktopOptions parsed = ParseDesktopOptions({"--port", "/dev/pts/7"});
  ASSERT_TRUE(parsed.ok());
  MainWindow window(state, links, clock, build::kImageBuildName, parsed.options.port);
  window.show();
  QApplication::setActiveWindow(&window);

  ASSERT_EQ(state.selectedPLC, "BT600");
  // Beside "USB", in the list's byte order.
  EXPECT_EQ(Entries(window.portList()), (std::vector<std::string>{"/dev/pts/7", "USB"}));
  EXPECT_EQ(window.portList().currentText().toStdString(), "/dev/pts/7");
  EXPECT_EQ(state.selectedComPort.Get(), "/dev/pts/7");
  EXPECT_EQ(RunOnce(window), "CANNOT open USB Port!!!");
  EXPECT_EQ(links.opens(), (std::vector<std::string>{"port /dev/pts/7"}));

  // The operator picks "USB": the USB device search again.
  window.portList().setFocus();
  PressKey(window, Qt::Key_Down);
  EXPECT_EQ(state.selectedComPort.Get(), "USB");
  EXPECT_EQ(RunOnce(window), "CANNOT open USB Port!!!");
  EXPECT_EQ(links.opens(), (std::vector<std::string>{"port /dev/pts/7", "USB search"}));
}

TEST(PortOption, AComPortModelAddsTheNamedPortToThePresentOnesAndSelectsIt) {
  RecordingLinks links;
  EnsureApplication();
  SharedState state;
  NoWaitClock clock;
  const std::vector<std::uint8_t> small(4096, 0x5A);  // fits TN5
  state.suppliedImage = std::span<const std::uint8_t>(small);
  MainWindow window(state, links, clock, "TN5_v2.00_20230328.bin",
                    ParseDesktopOptions({"--port=/dev/pts/7"}).options.port);
  window.show();
  QApplication::setActiveWindow(&window);

  ASSERT_EQ(state.selectedPLC, "TN5");
  std::vector<std::string> expected = ListSerialPorts();
  expected.insert(expected.begin(), "/dev/pts/7");  // '/' sorts before any kernel name
  EXPECT_EQ(Entries(window.portList()), expected);
  EXPECT_EQ(window.portList().currentText().toStdString(), "/dev/pts/7");
  EXPECT_EQ(state.selectedComPort.Get(), "/dev/pts/7");
  EXPECT_EQ(RunOnce(window), "CANNOT open /dev/pts/7 Port!!!");
  EXPECT_EQ(links.opens(), (std::vector<std::string>{"port /dev/pts/7"}));
}

// A stable by-path name is far wider than the list: the closed list shows it elided in the
// middle, so that its distinguishing end shows, and the whole name is the tooltip, of the list
// and of its entry in the open list. The list keeps its size and place.
TEST(PortOption, ALongPortNameIsElidedInTheMiddleWithTheWholeNameAsItsTooltip) {
  const std::string name = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2.4:1.0-port0";
  RecordingLinks links;
  EnsureApplication();
  SharedState state;
  NoWaitClock clock;
  MainWindow window(state, links, clock, build::kImageBuildName, name);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto& list = dynamic_cast<DropDownList&>(window.portList());
  EXPECT_EQ(list.geometry(), layout::kPortList);
  ASSERT_EQ(list.currentText().toStdString(), name);

  const QString shown = list.ShownText();
  EXPECT_TRUE(shown.startsWith("/")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("-port0")) << "the end tells the ports apart: " << shown.toStdString();
  EXPECT_LE(list.fontMetrics().horizontalAdvance(shown), list.width());
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_LT(shown.size(), static_cast<qsizetype>(name.size()));
  EXPECT_EQ(list.toolTip().toStdString(), name);
  EXPECT_EQ(list.itemData(0, Qt::ToolTipRole).toString().toStdString(), name);
  EXPECT_EQ(list.view()->textElideMode(), Qt::ElideMiddle);

  // A short entry is shown whole; the tooltip follows the selection.
  list.setCurrentIndex(1);
  EXPECT_EQ(list.ShownText().toStdString(), "USB");
  EXPECT_EQ(list.toolTip().toStdString(), "USB");
}

}  // namespace
}  // namespace norvane::testing

namespace norvane::testing {
namespace {

// The station window with an image the pin refuses, or with options it cannot take, ends before
// any window opens, with the sentence on stderr and status 2.
TEST(StationWindowProgram, RefusesAPinnedOtherImageAndWrongOptionsBeforeAnyWindow) {
  const struct {
    QStringList arguments;
    std::string says;
  } cases[] = {
      {{"--station", "--expect-sha256", QString(64, QLatin1Char('0'))}, "0000000000"},
      {{"--station", "--replug-timeout", "0"}, "The option --replug-timeout needs"},
      {{"--replug-timeout", "5"}, "go with --station"},
      {{"--station", "--trace", "t.txt"}, "it cannot be given with --station"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QTemporaryDir state;
    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment(state.path()));
    program.setWorkingDirectory(state.path());
    program.start(QStringLiteral(NORVANE_DESKTOP_PROGRAM),
                  QStringList{"-platform", "offscreen"} + c.arguments);
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 2) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace norvane::testing
