// The station window over a umockdev testbed: the PLCs' USB devices plugged and unplugged by the
// test (uevents that reach the station's libudev monitor), each tty node served by a simulated
// PLC. Each case follows the tiles as the operator reads them, and checks what the PLCs
// received and the records. Runs under umockdev-wrapper on Qt's offscreen platform; the cases
// take the documentation's screenshots (station-*.png) into $NORVANE_SCREENSHOT_DIR, else the
// build tree.
#include "app/qt/station_window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/window_station.h"
#include "build_config.h"
#include "frontend/station_slots.h"
#include "link/posix/scaled_link_provider.h"
#include "records/history.h"
#include "sim/pty_server.h"
#include "sim/umockdev_usb_testbed.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/test_image.h"
#include "text/sha256.h"

namespace norvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr unsigned kDivisor = 10;
constexpr char kSuccessText[] = "Firmware update is SUCCESSFUL!, please REPLUG the USB cable";

QString SlotOf(int usbPort) { return QStringLiteral("pci-0000:00:14.0-usb-0:%1").arg(usbPort); }

QString ScreenshotDir() {
  const QString dir = qEnvironmentVariableIsEmpty("NORVANE_SCREENSHOT_DIR")
                          ? QStringLiteral(NORVANE_GUI_TEST_OUTPUT "/screenshots")
                          : qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
  QDir().mkpath(dir);
  return dir;
}

class StationWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bed_.MockActive()) << "run under umockdev-wrapper";
    EnsureApplication();
    dir_ = fs::temp_directory_path() / ("norvane-station-window-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (station_) station_->Close();
    window_.reset();
    station_.reset();
    for (auto& plc : plcs_) plc->Stop();
    fs::remove_all(dir_);
  }

  sim::PtyServer& AddPlc(UsbSerialNode& node, const std::string& model = "BT600") {
    node = bed_.AddUsbSerial(build::kUsbVendorId, "ttyACM" + std::to_string(plcs_.size()));
    sim::SimConfig config;
    config.model = model;
    config.expectedImage = std::span<const std::uint8_t>(image_);
    std::string error;
    auto plc = sim::PtyServer::Adopt(node.masterFd, config, {}, error);
    EXPECT_TRUE(plc) << error;
    plcs_.push_back(std::move(plc));
    return *plcs_.back();
  }

  void StartStation(std::chrono::milliseconds replugTimeout = 12s) {
    WindowStationSettings s;
    s.run.model = "BT600";
    s.run.usb = true;
    s.run.image = std::span<const std::uint8_t>(image_);
    s.run.imageName = "image.bin";
    s.run.historyPath = History();
    s.run.timeDivisor = kDivisor;
    s.replugTimeout = replugTimeout;
    s.vendorId = build::kUsbVendorId;
    s.updatePresent = false;  // each PLC is plugged in by the case
    s.links = [] { return MakeScaledLinkProvider(kDivisor, std::string(build::kUsbVendorId)); };
    station_ = std::make_unique<WindowStation>(std::move(s), stop_);
    window_ = std::make_unique<StationWindow>(*station_,
                                              StationHeader{"BT600", "image.bin", image_.size(),
                                                            text::Sha256Hex(image_), false},
                                              History());
    window_->resize(1366, 768);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_EQ(station_->Start(), "");
  }

  std::string History() const { return (dir_ / "history.jsonl").string(); }
  std::vector<records::HistoryRecord> Records() const {
    std::vector<records::HistoryRecord> records;
    for (const std::string& line : records::ReadHistory(History()).lines) {
      if (auto r = records::ParseHistoryLine(line)) records.push_back(*r);
    }
    return records;
  }

  // The words of the slot's tile; "" while it has none.
  QString StateOf(int port) {
    window_->Refresh();
    StationTile* tile = window_->tile(SlotOf(port));
    return tile == nullptr ? QString() : tile->stateText();
  }
  // Runs the window until the tile of `port` says `words` (at its start), at most `limit`.
  bool TileSays(int port, const QString& words, std::chrono::milliseconds limit = 60s) {
    return WaitFor([&] { return StateOf(port).startsWith(words); }, limit);
  }
  // Sends a plug or unplug event and waits for the tile to answer it; an event that umockdev's
  // preload library lost on the way (it formats the paths of all threads in one buffer) is sent
  // once more after 10 s.
  void SendSeen(const std::function<void()>& send, int port, const QString& words) {
    send();
    if (TileSays(port, words, 10s)) return;
    std::fprintf(stderr, "no \"%s\" 10 s after the event; it is sent once more\n",
                 words.toStdString().c_str());
    send();
    ASSERT_TRUE(TileSays(port, words, 60s)) << StateOf(port).toStdString();
  }
  void Plug(const UsbSerialNode& node, int port, const QString& words) {
    SendSeen([&] { bed_.Plug(node); }, port, words);
  }
  void Unplug(const UsbSerialNode& node, int port, const QString& words) {
    SendSeen([&] { bed_.Unplug(node); }, port, words);
  }
  void ReplugWhenAsked(const UsbSerialNode& node, int port) {
    ASSERT_TRUE(TileSays(port, "RE-PLUG NOW")) << StateOf(port).toStdString();
    ASSERT_NO_FATAL_FAILURE(Unplug(node, port, "RE-PLUG NOW: plug the PLC back in"));
    ASSERT_NO_FATAL_FAILURE(Plug(node, port, "updating"));
  }

  // No box of any kind while the station runs.
  void ExpectNoBox() {
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window_->findChildren<QMessageBox*>().isEmpty());
  }

  void ExpectUpdated(sim::PtyServer& plc) {
    ASSERT_TRUE(plc.WaitForUpdates(1, 10s));
    const sim::SimReport report = plc.Report();
    EXPECT_TRUE(report.updateComplete);
    EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
    const std::vector<std::uint8_t> sent(image_.begin(), image_.end() - 4096);
    EXPECT_EQ(report.image, sent);
  }

  UmockdevUsbTestbed bed_;
  fs::path dir_;
  std::vector<std::uint8_t> image_ = testkit::TestImage(24 * 4096 + 512);
  std::vector<std::unique_ptr<sim::PtyServer>> plcs_;
  frontend::RunStop stop_;
  std::unique_ptr<WindowStation> station_;
  std::unique_ptr<StationWindow> window_;
};

// A PLC plugged in gets its tile, shows its progress, asks for its re-plug in the tile (no box),
// is updated, and its tile says so until it is unplugged; the tile then keeps its place.
TEST_F(StationWindowTest, APlcPluggedInIsUpdatedInItsTileWithTheReplugAsked) {
  UsbSerialNode node;
  sim::PtyServer& plc = AddPlc(node);
  ASSERT_NO_FATAL_FAILURE(StartStation());
  EXPECT_TRUE(window_->tiles().isEmpty());
  const std::string header = window_->headerText().toStdString();
  EXPECT_NE(header.find("BT600"), std::string::npos) << header;
  EXPECT_NE(header.find(text::Sha256Hex(image_).substr(0, 12)), std::string::npos) << header;
  EXPECT_NE(header.find("not pinned"), std::string::npos) << header;
  EXPECT_TRUE(Grab(*window_).save(ScreenshotDir() + "/station-empty.png"));

  ASSERT_NO_FATAL_FAILURE(Plug(node, 1, "updating"));
  ASSERT_EQ(window_->tiles().size(), 1);
  ASSERT_TRUE(TileSays(1, "RE-PLUG NOW"));
  ExpectNoBox();
  EXPECT_TRUE(Grab(*window_).save(ScreenshotDir() + "/station-replug.png"));
  ASSERT_NO_FATAL_FAILURE(Unplug(node, 1, "RE-PLUG NOW: plug the PLC back in"));
  ASSERT_NO_FATAL_FAILURE(Plug(node, 1, "updating"));
  StationTile* tile = window_->tile(SlotOf(1));
  ASSERT_TRUE(WaitFor([&] { return StateOf(1) != "updating" || tile->percent() > 0; }));
  ASSERT_TRUE(TileSays(1, "done: unplug the PLC"));
  ExpectNoBox();
  EXPECT_TRUE(tile->resultText().contains("SUCCESSFUL")) << tile->resultText().toStdString();
  EXPECT_TRUE(tile->resultText().contains(kSuccessText));
  EXPECT_EQ(tile->percent(), 100);
  EXPECT_TRUE(WaitFor([&] { return window_->countsText().contains("1 succeeded, 0 failed"); }));
  EXPECT_TRUE(Grab(*window_).save(ScreenshotDir() + "/station-success.png"));
  ExpectUpdated(plc);
  EXPECT_EQ(plc.Report().counters.hostOpens, 2);

  ASSERT_NO_FATAL_FAILURE(Unplug(node, 1, "waiting for a PLC"));
  EXPECT_EQ(window_->tiles().size(), 1) << "the tile keeps its place";
  EXPECT_TRUE(tile->resultText().contains("SUCCESSFUL")) << "the last result stays";
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].success);
  EXPECT_EQ(records[0].port, SlotOf(1).toStdString());
  EXPECT_EQ(records[0].frontEnd, kStationFrontEnd);

  // The history of this station, one click away, not modal.
  window_->historyButton().click();
  QTableWidget* table = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    table = window_->findChild<QTableWidget*>(QStringLiteral("history"));
    return table != nullptr && table->isVisible();
  }));
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->item(0, 1)->text(), SlotOf(1));
  EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("SUCCESSFUL"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  table->window()->close();
}

// Three PLCs at once, the second of another model: its tile fails alone while the other two go
// on to their success, and nothing waits for anyone's key.
TEST_F(StationWindowTest, OneFailingTileWhileTwoOthersGoOn) {
  UsbSerialNode nodes[3];
  sim::PtyServer& first = AddPlc(nodes[0]);
  sim::PtyServer& other = AddPlc(nodes[1], "BT700");  // answers with another model's ID code
  sim::PtyServer& third = AddPlc(nodes[2]);
  ASSERT_NO_FATAL_FAILURE(StartStation());
  for (int port : {1, 2, 3}) ASSERT_NO_FATAL_FAILURE(Plug(nodes[port - 1], port, ""));
  ASSERT_TRUE(TileSays(2, "failed: unplug the PLC"));
  ExpectNoBox();
  ASSERT_NO_FATAL_FAILURE(ReplugWhenAsked(nodes[0], 1));
  ASSERT_NO_FATAL_FAILURE(ReplugWhenAsked(nodes[2], 3));
  for (int port : {1, 3}) ASSERT_TRUE(TileSays(port, "done: unplug the PLC"));
  EXPECT_TRUE(WaitFor([&] { return window_->countsText().contains("2 succeeded, 1 failed"); }))
      << window_->countsText().toStdString();
  EXPECT_TRUE(Grab(*window_).save(ScreenshotDir() + "/station-three.png"));
  ExpectUpdated(first);
  ExpectUpdated(third);
  EXPECT_EQ(other.Report().counters.FlashRequests(), 0);
  const auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  for (const auto& record : records) {
    EXPECT_EQ(!record.success, record.port == SlotOf(2).toStdString()) << record.port;
  }
}

// Eight tiles at 1366x768 are all in view at once, each whole and its texts in the system
// font; tiles that do not fit the window's height are reached by scrolling, not squeezed.
TEST_F(StationWindowTest, EightTilesFitAt1366x768AndMoreScroll) {
  constexpr int kSlots = 8;
  std::vector<UsbSerialNode> nodes(kSlots);
  for (UsbSerialNode& node : nodes) AddPlc(node);
  ASSERT_NO_FATAL_FAILURE(StartStation());
  for (int port = 1; port <= 8; ++port) ASSERT_NO_FATAL_FAILURE(Plug(nodes[port - 1], port, ""));
  for (int port = 1; port <= 8; ++port) ASSERT_TRUE(TileSays(port, "RE-PLUG NOW"));
  QTest::qWait(300);  // the grid laid out
  const QRect view = window_->tileArea().viewport()->rect();
  for (StationTile* tile : window_->tiles()) {
    const QRect at(tile->mapTo(window_->tileArea().viewport(), QPoint(0, 0)), tile->size());
    EXPECT_TRUE(view.contains(at)) << tile->slot().toStdString() << " is not wholly in view";
    EXPECT_EQ(tile->font(), QApplication::font()) << "the tile follows the system font";
  }
  EXPECT_FALSE(window_->tileArea().verticalScrollBar()->isVisible());
  EXPECT_TRUE(Grab(*window_).save(ScreenshotDir() + "/station-eight.png"));
  const int tileHeight = window_->tiles().front()->height();
  window_->resize(1366, 300);
  ASSERT_TRUE(WaitFor([&] { return window_->tileArea().verticalScrollBar()->isVisible(); }))
      << "the tiles below scroll";
  EXPECT_EQ(window_->tiles().front()->height(), tileHeight);
}

// The re-plug never comes: the tile says so in the station's words when the limit has passed,
// and the record keeps that message.
TEST_F(StationWindowTest, AReplugThatNeverComesFailsTheTileWithTheStationsMessage) {
  UsbSerialNode node;
  sim::PtyServer& plc = AddPlc(node);
  ASSERT_NO_FATAL_FAILURE(StartStation(3s));
  ASSERT_NO_FATAL_FAILURE(Plug(node, 1, "updating"));
  ASSERT_TRUE(TileSays(1, "RE-PLUG NOW"));
  ASSERT_TRUE(TileSays(1, "failed: unplug the PLC", 30s)) << StateOf(1).toStdString();
  ExpectNoBox();
  const std::string text = frontend::ReplugTimeoutText(SlotOf(1).toStdString(), 3s, true);
  EXPECT_TRUE(window_->tile(SlotOf(1))->resultText().contains(QString::fromStdString(text)));
  EXPECT_TRUE(WaitFor([&] { return window_->countsText().contains("0 succeeded, 1 failed"); }));
  EXPECT_TRUE(plc.Report().image.empty());
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, text);
  EXPECT_FALSE(records[0].success);
}

// Closing while an update runs asks; No goes on, Yes ends the update as a stop does and it is
// recorded as interrupted by the window's close.
TEST_F(StationWindowTest, TheCloseQuestionMidUpdateAndYesRecordsItInterrupted) {
  UsbSerialNode node;
  AddPlc(node);
  ASSERT_NO_FATAL_FAILURE(StartStation());
  ASSERT_NO_FATAL_FAILURE(Plug(node, 1, "updating"));
  ASSERT_TRUE(TileSays(1, "RE-PLUG NOW"));
  window_->close();
  ASSERT_TRUE(WaitFor([&] { return window_->closeQuestion() != nullptr; }));
  window_->closeQuestion()->button(QMessageBox::No)->click();
  ASSERT_TRUE(WaitFor([&] { return window_->closeQuestion() == nullptr; }));
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(window_->Closing());
  EXPECT_TRUE(station_->UpdatesRunning());

  window_->close();
  ASSERT_TRUE(WaitFor([&] { return window_->closeQuestion() != nullptr; }));
  window_->closeQuestion()->button(QMessageBox::Yes)->click();
  ASSERT_TRUE(WaitFor([&] { return window_->Closing() && !window_->isVisible(); }));
  EXPECT_FALSE(station_->UpdatesRunning());
  EXPECT_EQ(station_->Counts(), (StationCounts{0, 0, 1}));
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].interrupted, "window closed");
  EXPECT_FALSE(records[0].success);
}

}  // namespace
}  // namespace norvane::testing
