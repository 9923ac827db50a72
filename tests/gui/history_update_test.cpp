// The desktop program's record of an update through the window: the window wired as the program
// wires it (app/qt/window_history.h), a whole update of a COM-port model against the simulated
// PLC, then the history read back; a history that cannot be written, said in a box of its own
// once the run has ended, the final message unchanged; and an update that the operator closes
// the window on (or that a signal ends), which No lets run to its success and Yes stops,
// recorded as interrupted. Time is scaled ten times.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/common/window_rules.h"
#include "app/qt/close_signals.h"
#include "app/qt/window_history.h"
#include "link/posix/scaled_link_provider.h"
#include "records/history.h"
#include "sim/pty_server.h"
#include "tests/cli/cli_process.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/scaled_clock.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_image.h"
#include "text/sha256.h"

namespace norvane::testing {
namespace {

namespace fs = std::filesystem;
constexpr unsigned kDivisor = 10;
constexpr char kBuildName[] = "TN5_v2.00_20230328.bin";

struct Outcome {
  SeenMessage final;
  std::optional<SeenMessage> warning;  // a box after the final one
  bool warningWhenIdle = false;        // the window was idle when it was shown
  std::string port;
};

// Notes, the moment a box other than the final one is shown, whether the window is idle: its
// run has ended and Start is enabled again.
class IdleAtWarning : public QObject {
 public:
  explicit IdleAtWarning(MainWindow& window) : window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (event->type() == QEvent::Show && box != nullptr &&
        box->text().startsWith(QString::fromUtf8(WindowHistory::kWarningStart))) {
      idle = !window_.RunInProgress() && window_.startButton().isEnabled();
    }
    return false;
  }
  bool idle = false;

 private:
  MainWindow& window_;
};

// One update of a TN5 through the window with its history at `historyPath`.
Outcome UpdateOnce(const std::vector<std::uint8_t>& image, const std::string& historyPath) {
  Outcome outcome;
  sim::SimConfig config;
  config.model = "TN5";
  config.expectedImage = image;
  std::string error;
  auto plc = sim::PtyServer::Open(config, {}, error);
  EXPECT_TRUE(plc) << error;
  if (!plc) return outcome;
  outcome.port = plc->SlavePath();
  const auto links = MakeScaledLinkProvider(kDivisor, build::kUsbVendorId);
  ScaledClock clock(kDivisor);
  EnsureApplication();
  SharedState state;
  state.suppliedImage = std::span<const std::uint8_t>(image);
  MainWindow window(state, *links, clock, kBuildName, plc->SlavePath());
  const WindowHistory history(window, historyPath, nullptr);
  IdleAtWarning idleAtWarning(window);
  qApp->installEventFilter(&idleAtWarning);
  window.show();
  QApplication::setActiveWindow(&window);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.startButton().click();
  QMessageBox* box = WaitForMessageBox(window, std::chrono::seconds(120));
  EXPECT_NE(box, nullptr);
  if (box == nullptr) return outcome;
  outcome.final = Seen(*box);
  PressOk(*box);
  EXPECT_TRUE(WaitFor([&] { return !window.RunInProgress(); }));
  // A warning comes within a moment of the final box, or not at all. It is told by its text:
  // the final box may still be on the list of open boxes while it closes (slow under the
  // sanitizers).
  QMessageBox* warning = nullptr;
  WaitFor(
      [&] {
        for (QMessageBox* open : OpenMessageBoxes(window)) {
          if (open->text().startsWith(QString::fromUtf8(WindowHistory::kWarningStart))) {
            warning = open;
          }
        }
        return warning != nullptr;
      },
      std::chrono::seconds(2));
  if (warning != nullptr) {
    outcome.warning = Seen(*warning);
    outcome.warningWhenIdle = idleAtWarning.idle;
    PressOk(*warning);
  }
  qApp->removeEventFilter(&idleAtWarning);
  plc->WaitForUpdates(1, std::chrono::seconds(10));
  plc->Stop();
  return outcome;
}

class WindowHistoryTest : public ::testing::Test {
 protected:
  test::ScratchFolder scratch_{"gui-history"};
};

TEST_F(WindowHistoryTest, AnUpdateThroughTheWindowLeavesItsRecord) {
  const std::vector<std::uint8_t> image = testkit::TestImage(40'003);
  const std::string path = (scratch_.path() / "state" / "history.jsonl").string();
  const Outcome first = UpdateOnce(image, path);
  EXPECT_EQ(first.final, (SeenMessage{"Firmware update is SUCCESSFUL", "INFORMATION",
                                      QMessageBox::Information}));
  EXPECT_FALSE(first.warning) << first.warning->text;
  const Outcome second = UpdateOnce(image, path);  // the next run appends its own

  const records::HistoryContents history = records::ReadHistory(path);
  ASSERT_EQ(history.error, "");
  ASSERT_EQ(history.lines.size(), 2u);
  ExpectJsonLinesFollow("history-record.schema.json", history.lines[0] + "\n" + history.lines[1],
                        "A record the window appended");
  const auto r = records::ParseHistoryLine(history.lines[0]);
  ASSERT_TRUE(r) << history.lines[0];
  EXPECT_EQ(r->program, "norvane-fwupdate");
  EXPECT_EQ(r->frontEnd, "Linux window");
  EXPECT_EQ(r->message, "Firmware update is SUCCESSFUL");
  EXPECT_TRUE(r->success);
  EXPECT_EQ(r->model, "TN5");
  EXPECT_EQ(r->port, first.port);
  EXPECT_EQ(r->imageLength, image.size());
  EXPECT_EQ(r->imageSha256, text::Sha256Hex(image));
  EXPECT_EQ(r->host, records::HostName());
  EXPECT_LE(r->start, r->end);
  const auto r2 = records::ParseHistoryLine(history.lines[1]);
  ASSERT_TRUE(r2);
  EXPECT_EQ(r2->port, second.port);
  EXPECT_LE(r->end, r2->start) << "the second run has a start of its own";
}

// Said once the run has ended, in a box that holds up nothing: the final box is closed, the
// panel cleared and Start enabled again.
TEST_F(WindowHistoryTest, AHistoryThatCannotBeWrittenIsSaidOnceTheWindowIsIdle) {
  const std::vector<std::uint8_t> image = testkit::TestImage(40'003);
  const Outcome o = UpdateOnce(image, scratch_.path().string());  // a folder
  EXPECT_EQ(o.final, (SeenMessage{"Firmware update is SUCCESSFUL", "INFORMATION",
                                  QMessageBox::Information}));
  ASSERT_TRUE(o.warning);
  EXPECT_EQ(o.warning->caption, "History");
  EXPECT_EQ(o.warning->icon, QMessageBox::Warning);
  EXPECT_TRUE(o.warningWhenIdle);
  EXPECT_EQ(o.warning->text, "This update is not in the history: The history file " +
                                 scratch_.path().string() +
                                 " is a folder, not a file (name a file with --history-file).");
}

// A TN5 update through the window with its history, for the tests that act during its
// programming: the PLC answers every block 2 ms late, so that the programming lasts a second or
// two.
class UpdateToStop {
 public:
  explicit UpdateToStop(const std::string& historyPath) : image_(testkit::TestImage(100'003)) {
    sim::SimConfig config;
    config.model = "TN5";
    config.expectedImage = image_;
    config.faults.push_back(sim::Fault::Late(sim::Request::Block, std::chrono::milliseconds(2), 1,
                                             sim::kEveryOccurrence));
    std::string error;
    plc = sim::PtyServer::Open(config, {}, error);
    EXPECT_TRUE(plc) << error;
    EnsureApplication();
    state.suppliedImage = std::span<const std::uint8_t>(image_);
    window = std::make_unique<MainWindow>(state, *links_, clock_, kBuildName,
                                          plc ? plc->SlavePath() : std::string("/dev/null"));
    history = std::make_unique<WindowHistory>(*window, historyPath, nullptr);
    window->show();
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  ~UpdateToStop() {
    WaitFor([this] { return !window->RunInProgress(); }, std::chrono::seconds(30));
    history.reset();
    window.reset();
    if (plc) plc->Stop();
  }

  // Starts the update and waits until its programming has passed `percent`.
  bool StartAndProgramTo(int percent) {
    window->startButton().click();
    return WaitFor(
        [&] { return Get(state.flashStatus) == kProgramming && Get(state.progress) >= percent; },
        std::chrono::seconds(60));
  }

  // The question a close asks, once it is open.
  QMessageBox* Question() {
    QMessageBox* asked = nullptr;
    WaitFor([&] {
      for (QMessageBox* box : OpenMessageBoxes(*window)) {
        if (box->button(QMessageBox::Yes) != nullptr) asked = box;
      }
      return asked != nullptr;
    });
    return asked;
  }

  const std::vector<std::uint8_t>& image() const { return image_; }

  std::unique_ptr<sim::PtyServer> plc;
  SharedState state;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<WindowHistory> history;

 private:
  std::vector<std::uint8_t> image_;
  std::unique_ptr<LinkProvider> links_ = MakeScaledLinkProvider(kDivisor, build::kUsbVendorId);
  ScaledClock clock_{kDivisor};
};

// Escape by reflex starts nothing: the PLC hears not a byte. A close during programming asks,
// and No, the default, lets the update run to its verified success.
TEST_F(WindowHistoryTest, EscapeStartsNothingAndNoToTheCloseQuestionGoesOnToTheSuccess) {
  const std::string path = scratch_.Path("history.jsonl");
  UpdateToStop update(path);
  ASSERT_TRUE(update.plc);
  MainWindow& window = *update.window;
  QWidget* const focuses[] = {&window, &window.startButton()};
  for (QWidget* focus : focuses) {
    focus->setFocus();
    PressKey(window, Qt::Key_Escape);
  }
  EXPECT_FALSE(window.RunInProgress());
  const sim::SimCounters heard = update.plc->CurrentStatus().counters;
  EXPECT_EQ(heard.hostOpens, 0);
  EXPECT_EQ(heard.garbageBytes + heard.framesReceived, 0);
  for (const int requests : heard.requests) EXPECT_EQ(requests, 0);

  ASSERT_TRUE(update.StartAndProgramTo(20));
  window.close();
  QMessageBox* question = update.Question();
  ASSERT_NE(question, nullptr) << "no question";
  EXPECT_EQ(question->text().toStdString(), window::kCloseQuestion);
  EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::No));
  question->button(QMessageBox::No)->click();

  QMessageBox* final = WaitForMessageBox(window, std::chrono::seconds(60));
  ASSERT_NE(final, nullptr);
  EXPECT_EQ(Seen(*final), (SeenMessage{"Firmware update is SUCCESSFUL", "INFORMATION",
                                       QMessageBox::Information}));
  PressOk(*final);
  ASSERT_TRUE(WaitFor([&] { return !window.RunInProgress(); }));
  EXPECT_TRUE(window.isVisible());
  ASSERT_TRUE(update.plc->WaitForUpdates(1, std::chrono::seconds(10)));
  const sim::SimReport report = update.plc->Report();
  EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
  EXPECT_EQ(report.image, update.image());

  const records::HistoryContents history = records::ReadHistory(path);
  ASSERT_EQ(history.lines.size(), 1u);
  const auto r = records::ParseHistoryLine(history.lines[0]);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->success);
  EXPECT_FALSE(r->Interrupted());
}

// Yes to the question, or SIGTERM to the program, stops the update through its link: the window
// goes at once, the link is closed while the program still runs, nothing more is shown, and the
// history keeps the update as interrupted in its programming.
TEST_F(WindowHistoryTest, YesToTheCloseQuestionOrASignalStopsTheUpdateAsInterrupted) {
  enum class Stop { YesToTheQuestion, Sigterm };
  for (const Stop stop : {Stop::YesToTheQuestion, Stop::Sigterm}) {
    SCOPED_TRACE(stop == Stop::Sigterm ? "SIGTERM" : "Yes");
    const std::string path =
        (scratch_.path() / (stop == Stop::Sigterm ? "sigterm.jsonl" : "yes.jsonl")).string();
    // Blocked here, so that the test's threads started from now on leave it to the window.
    CloseSignals taken;
    UpdateToStop update(path);
    ASSERT_TRUE(update.plc);
    MainWindow& window = *update.window;
    LeaveOnSignals(taken, window);

    ASSERT_TRUE(update.StartAndProgramTo(20));
    if (stop == Stop::YesToTheQuestion) {
      window.close();
      QMessageBox* question = update.Question();
      ASSERT_NE(question, nullptr);
      question->button(QMessageBox::Yes)->click();
    } else {
      ::pthread_kill(::pthread_self(), SIGTERM);  // the window's thread takes it
      ASSERT_TRUE(WaitFor([&] { return window.Leaving(); })) << "the signal was not taken";
    }
    EXPECT_TRUE(window.Leaving());
    EXPECT_FALSE(window.isVisible()) << "the window goes at once";
    ASSERT_TRUE(WaitFor([&] { return !window.RunInProgress(); })) << "the run did not run out";
    EXPECT_TRUE(OpenMessageBoxes(window).isEmpty()) << "a box of the stopped run was shown";
    // The PLC sees the close as its server notices it, a moment after the worker's.
    EXPECT_TRUE(WaitFor(
        [&] {
          const sim::SimCounters c = update.plc->CurrentStatus().counters;
          return c.hostOpens > 0 && c.hostCloses == c.hostOpens;
        },
        std::chrono::seconds(5)))
        << "the link is still open";
    EXPECT_EQ(update.plc->CurrentStatus().counters.updatesCompleted, 0);

    const records::HistoryContents history = records::ReadHistory(path);
    ASSERT_EQ(history.lines.size(), 1u);
    const auto r = records::ParseHistoryLine(history.lines[0]);
    ASSERT_TRUE(r) << history.lines[0];
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->interrupted, stop == Stop::Sigterm ? "SIGTERM" : "window closed");
    EXPECT_EQ(r->phase, "Programming");
    EXPECT_GE(r->progress, 20);
    EXPECT_LT(r->progress, 100);
    const std::string by = stop == Stop::Sigterm ? "SIGTERM" : "closing the window";
    EXPECT_EQ(r->message.rfind("Update INTERRUPTED by " + by + " while Programming (", 0), 0u)
        << r->message;
  }
}

}  // namespace
}  // namespace norvane::testing
