// Whole updates through the window started with --port, against the simulated PLC on a plain
// pseudo-terminal: no USB device and no system port list are involved, the named port is the
// PLC. Time is scaled: the link's time-outs and the whole-second waits run ten times faster.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/qt/desktop_options.h"
#include "build_config.h"
#include "core/image_resource.h"
#include "link/posix/scaled_link_provider.h"
#include "sim/pty_server.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/scaled_clock.h"
#include "tests/support/test_image.h"

namespace norvane::testing {
namespace {

constexpr unsigned kDivisor = 10;

std::span<const std::uint8_t> EmbeddedImageBytes() {
  const ImageResource image = FindImageResource();
  return {image.bytes, image.size};
}

TEST(UpdateThroughTheNamedPort, EachModelFromApplicationModeToTheSuccessMessage) {
  const std::vector<std::uint8_t> tn5Image = testkit::TestImage(100'003);
  const struct {
    const char* buildName;
    std::span<const std::uint8_t> image;     // what the window updates with
    std::span<const std::uint8_t> received;  // what the PLC must end up with
    std::optional<SeenMessage> prompt;
    SeenMessage success;
    int opens;
  } cases[] = {
      // A USB model: the named port in place of the USB device search, also after the re-plug.
      {build::kImageBuildName,
       EmbeddedImageBytes(),
       EmbeddedImageBytes().first(EmbeddedImageBytes().size() - 4096),
       SeenMessage{"Please REPLUG the USB Cable, and then press OK to continue", "Information",
                   QMessageBox::Information},
       {"Firmware update is SUCCESSFUL!, please REPLUG the USB cable", "Information",
        QMessageBox::Information},
       2},
      // A COM-port model, which goes on by itself after the hand-over to its loader.
      {"TN5_v2.00_20230328.bin",
       tn5Image,
       tn5Image,
       std::nullopt,
       {"Firmware update is SUCCESSFUL", "INFORMATION", QMessageBox::Information},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buildName);
    sim::SimConfig config;
    config.model = std::string(c.buildName).substr(0, std::string(c.buildName).find('_'));
    config.expectedImage = c.image;
    std::string error;
    auto plc = sim::PtyServer::Open(config, {}, error);
    ASSERT_TRUE(plc) << error;

    const ParsedDesktopOptions parsed =
        ParseDesktopOptions({"--port", QString::fromStdString(plc->SlavePath())});
    ASSERT_TRUE(parsed.ok());
    const auto links = MakeScaledLinkProvider(kDivisor, build::kUsbVendorId);
    ScaledClock clock(kDivisor);
    EnsureApplication();
    SharedState state;
    state.suppliedImage = c.image;
    MainWindow window(state, *links, clock, c.buildName, parsed.options.port);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(state.selectedPLC, config.model);
    EXPECT_EQ(window.portList().currentText().toStdString(), plc->SlavePath());
    EXPECT_EQ(state.selectedComPort.Get(), plc->SlavePath());

    window.startButton().click();
    QMessageBox* box = nullptr;
    if (c.prompt) {
      box = WaitForMessageBox(window, std::chrono::seconds(30));
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(Seen(*box), *c.prompt);
      PressOk(*box);
    }
    ASSERT_TRUE(WaitFor([&] { return Get(state.flashStatus) == kProgramming; },
                        std::chrono::seconds(60)));
    EXPECT_FALSE(window.startButton().isEnabled());

    box = WaitForMessageBox(window, std::chrono::seconds(120));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Seen(*box), c.success);
    EXPECT_EQ(Get(state.progress), 100);
    PressOk(*box);
    ASSERT_TRUE(WaitFor([&] { return !window.RunInProgress(); }));
    EXPECT_TRUE(window.startButton().isEnabled());
    EXPECT_EQ(Get(state.flashStatus), kIdle);

    ASSERT_TRUE(plc->WaitForUpdates(1, std::chrono::seconds(10)));
    const sim::SimReport report = plc->Report();
    EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
    ASSERT_EQ(report.image.size(), c.received.size());
    EXPECT_TRUE(std::equal(report.image.begin(), report.image.end(), c.received.begin()));
    EXPECT_EQ(report.counters.hostOpens, c.opens);
    plc->Stop();
  }
}

}  // namespace
}  // namespace norvane::testing
