// The window on a real X server (Xvfb) with real key presses (XTEST): the key that closes a
// message box must never reach the window below it, and the run's final message is never lost
// behind the file dialog. Whole updates against the simulated PLC as the USB device (umockdev),
// time scaled as in the other whole-update tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "build_config.h"
#include "core/image_resource.h"
#include "link/posix/scaled_link_provider.h"
#include "sim/pty_server.h"
#include "sim/umockdev_usb_testbed.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/virtual_display.h"
#include "tests/support/scaled_clock.h"

namespace norvane::testing {
namespace {

constexpr unsigned kDivisor = 10;
constexpr char kReplugText[] = "Please REPLUG the USB Cable, and then press OK to continue";
constexpr char kSuccessText[] = "Firmware update is SUCCESSFUL!, please REPLUG the USB cable";

std::span<const std::uint8_t> EmbeddedImageBytes() {
  const ImageResource image = FindImageResource();
  return {image.bytes, image.size};
}

// One display for the whole program: Qt's xcb connection lives as long as the application.
VirtualDisplay& Display() {
  static VirtualDisplay* display = new VirtualDisplay();
  return *display;
}

class RealKeys : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // Qt's X11 platform has libxkbcommon-x11 copy the keymap's names with strndup from buffers
    // that hold no terminator, which is correct C but what the sanitizer's strict_string_checks
    // (the suite's setting) reports in that library. The key handling is the same code as
    // natively, where these tests run.
    if (const char* options = std::getenv("ASAN_OPTIONS");
        options != nullptr && std::strstr(options, "strict_string_checks=1") != nullptr) {
      GTEST_SKIP() << "libxkbcommon-x11's strndup trips strict_string_checks";
    }
#endif
#if defined(__SANITIZE_THREAD__)
    // The test starts Xvfb and xdotool from a process that runs Qt's threads, and the program
    // they start runs threads of its own: ThreadSanitizer ends such a child. The window's key
    // handling is checked natively; its threads are checked here by the offscreen window tests.
    GTEST_SKIP() << "ThreadSanitizer does not follow a fork of a threaded process";
#endif
    ASSERT_EQ(Display().error(), "");
    ASSERT_TRUE(bed_.MockActive()) << "run under umockdev-wrapper";
    node_ = bed_.AddUsbSerial(build::kUsbVendorId);
    sim::SimConfig config;
    config.model = "BT600";
    config.expectedImage = EmbeddedImageBytes();
    std::string error;
    plc_ = sim::PtyServer::Adopt(node_.masterFd, config, {}, error);
    ASSERT_TRUE(plc_) << error;
    links_ = MakeScaledLinkProvider(kDivisor, build::kUsbVendorId);
    EnsureApplication();
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    window_ = std::make_unique<MainWindow>(state_, *links_, clock_);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  void TearDown() override {
    if (window_) {
      WaitFor(
          [this] {
            for (QMessageBox* box : OpenMessageBoxes(*window_))
              box->button(QMessageBox::Ok)->click();
            if (QFileDialog* dialog = OpenFileDialog(*window_)) dialog->reject();
            return !window_->RunInProgress();
          },
          std::chrono::seconds(30));
      if (window_->RunInProgress()) std::abort();  // the worker must not outlive the window
      window_.reset();
    }
    if (plc_) plc_->Stop();
  }

  // The one open box, once it shows `text`.
  QMessageBox* BoxSaying(const char* text, std::chrono::seconds limit) {
    QMessageBox* box = nullptr;
    WaitFor(
        [&] {
          const QList<QMessageBox*> open = OpenMessageBoxes(*window_);
          box = open.size() == 1 && open.front()->text() == QLatin1String(text) ? open.front()
                                                                                : nullptr;
          return box != nullptr;
        },
        limit);
    return box;
  }

  // Counts every file dialog the window opens from now on.
  int FileDialogsOpened() const {
    int count = 0;
    for (QFileDialog* dialog : window_->findChildren<QFileDialog*>()) {
      (void)dialog;
      ++count;  // each is deleted on close; one that is still there was opened
    }
    return count;
  }

  void ExpectTheWholeImageWritten() {
    ASSERT_TRUE(plc_->WaitForUpdates(1, std::chrono::seconds(10)));
    const sim::SimReport report = plc_->Report();
    EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
    const auto sent = EmbeddedImageBytes().first(EmbeddedImageBytes().size() - 4096);
    ASSERT_EQ(report.image.size(), sent.size());
    EXPECT_TRUE(std::equal(report.image.begin(), report.image.end(), sent.begin()));
  }

  UmockdevUsbTestbed bed_;
  UsbSerialNode node_;
  std::unique_ptr<sim::PtyServer> plc_;
  std::unique_ptr<LinkProvider> links_;
  ScaledClock clock_{kDivisor};
  SharedState state_;
  std::unique_ptr<MainWindow> window_;
};

// Enter on the re-plug prompt and on the success box, pressed the moment each box shows, as a
// technician who knows the prompts does. The file dialog never opens; the run goes on after
// each key; nothing is left open at the end.
TEST_F(RealKeys, TheEnterThatClosesABoxNeverReachesTheWindowBelowIt) {
  constexpr int kRuns = 7;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    window_->startButton().click();
    QMessageBox* box = BoxSaying(kReplugText, std::chrono::seconds(30));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(PressRealKeys({QStringLiteral("Return")}), "");
    ASSERT_TRUE(WaitFor([&] {
      return OpenMessageBoxes(*window_).isEmpty() ||
             BoxSaying(kSuccessText, std::chrono::seconds(0));
    }));
    box = BoxSaying(kSuccessText, std::chrono::seconds(120));
    ASSERT_NE(box, nullptr) << "the final message";
    EXPECT_EQ(OpenFileDialog(*window_), nullptr) << "the re-plug prompt's Enter opened it";
    ASSERT_EQ(PressRealKeys({QStringLiteral("Return")}), "");
    ASSERT_TRUE(WaitFor([&] { return !window_->RunInProgress(); }));
    QTest::qWait(300);  // a key that went on to the window would have acted by now
    EXPECT_EQ(OpenFileDialog(*window_), nullptr) << "the success box's Enter opened it";
    EXPECT_TRUE(OpenMessageBoxes(*window_).isEmpty());
    EXPECT_EQ(FileDialogsOpened(), 0);
    ExpectTheWholeImageWritten();
    if (::testing::Test::HasFailure()) return;
    plc_->Stop();
    std::string error;
    sim::SimConfig config;
    config.model = "BT600";
    config.expectedImage = EmbeddedImageBytes();
    plc_ = sim::PtyServer::Adopt(node_.masterFd, config, {}, error);
    ASSERT_TRUE(plc_) << error;
  }
}

// Enter held down on the re-plug prompt: the press closes the prompt, and the repeats that the
// server sends while the key stays down go to the window below, which was not pressed. They
// start nothing and open nothing; the success box then still comes and is closed by Enter.
TEST_F(RealKeys, AnEnterHeldOnTheReplugPromptClosesItAndNothingMore) {
  window_->startButton().click();
  QMessageBox* box = BoxSaying(kReplugText, std::chrono::seconds(30));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(HoldRealKey(QStringLiteral("Return"), 1500), "");
  EXPECT_EQ(OpenFileDialog(*window_), nullptr) << "a repeat of the held Enter opened it";
  box = BoxSaying(kSuccessText, std::chrono::seconds(120));
  ASSERT_NE(box, nullptr) << "the final message";
  EXPECT_EQ(OpenFileDialog(*window_), nullptr);
  ASSERT_EQ(PressRealKeys({QStringLiteral("Return")}), "");
  ASSERT_TRUE(WaitFor([&] { return !window_->RunInProgress(); }));
  QTest::qWait(300);
  EXPECT_EQ(OpenFileDialog(*window_), nullptr);
  EXPECT_TRUE(OpenMessageBoxes(*window_).isEmpty());
  ExpectTheWholeImageWritten();
}

// The operator opens the file dialog (Enter on the window) while the PLC is being written; the
// run ends meanwhile. The success box waits for the dialog and comes as soon as it closes
// (Escape), and Enter on it closes it without opening the dialog again.
TEST_F(RealKeys, AFinalMessageDueWhileTheFileDialogIsOpenComesWhenItCloses) {
  window_->startButton().click();
  QMessageBox* box = BoxSaying(kReplugText, std::chrono::seconds(30));
  ASSERT_NE(box, nullptr);
  PressOk(*box);
  ASSERT_TRUE(WaitFor([&] { return Get(state_.flashStatus) == kProgramming; },
                      std::chrono::seconds(60)));
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  window_->setFocus();
  ASSERT_EQ(PressRealKeys({QStringLiteral("Return")}), "");
  ASSERT_TRUE(WaitFor([&] { return OpenFileDialog(*window_) != nullptr; }));
  QFileDialog* dialog = OpenFileDialog(*window_);
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));

  // The run ends behind the dialog: its message is held back, and the dialog stays usable.
  ASSERT_TRUE(plc_->WaitForUpdates(1, std::chrono::seconds(120)));
  QTest::qWait(500);
  EXPECT_TRUE(OpenMessageBoxes(*window_).isEmpty()) << "a box under or over the open dialog";
  EXPECT_TRUE(window_->RunInProgress()) << "the run waits for its message to be seen";

  ASSERT_EQ(PressRealKeys({QStringLiteral("Escape")}), "");
  box = BoxSaying(kSuccessText, std::chrono::seconds(10));
  ASSERT_NE(box, nullptr) << "the final message after the dialog closed";
  ASSERT_EQ(PressRealKeys({QStringLiteral("Return")}), "");
  ASSERT_TRUE(WaitFor([&] { return !window_->RunInProgress(); }));
  QTest::qWait(300);
  EXPECT_EQ(OpenFileDialog(*window_), nullptr);
  EXPECT_TRUE(OpenMessageBoxes(*window_).isEmpty());
  ExpectTheWholeImageWritten();
}

}  // namespace
}  // namespace norvane::testing
