// Whole updates through the window, as the operator sees them, against the simulated PLC
// presented as the USB device by a umockdev testbed (its tty node a pseudo-terminal that the
// PLC serves). Time is scaled: the link's time-outs and the whole-second waits run ten times
// faster. Runs under umockdev-wrapper.
//
// The test also takes the three screenshots of the documentation: at the start, mid-update and
// with the success box. They go to $NORVANE_SCREENSHOT_DIR when set, otherwise into the build
// tree. After the update the panel must look exactly as it did at the start.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "app/qt/window_layout.h"
#include "build_config.h"
#include "core/image_resource.h"
#include "link/posix/scaled_link_provider.h"
#include "sim/pty_server.h"
#include "sim/umockdev_usb_testbed.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/scaled_clock.h"

namespace norvane::testing {
namespace {

constexpr unsigned kDivisor = 10;

std::span<const std::uint8_t> EmbeddedImageBytes() {
  const ImageResource image = FindImageResource();
  return {image.bytes, image.size};
}

QString ScreenshotDir() {
  const QString dir = qEnvironmentVariableIsEmpty("NORVANE_SCREENSHOT_DIR")
                          ? QStringLiteral(NORVANE_GUI_TEST_OUTPUT "/screenshots")
                          : qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
  QDir().mkpath(dir);
  return dir;
}

// The window with an open message box drawn over its middle, as the operator sees both. The
// offscreen platform draws no window frames, so the box gets a plain caption bar here.
QImage WithBox(QWidget& window, QMessageBox& box) {
  constexpr int kCaptionHeight = 20;
  QImage shot = Grab(window);
  const QImage boxShot = box.grab().toImage();
  const QPoint at((shot.width() - boxShot.width()) / 2,
                  (shot.height() - boxShot.height() + kCaptionHeight) / 2);
  QPainter p(&shot);
  const QRect caption(at.x(), at.y() - kCaptionHeight, boxShot.width(), kCaptionHeight);
  p.fillRect(caption, QColor(40, 60, 110));
  p.setPen(Qt::white);
  p.setFont(layout::WindowFont());
  p.drawText(caption.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, box.windowTitle());
  p.drawImage(at, boxShot);
  return shot;
}

// Where the panel's rows that a run writes into (the elapsed time, the bar, the bottom row; the
// Start button and the lists left out, the focus moves between them) differ in two pictures of
// the window; "" when nowhere.
std::string PanelDifference(const QImage& a, const QImage& b) {
  for (const QRect band :
       {QRect(160, 70, 378, 20), QRect(10, 105, 510, 20), QRect(0, 140, 538, 20)}) {
    for (int y = band.top(); y <= band.bottom(); ++y) {
      for (int x = band.left(); x <= band.right(); ++x) {
        if (a.pixel(x, y) != b.pixel(x, y)) {
          return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
      }
    }
  }
  return {};
}

bool PanelIsIdle(const QImage& shown) {
  const QRgb background = layout::kSystemColour.rgb(), white = layout::kWhite.rgb();
  for (int x = 10; x < 520; ++x) {
    if (shown.pixel(x, 115) != white) return false;  // no red bar
  }
  return shown.pixel(9, 115) == background;
}

TEST(FullUpdateThroughTheWindow, Bt600OverUsbFromApplicationModeToTheSuccessMessage) {
  UmockdevUsbTestbed bed;
  ASSERT_TRUE(bed.MockActive()) << "run under umockdev-wrapper";
  const UsbSerialNode node = bed.AddUsbSerial(build::kUsbVendorId);
  sim::SimConfig config;
  config.model = "BT600";
  config.expectedImage = EmbeddedImageBytes();
  std::string error;
  auto plc = sim::PtyServer::Adopt(node.masterFd, config, {}, error);
  ASSERT_TRUE(plc) << error;

  const auto links = MakeScaledLinkProvider(kDivisor, build::kUsbVendorId);
  ScaledClock clock(kDivisor);
  EnsureApplication();
  SharedState state;
  MainWindow window(state, *links, clock);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QImage atStart = Grab(window);
  EXPECT_TRUE(atStart.save(ScreenshotDir() + "/qt-start.png"));

  window.startButton().click();

  // The re-plug prompt; the seconds keep counting while it is open.
  QMessageBox* box = WaitForMessageBox(window, std::chrono::seconds(30));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Seen(*box), (SeenMessage{"Please REPLUG the USB Cable, and then press OK to continue",
                                     "Information", QMessageBox::Information}));
  EXPECT_TRUE(window.secondsTimerActive());
  EXPECT_FALSE(window.startButton().isEnabled());
  PressOk(*box);

  // Mid-update: the transfer under way, the panel following it.
  ASSERT_TRUE(
      WaitFor([&] { return Get(state.flashStatus) == kProgramming && Get(state.progress) >= 40; },
              std::chrono::seconds(60)));
  EXPECT_TRUE(Grab(window).save(ScreenshotDir() + "/qt-mid-update.png"));

  box = WaitForMessageBox(window, std::chrono::seconds(120));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Seen(*box), (SeenMessage{"Firmware update is SUCCESSFUL!, please REPLUG the USB cable",
                                     "Information", QMessageBox::Information}));
  EXPECT_FALSE(window.secondsTimerActive()) << "stopped before the success box";
  // While the box is open the panel keeps the run's last values.
  EXPECT_EQ(Get(state.flashStatus), kProgramming);
  EXPECT_EQ(Get(state.progress), 100);
  EXPECT_FALSE(PanelIsIdle(Grab(window)));
  EXPECT_TRUE(WithBox(window, *box).save(ScreenshotDir() + "/qt-after-success.png"));
  PressOk(*box);

  ASSERT_TRUE(WaitFor([&] { return !window.RunInProgress(); }));
  EXPECT_TRUE(window.startButton().isEnabled());
  EXPECT_TRUE(OpenMessageBoxes(window).isEmpty());
  EXPECT_EQ(Get(state.elapsedTime), 0);
  EXPECT_EQ(Get(state.flashStatus), kIdle);
  EXPECT_EQ(Get(state.errCounter), 0);
  EXPECT_EQ(Get(state.totalErrCounter), 0);
  EXPECT_TRUE(WaitFor([&] { return PanelIsIdle(Grab(window)); }));
  std::string difference;
  EXPECT_TRUE(WaitFor([&] {
    difference = PanelDifference(atStart, Grab(window));
    return difference.empty();
  })) << "the idle panel differs from the one at the start at "
      << difference;

  ASSERT_TRUE(plc->WaitForUpdates(1, std::chrono::seconds(10)));
  const sim::SimReport report = plc->Report();
  EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
  const auto sent = EmbeddedImageBytes().first(EmbeddedImageBytes().size() - 4096);
  ASSERT_EQ(report.image.size(), sent.size());
  EXPECT_TRUE(std::equal(report.image.begin(), report.image.end(), sent.begin()));
  EXPECT_EQ(report.counters.hostOpens, 2) << "the first open and the one after the re-plug";
  plc->Stop();
}

// A model reached over a COM port lists the present serial ports in the list's order, selects
// the first, and follows the operator's pick, also during a run.
TEST(PortListOfAComPortModel, ListsThePresentPortsAndFollowsThePick) {
  UmockdevUsbTestbed bed;
  ASSERT_TRUE(bed.MockActive()) << "run under umockdev-wrapper";
  bed.AddUsbSerial("0403", "ttyUSB1");
  bed.AddUsbSerial("1a86", "ttyACM0");
  NoDeviceLinks links;
  WindowUnderTest ui(links, "TN5_v2.00_20230328.bin");
  MainWindow& window = *ui.window;

  EXPECT_EQ(window.modelList().currentText().toStdString(), "TN5");
  ASSERT_EQ(window.portList().count(), 2);
  EXPECT_EQ(window.portList().itemText(0).toStdString(), "ttyACM0");
  EXPECT_EQ(window.portList().itemText(1).toStdString(), "ttyUSB1");
  EXPECT_EQ(window.portList().currentIndex(), 0);
  EXPECT_EQ(ui.state.selectedComPort.Get(), "ttyACM0");

  window.portList().setFocus();
  PressKey(window, Qt::Key_Down);
  EXPECT_EQ(ui.state.selectedComPort.Get(), "ttyUSB1");

  // A run names the picked port when it cannot open it (with an image that fits TN5).
  const std::vector<std::uint8_t> small(4096, 0x5A);
  ui.state.suppliedImage = std::span<const std::uint8_t>(small);
  window.startButton().click();
  QMessageBox* box = WaitForMessageBox(window);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Seen(*box),
            (SeenMessage{"CANNOT open ttyUSB1 Port!!!", "ERROR", QMessageBox::Critical}));
  PressOk(*box);
  ASSERT_TRUE(WaitFor([&] { return !window.RunInProgress(); }));

  // The list stays usable during a run, and a pick takes effect at once.
  links.Hold();
  window.startButton().click();
  ASSERT_TRUE(WaitFor([&] { return links.opens() == 2; }));
  window.portList().setFocus();
  PressKey(window, Qt::Key_Up);
  EXPECT_TRUE(window.portList().isEnabled());
  EXPECT_EQ(ui.state.selectedComPort.Get(), "ttyACM0");
  links.Release();
  box = WaitForMessageBox(window);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Seen(*box).text, "CANNOT open ttyACM0 Port!!!");
  PressOk(*box);
  ASSERT_TRUE(WaitFor([&] { return !window.RunInProgress(); }));
}

// --port naming a port that the system lists: that entry is selected, and nothing is added.
TEST(PortListOfAComPortModel, APortNamedOnTheCommandLineThatIsListedIsSelectedOnce) {
  UmockdevUsbTestbed bed;
  ASSERT_TRUE(bed.MockActive()) << "run under umockdev-wrapper";
  bed.AddUsbSerial("0403", "ttyUSB1");
  bed.AddUsbSerial("1a86", "ttyACM0");
  NoDeviceLinks links;
  EnsureApplication();
  SharedState state;
  NoWaitClock clock;
  MainWindow window(state, links, clock, "TN5_v2.00_20230328.bin", "ttyUSB1");
  ASSERT_EQ(window.portList().count(), 2);
  EXPECT_EQ(window.portList().itemText(0).toStdString(), "ttyACM0");
  EXPECT_EQ(window.portList().itemText(1).toStdString(), "ttyUSB1");
  EXPECT_EQ(window.portList().currentIndex(), 1);
  EXPECT_EQ(state.selectedComPort.Get(), "ttyUSB1");
}

}  // namespace
}  // namespace norvane::testing
