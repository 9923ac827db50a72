// The desktop program's --port option: how the command line is read (Qt's own options left to
// Qt, a trace that is the history or the port refused), and what a named port does to the
// window's port list and to the link an update opens.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/qt/desktop_options.h"
#include "link/port_list.h"
#include "tests/gui/gui_fixture.h"

namespace norvane::testing {
namespace {

TEST(DesktopOptions, ReadsPortInBothFormsAndRefusesTheRest) {
  const struct {
    QStringList arguments;
    std::optional<std::string> port;
    const char* error;  // a part of the sentence; nullptr: accepted
  } cases[] = {
      {{}, std::nullopt, nullptr},
      {{"--port", "/dev/pts/3"}, "/dev/pts/3", nullptr},
      {{"--port=/dev/pts/3"}, "/dev/pts/3", nullptr},
      {{"--port", "--port"}, "--port", nullptr},  // the value is taken as it is
      {{"--port"}, std::nullopt, "--port needs the name of a serial port."},
      {{"--port="}, std::nullopt, "--port needs the name of a serial port."},
      {{"--port", ""}, std::nullopt, "--port needs the name of a serial port."},
      {{"--port=a", "--port", "b"}, std::nullopt, "--port is given more than once."},
      {{"--baud", "9600"}, std::nullopt, "Unknown argument: --baud"},
      {{"/dev/ttyUSB0"}, std::nullopt, "Unknown argument: /dev/ttyUSB0"},
      {{"--port", "ttyUSB0\n"}, std::nullopt,
       "The name given with --port holds control characters."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const ParsedDesktopOptions parsed = ParseDesktopOptions(c.arguments);
    if (c.error == nullptr) {
      EXPECT_TRUE(parsed.ok()) << parsed.error.toStdString();
      EXPECT_EQ(parsed.options.port, c.port);
    } else {
      EXPECT_EQ(parsed.error.toStdString(), c.error);
    }
  }
}

// The program itself: Qt takes its own options before the program reads the rest, so that
// "-platform offscreen" and the like still work beside --port.
TEST(DesktopOptions, TheProgramLeavesQtsOptionsToQt) {
  const struct {
    QStringList arguments;
    const char* error;
  } cases[] = {
      {{"-platform", "offscreen", "--port"}, "--port needs the name of a serial port."},
      {{"-platform", "offscreen", "--port=/dev/null", "--verbose"}, "Unknown argument: --verbose"},
      {{"-platform", "offscreen", "-style", "fusion", "extra"}, "Unknown argument: extra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");  // the platform comes from the command line
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(NORVANE_DESKTOP_PROGRAM), c.arguments);
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2) << err;
    EXPECT_NE(err.find(std::string("norvane-fwupdate: ") + c.error + "\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("usage: norvane-fwupdate [--port NAME]"), std::string::npos) << err;
    EXPECT_NE(err.find("  --history-file FILE  "), std::string::npos) << err;
    for (std::size_t start = 0, end; (end = err.find('\n', start)) != std::string::npos;
         start = end + 1) {
      EXPECT_LE(end - start, 80u) << err.substr(start, end - start);
    }
    std::size_t named = 0;
    for (std::size_t at = err.find("-platform"); at != std::string::npos;
         at = err.find("-platform", at + 1)) {
      ++named;
    }
    EXPECT_EQ(named, 1u) << "only the usage line names -platform: " << err;
  }
}

// A trace and a history that are one file, or a trace that is the port named, end the program
// before its window opens and before anything is written.
TEST(DesktopOptions, TheProgramRefusesATraceThatIsItsHistoryOrThePort) {
  const std::string history = (std::filesystem::temp_directory_path() /
                               ("norvane-desktop-clash-" + std::to_string(::getpid()) + ".jsonl"))
                                  .string();
  { std::ofstream(history) << "{}\n"; }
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
  std::filesystem::remove(history);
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

}  // namespace
}  // namespace norvane::testing
