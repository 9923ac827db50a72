// The desktop program's record of an update through the window: the window wired as the program
// wires it (app/qt/window_history.h), a whole update of a COM-port model against the simulated
// PLC, then the history read back; and a history that cannot be written, said in a box of its
// own once the run has ended, the final message unchanged. Time is scaled ten times.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "app/qt/window_history.h"
#include "link/posix/scaled_link_provider.h"
#include "records/history.h"
#include "records/sha256.h"
#include "sim/pty_server.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/scaled_clock.h"
#include "tests/support/test_image.h"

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
  const WindowHistory history(window, state, historyPath, nullptr);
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
  // A warning comes within a moment of the final box, or not at all.
  QMessageBox* warning = WaitForMessageBox(window, std::chrono::seconds(2));
  if (warning != nullptr && warning != box) {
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
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("norvane-gui-history-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(WindowHistoryTest, AnUpdateThroughTheWindowLeavesItsRecord) {
  const std::vector<std::uint8_t> image = testkit::TestImage(40'003);
  const std::string path = (dir_ / "state" / "history.jsonl").string();
  const Outcome first = UpdateOnce(image, path);
  EXPECT_EQ(first.final,
            (SeenMessage{"Firmware update is SUCCESSFUL", "INFORMATION", QMessageBox::Information}));
  EXPECT_FALSE(first.warning) << first.warning->text;
  const Outcome second = UpdateOnce(image, path);  // the next run appends its own

  const records::HistoryContents history = records::ReadHistory(path);
  ASSERT_EQ(history.error, "");
  ASSERT_EQ(history.lines.size(), 2u);
  const auto r = records::ParseHistoryLine(history.lines[0]);
  ASSERT_TRUE(r) << history.lines[0];
  EXPECT_EQ(r->program, "norvane-fwupdate");
  EXPECT_EQ(r->frontEnd, "Linux window");
  EXPECT_EQ(r->message, "Firmware update is SUCCESSFUL");
  EXPECT_TRUE(r->success);
  EXPECT_EQ(r->model, "TN5");
  EXPECT_EQ(r->port, first.port);
  EXPECT_EQ(r->imageLength, image.size());
  EXPECT_EQ(r->imageSha256, records::Sha256Hex(image));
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
  const Outcome o = UpdateOnce(image, dir_.string());  // a folder
  EXPECT_EQ(o.final,
            (SeenMessage{"Firmware update is SUCCESSFUL", "INFORMATION", QMessageBox::Information}));
  ASSERT_TRUE(o.warning);
  EXPECT_EQ(o.warning->caption, "History");
  EXPECT_EQ(o.warning->icon, QMessageBox::Warning);
  EXPECT_TRUE(o.warningWhenIdle);
  EXPECT_EQ(o.warning->text, "This update is not in the history: The history file " +
                                 dir_.string() + " is a folder, not a file (name a file with "
                                 "--history-file).");
}

}  // namespace
}  // namespace norvane::testing
