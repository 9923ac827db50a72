// The station in this process over a umockdev testbed: the PLC's USB devices are plugged and
// unplugged by the test (uevents that reach the station's libudev monitor), each tty node served
// by a simulated PLC on its pseudo-terminal. Each case checks what the PLCs received, the
// records and the slot events; the last runs the program itself. Runs under umockdev-wrapper.
#include "cli/station.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "build_config.h"
#include "cli/json_text.h"
#include "cli/update_command.h"
#include "link/posix/scaled_link_provider.h"
#include "records/history.h"
#include "sim/pty_server.h"
#include "sim/umockdev_usb_testbed.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/pty_terminal.h"
#include "tests/cli/terminal_screen.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_image.h"
#include "text/sha256.h"

namespace norvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr unsigned kDivisor = 10;

std::string SlotOf(int usbPort) { return "pci-0000:00:14.0-usb-0:" + std::to_string(usbPort); }

// Sends a plug or unplug event and waits for the station's answer to it (`what` is that answer,
// `answered` waits at most its limit for it, and at most `later` after a second send).
// umockdev's preload library formats the paths it redirects in one buffer for all of the
// process's threads, so that an event sent while another thread is in it can be lost on the
// way ("uevent_sender_send: No such device"): an event not answered within 10 s is sent once
// more, and said in the log.
bool SentAndAnswered(const std::function<void()>& send,
                     const std::function<bool(std::chrono::milliseconds)>& answered,
                     const std::string& what, std::chrono::milliseconds later) {
  send();
  if (answered(10s)) return true;
  std::fprintf(stderr, "no %s 10 s after the event; it is sent once more\n", what.c_str());
  send();
  return answered(later);
}

// The slot events as the station tells them.
class SlotEvents {
 public:
  void Add(const std::string& slot, const std::string& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(slot + " " + state);
    changed_.notify_all();
  }
  // Waits for the `nth` (1 = first) event `state` of `slot`.
  bool WaitFor(const std::string& slot, const std::string& state, int nth = 1,
               std::chrono::milliseconds limit = 60s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return Count(slot, state) >= nth; });
  }
  int CountOf(const std::string& slot, const std::string& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Count(slot, state);
  }
  std::vector<std::string> All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  int Count(const std::string& slot, const std::string& state) const {
    int n = 0;
    for (const std::string& e : events_) n += e == slot + " " + state ? 1 : 0;
    return n;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

class StationTest : public ::testing::Test {
 protected:
  test::ScratchFolder scratch_{"station"};

  void SetUp() override {
    ASSERT_TRUE(bed_.MockActive()) << "run under umockdev-wrapper";
    out_ = std::tmpfile();
    err_ = std::tmpfile();
    ASSERT_TRUE(out_ != nullptr && err_ != nullptr);
    console_ = std::make_unique<cli::Console>(out_, err_);
  }
  void TearDown() override {
    if (thread_.joinable()) {
      station_->Interrupt(SIGTERM);
      thread_.join();
    }
    station_.reset();
    for (auto& plc : plcs_) plc->Stop();
    console_.reset();
    std::fclose(out_);
    std::fclose(err_);
  }

  // A USB device on the next port with a simulated PLC of `model` behind it.
  sim::PtyServer& AddPlc(UsbSerialNode& node, const std::string& model = "BT600",
                         std::vector<sim::FaultRule> faults = {}) {
    node = bed_.AddUsbSerial(build::kUsbVendorId, "ttyACM" + std::to_string(plcs_.size()));
    sim::SimConfig config;
    config.model = model;
    config.expectedImage = std::span<const std::uint8_t>(image_);
    config.faults = std::move(faults);
    std::string error;
    auto plc = sim::PtyServer::Adopt(node.masterFd, config, {}, error);
    EXPECT_TRUE(plc) << error;
    plcs_.push_back(std::move(plc));
    return *plcs_.back();
  }

  // Starts the station (its monitor listening before anything is plugged): JSON objects, or
  // with `board` the lines and the live board a terminal gets.
  // `present`: the PLCs added to the testbed so far are on their cables as the station starts.
  void StartStation(int maxUpdates = 0, std::chrono::milliseconds replugTimeout = 12s,
                    bool board = false, bool present = false) {
    // The station of "--station --model BT600 --image image.bin", with --json unless the board
    // is to be shown; its history in the test's folder.
    cli::CliOptions o;
    o.imagePath = "image.bin";
    o.historyFile = scratch_.Path("history.jsonl");
    o.json = !board;
    cli::StationSettings s;
    s.run = cli::RunSettingsOf(plan_, o, true);
    if (board) s.run.style = cli::ReportStyle::Live;
    s.run.columns = 120;
    s.run.timeDivisor = kDivisor;
    s.replugTimeout = replugTimeout;
    s.maxUpdates = maxUpdates;
    s.links = [] { return MakeScaledLinkProvider(kDivisor, std::string(build::kUsbVendorId)); };
    s.onSlotEvent = [this](const frontend::SlotTold& told) {
      events_.Add(told.slot, std::string(frontend::NoticeName(told.notice)));
    };
    monitor_ = std::make_unique<UsbHotplugMonitor>(std::string(build::kUsbVendorId));
    ASSERT_TRUE(monitor_->Ok()) << monitor_->Error();
    station_ = std::make_unique<cli::Station>(*console_, std::move(s), stop_);
    std::vector<UsbPlugEvent> found;
    if (present) found = monitor_->Present();
    thread_ = std::thread([this, found] { result_ = station_->Run(*monitor_, found); });
  }

  // Plugs the PLC of `node` into `port` (or unplugs it) and waits until the station has told
  // `state` of the slot once more (sent once more when it is not answered: SentAndAnswered).
  void PlugSeen(const UsbSerialNode& node, int port, const std::string& state) {
    Seen([&] { bed_.Plug(node); }, port, state);
  }
  void UnplugSeen(const UsbSerialNode& node, int port, const std::string& state) {
    Seen([&] { bed_.Unplug(node); }, port, state);
  }
  void Seen(const std::function<void()>& send, int port, const std::string& state) {
    const int nth = events_.CountOf(SlotOf(port), state) + 1;
    const auto told = [&](std::chrono::milliseconds limit) {
      return events_.WaitFor(SlotOf(port), state, nth, limit);
    };
    ASSERT_TRUE(SentAndAnswered(send, told, SlotOf(port) + " " + state, 60s));
  }

  // Unplugs and plugs back the PLC of `port` once its slot asks for it.
  void ReplugWhenAsked(const UsbSerialNode& node, int port) {
    ASSERT_TRUE(events_.WaitFor(SlotOf(port), "replug"));
    ASSERT_NO_FATAL_FAILURE(UnplugSeen(node, port, "unplugged"));
    ASSERT_NO_FATAL_FAILURE(PlugSeen(node, port, "replugged"));
  }

  cli::StationResult Finish() {
    thread_.join();
    return result_;
  }

  std::vector<records::HistoryRecord> History() const {
    std::vector<records::HistoryRecord> records;
    for (const std::string& line : records::ReadHistory(scratch_.Path("history.jsonl")).lines) {
      if (auto r = records::ParseHistoryLine(line)) records.push_back(*r);
    }
    return records;
  }

  void WriteImage(const std::string& path) const {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image_.data()),
               static_cast<std::streamsize>(image_.size()));
  }

  std::string Out() const { return Contents(out_); }
  std::string Err() const { return Contents(err_); }
  static std::string Contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, file)) text.append(buf, n);
    return text;
  }

  // What the PLC's flash received is the image, all of it the loader is sent.
  void ExpectUpdated(sim::PtyServer& plc) {
    ASSERT_TRUE(plc.WaitForUpdates(1, 10s));
    const sim::SimReport report = plc.Report();
    EXPECT_TRUE(report.updateComplete);
    EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
    const std::vector<std::uint8_t> sent(image_.begin(), image_.end() - 4096);
    EXPECT_EQ(report.image, sent);
  }

  UmockdevUsbTestbed bed_;
  std::vector<std::uint8_t> image_ = testkit::TestImage(4 * 4096 + 512);
  const cli::RunPlan plan_{.model = "BT600", .usb = true, .ports = {}, .image = {image_, {}}};
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
  std::unique_ptr<cli::Console> console_;
  std::vector<std::unique_ptr<sim::PtyServer>> plcs_;
  SlotEvents events_;
  frontend::RunStop stop_;
  std::unique_ptr<UsbHotplugMonitor> monitor_;
  std::unique_ptr<cli::Station> station_;
  std::thread thread_;
  cli::StationResult result_;
};

TEST_F(StationTest, OnePlcPluggedReplugsAtThePromptIsUpdatedAndTheSlotIsReadyOnceUnplugged) {
  UsbSerialNode node;
  sim::PtyServer& plc = AddPlc(node);
  StartStation();
  ASSERT_NO_FATAL_FAILURE(PlugSeen(node, 1, "updating"));
  ASSERT_NO_FATAL_FAILURE(ReplugWhenAsked(node, 1));
  ASSERT_TRUE(events_.WaitFor(SlotOf(1), "done"));  // the result stays until it is unplugged
  ExpectUpdated(plc);
  EXPECT_EQ(plc.Report().counters.hostOpens, 2);
  ASSERT_NO_FATAL_FAILURE(UnplugSeen(node, 1, "ready"));
  station_->Interrupt(SIGINT);
  const cli::StationResult result = Finish();

  EXPECT_EQ(result.tally.succeeded, 1);
  EXPECT_EQ(result.tally.failed + result.tally.interrupted, 0);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(events_.All(),
            (std::vector<std::string>{SlotOf(1) + " updating", SlotOf(1) + " replug",
                                      SlotOf(1) + " unplugged", SlotOf(1) + " replugged",
                                      SlotOf(1) + " done", SlotOf(1) + " ready"}));
  const auto history = History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].port, SlotOf(1));
  EXPECT_EQ(history[0].message, "Firmware update is SUCCESSFUL!, please REPLUG the USB cable");
  EXPECT_NE(Out().find("\"event\":\"summary\",\"succeeded\":1,\"failed\":0,\"interrupted\":0"),
            std::string::npos)
      << Out();
}

// A PLC on its cable when the station starts is updated at once, as one plugged in later; the
// device of another make beside it is not taken for one.
TEST_F(StationTest, APlcPluggedInBeforeTheStationStartedIsUpdatedFirst) {
  UsbSerialNode node;
  sim::PtyServer& plc = AddPlc(node);
  bed_.AddUsbSerial("1234", "ttyACM9");  // another vendor's device on the next port
  StartStation(1, 12s, /*board=*/false, /*present=*/true);
  ASSERT_TRUE(events_.WaitFor(SlotOf(1), "updating"));
  ASSERT_NO_FATAL_FAILURE(ReplugWhenAsked(node, 1));
  const cli::StationResult result = Finish();

  EXPECT_EQ(result.tally.succeeded, 1);
  ExpectUpdated(plc);
  EXPECT_EQ(events_.CountOf(SlotOf(2), "updating"), 0);
  EXPECT_NE(Out().find("plugged in before the station started; update 1 starts"), std::string::npos)
      << Out();
  ASSERT_EQ(History().size(), 1u);
}

TEST_F(StationTest, ThreeSlotsAtOnceWhereOnePlcIsAnotherModelAndFailsAlone) {
  UsbSerialNode nodes[3];
  sim::PtyServer& first = AddPlc(nodes[0]);
  sim::PtyServer& other = AddPlc(nodes[1], "BT700");  // answers with another model's ID code
  sim::PtyServer& third = AddPlc(nodes[2]);
  StartStation(3);
  for (int port : {1, 2, 3}) ASSERT_NO_FATAL_FAILURE(PlugSeen(nodes[port - 1], port, "updating"));
  ASSERT_NO_FATAL_FAILURE(ReplugWhenAsked(nodes[0], 1));
  ASSERT_NO_FATAL_FAILURE(ReplugWhenAsked(nodes[2], 3));
  const cli::StationResult result = Finish();  // after its three updates

  EXPECT_EQ(result.tally.succeeded, 2);
  EXPECT_EQ(result.tally.failed, 1);
  EXPECT_EQ(result.exitStatus, 1);
  ExpectUpdated(first);
  ExpectUpdated(third);
  EXPECT_EQ(other.Report().counters.FlashRequests(), 0);
  EXPECT_EQ(events_.CountOf(SlotOf(2), "replug"), 0);
  ASSERT_EQ(result.outcomes.size(), 3u);
  const auto history = History();
  ASSERT_EQ(history.size(), 3u);
  int failedIn2 = 0;
  for (const auto& record : history) {
    const bool success = record.message ==
                         "Firmware update is SUCCESSFUL!, please REPLUG the USB cable";
    EXPECT_EQ(!success, record.port == SlotOf(2)) << record.port << ": " << record.message;
    failedIn2 += record.port == SlotOf(2) ? 1 : 0;
  }
  EXPECT_EQ(failedIn2, 1);
}

// A PLC not back within the time limit ends its update with the station's message, which says
// what to do as the slot stands: the line, the JSON result and the record all carry it, and what
// the worker saw afterwards (no device to talk to) is not the result.
TEST_F(StationTest, APlcNotPluggedBackInTimeEndsWithTheStationsMessage) {
  struct Case {
    const char* name;
    bool unplugged;  // taken out at the prompt (and never back)
    const char* todo;
  } cases[] = {
      {"left plugged in", false, "Unplug it, then plug it in again: its update starts anew"},
      {"taken out and not back", true, "Plug it in again: its update starts anew"},
  };
  UsbSerialNode nodes[2];
  for (UsbSerialNode& node : nodes) AddPlc(node);
  StartStation(2, 3s);
  for (int port : {1, 2}) {
    const Case& c = cases[port - 1];
    SCOPED_TRACE(c.name);
    const UsbSerialNode& node = nodes[port - 1];
    sim::PtyServer& plc = *plcs_[static_cast<std::size_t>(port - 1)];
    ASSERT_NO_FATAL_FAILURE(PlugSeen(node, port, "updating"));
    ASSERT_TRUE(events_.WaitFor(SlotOf(port), "replug"));
    if (c.unplugged) {
      ASSERT_NO_FATAL_FAILURE(UnplugSeen(node, port, "unplugged"));
    }
    ASSERT_TRUE(events_.WaitFor(SlotOf(port), "replug-timeout"));
    ASSERT_TRUE(events_.WaitFor(SlotOf(port), c.unplugged ? "ready" : "done"));

    const std::string text = frontend::ReplugTimeoutText(SlotOf(port), 3s, !c.unplugged);
    EXPECT_NE(text.find(c.todo), std::string::npos) << text;
    const std::string out = Out();
    EXPECT_NE(out.find("{\"port\":" + cli::JsonString(SlotOf(port)) +
                       ",\"event\":\"result\",\"result\":\"failure\",\"exitStatus\":1,"
                       "\"message\":" +
                       cli::JsonString(text) + ",\"caption\":\"ERROR\",\"icon\":\"error\"}"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("NO RESPONSE"), std::string::npos) << out;
    const sim::SimReport report = plc.Report();
    EXPECT_TRUE(report.image.empty());
    EXPECT_EQ(report.counters.hostOpens, 1);  // never opened again once the time was up
    const auto history = History();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().port, SlotOf(port));
    EXPECT_EQ(history.back().message, text);
    EXPECT_EQ(history.back().reason, "");
    EXPECT_FALSE(history.back().success);
    EXPECT_FALSE(history.back().Interrupted());
  }
  const cli::StationResult result = Finish();
  EXPECT_EQ(result.tally.failed, 2);
  EXPECT_EQ(result.exitStatus, 1);
}

// A PLC pulled out in the middle of its transfer: its record, and its JSON result, say that it
// was unplugged, the slot's event having said so as it happened.
TEST_F(StationTest, APlcPulledOutMidTransferIsRecordedAsUnplugged) {
  UsbSerialNode node;
  // The second block's answer is held back, so that the PLC is pulled out while it waits.
  sim::PtyServer& plc = AddPlc(node, "BT600", {sim::Fault::Late(sim::Request::Block, 30s, 2)});
  StartStation(1);
  ASSERT_NO_FATAL_FAILURE(PlugSeen(node, 1, "updating"));
  ASSERT_NO_FATAL_FAILURE(ReplugWhenAsked(node, 1));
  ASSERT_TRUE(plc.WaitUntil(
      [](const sim::SimPlc& p) { return p.counters().Of(sim::Request::Block) >= 2; }, 60s));
  ASSERT_NO_FATAL_FAILURE(UnplugSeen(node, 1, "lost"));
  plc.Stop();  // gone from the line with its cable
  const cli::StationResult result = Finish();

  EXPECT_EQ(result.tally.failed, 1);
  const std::string reason = frontend::UnpluggedReason(SlotOf(1));
  const auto history = History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_FALSE(history[0].success);
  EXPECT_EQ(history[0].message, "Firmware update is FAILED");
  EXPECT_EQ(history[0].reason, reason);
  const std::string out = Out();
  EXPECT_NE(out.find("\"message\":" + cli::JsonString(history[0].message) +
                     ",\"caption\":\"ERROR\",\"icon\":\"error\",\"reason\":" +
                     cli::JsonString(reason) + "}"),
            std::string::npos)
      << out;
  // Told as the slot's event when it happened, not taken for a link that failed to reopen.
  EXPECT_EQ(Err().find("could not be opened again"), std::string::npos) << Err();
}

TEST_F(StationTest, AStopDuringAnUpdateEndsItAsAStoppedUpdateAndSaysSo) {
  UsbSerialNode nodes[2];
  sim::PtyServer& waiting = AddPlc(nodes[0]);
  sim::PtyServer& done = AddPlc(nodes[1]);
  StartStation();
  ASSERT_NO_FATAL_FAILURE(PlugSeen(nodes[1], 2, "updating"));
  ASSERT_NO_FATAL_FAILURE(ReplugWhenAsked(nodes[1], 2));
  ASSERT_TRUE(events_.WaitFor(SlotOf(2), "done"));
  ASSERT_NO_FATAL_FAILURE(PlugSeen(nodes[0], 1, "updating"));
  ASSERT_TRUE(events_.WaitFor(SlotOf(1), "replug"));  // in the middle of its update
  station_->Interrupt(SIGTERM);
  const cli::StationResult result = Finish();

  EXPECT_EQ(result.tally.succeeded, 1);
  EXPECT_EQ(result.tally.interrupted, 1);
  EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
  ExpectUpdated(done);
  EXPECT_TRUE(waiting.Report().image.empty());
  EXPECT_EQ(waiting.Report().counters.hostOpens, 1);
  const std::string out = Out();
  EXPECT_NE(out.find("\"event\":\"summary\",\"succeeded\":1,\"failed\":0,\"interrupted\":1"),
            std::string::npos)
      << out;
  const auto history = History();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[1].port, SlotOf(1));
  EXPECT_TRUE(history[1].Interrupted());
  // The USB model's remedy: its loader restarts when it is unplugged and plugged back in.
  EXPECT_NE(history[1].message.find("Run the update again (unplug the PLC and plug it back in "
                                    "first if it does not answer)."),
            std::string::npos)
      << history[1].message;
  EXPECT_NE(out.find(cli::JsonString(history[1].message)), std::string::npos) << out;
}

// A stop in the middle of a transfer: the PLC waits in its loader, and the USB model is
// unplugged and plugged back in to restart it, not powered off and on.
TEST_F(StationTest, AStopMidTransferGivesTheUsbModelsRemedy) {
  UsbSerialNode node;
  sim::PtyServer& plc = AddPlc(node, "BT600", {sim::Fault::Late(sim::Request::Block, 30s, 2)});
  StartStation();
  ASSERT_NO_FATAL_FAILURE(PlugSeen(node, 1, "updating"));
  ASSERT_NO_FATAL_FAILURE(ReplugWhenAsked(node, 1));
  ASSERT_TRUE(plc.WaitUntil(
      [](const sim::SimPlc& p) { return p.counters().Of(sim::Request::Block) >= 2; }, 60s));
  station_->Interrupt(SIGINT);
  const cli::StationResult result = Finish();

  EXPECT_EQ(result.tally.interrupted, 1);
  const auto history = History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_TRUE(history[0].Interrupted());
  EXPECT_EQ(history[0].phase, "Programming");
  EXPECT_NE(history[0].message.find("waits in its loader. Unplug the PLC and plug it back in, "
                                    "then run the update again."),
            std::string::npos)
      << history[0].message;
  EXPECT_EQ(history[0].message.find("Power"), std::string::npos) << history[0].message;
  EXPECT_NE(Out().find(cli::JsonString(history[0].message)), std::string::npos) << Out();
}

TEST_F(StationTest, ADeviceAppearingAgainInABusySlotIsNotStartedTwice) {
  UsbSerialNode node;
  sim::PtyServer& plc = AddPlc(node);
  StartStation(1);
  ASSERT_NO_FATAL_FAILURE(PlugSeen(node, 1, "updating"));
  // The same slot announces a device once more.
  ASSERT_NO_FATAL_FAILURE(PlugSeen(node, 1, "ignored"));
  ASSERT_NO_FATAL_FAILURE(ReplugWhenAsked(node, 1));
  const cli::StationResult result = Finish();

  EXPECT_EQ(result.tally.succeeded, 1);
  EXPECT_EQ(result.outcomes.size(), 1u);
  EXPECT_EQ(events_.CountOf(SlotOf(1), "updating"), 1);
  ExpectUpdated(plc);
  EXPECT_EQ(plc.Report().counters.hostOpens, 2);
  EXPECT_EQ(History().size(), 1u);
}

// On a terminal: a board line per slot below the slot events, which come whole above it in
// their order, and the board gone once the station has ended.
TEST_F(StationTest, OnATerminalTheBoardStaysBelowTheSlotEventsAndGoesAtTheEnd) {
  PtyTerminal terminal;
  ASSERT_TRUE(terminal.Ok());
  const int fd = ::open(terminal.SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::FILE* tty = ::fdopen(fd, "w");
  ASSERT_NE(tty, nullptr);
  std::setvbuf(tty, nullptr, _IONBF, 0);  // as stderr is
  console_ = std::make_unique<cli::Console>(out_, tty);
  UsbSerialNode nodes[2];
  sim::PtyServer& first = AddPlc(nodes[0]);
  sim::PtyServer& second = AddPlc(nodes[1]);
  StartStation(0, 12s, /*board=*/true);
  for (int port : {1, 2}) ASSERT_NO_FATAL_FAILURE(PlugSeen(nodes[port - 1], port, "updating"));
  ASSERT_NO_FATAL_FAILURE(ReplugWhenAsked(nodes[0], 1));
  ASSERT_NO_FATAL_FAILURE(ReplugWhenAsked(nodes[1], 2));
  for (int port : {1, 2}) {
    ASSERT_TRUE(events_.WaitFor(SlotOf(port), "done"));
    ASSERT_TRUE(terminal.WaitFor(SlotOf(port) + "  UNPLUG", 10s)) << terminal.Text();
  }
  ASSERT_TRUE(terminal.WaitForEnd("\n", 5s));
  std::vector<std::string> screen = ScreenOf(terminal.Text());
  ASSERT_GE(screen.size(), 3u);
  EXPECT_EQ(screen[screen.size() - 3].rfind("SLOT", 0), 0u) << terminal.Text();
  for (int port : {1, 2}) {
    const std::string& row = screen[screen.size() - 3 + static_cast<std::size_t>(port)];
    EXPECT_EQ(row.rfind(SlotOf(port) + "  UNPLUG", 0), 0u) << row;
    EXPECT_NE(row.find("SUCCESSFUL"), std::string::npos) << row;
  }
  ExpectUpdated(first);
  ExpectUpdated(second);

  for (int port : {1, 2}) ASSERT_NO_FATAL_FAILURE(UnplugSeen(nodes[port - 1], port, "ready"));
  station_->Interrupt(SIGINT);
  EXPECT_EQ(Finish().tally.succeeded, 2);
  // The board's erasing is the last the terminal gets; its reader may not have it yet.
  ASSERT_TRUE(terminal.WaitForEnd("\x1b[J", 5s)) << terminal.Text();
  screen = ScreenOf(terminal.Text());
  // Each slot's events, whole and in order, and nothing of the board left.
  for (int port : {1, 2}) {
    const std::string head = SlotOf(port) + ": ";
    std::vector<std::string> told;
    for (const std::string& line : screen) {
      if (line.rfind(head, 0) == 0) told.push_back(line.substr(head.size()));
    }
    const std::string node = " (" + nodes[port - 1].devNode + ")";
    EXPECT_EQ(told,
              (std::vector<std::string>{
                  "plugged in; update " + std::to_string(port) + " starts" + node,
                  "Information: Please REPLUG the USB Cable, and then press OK to continue",
                  "unplug the PLC and plug it back in; the station goes on when it is "
                  "back" +
                      node,
                  "unplugged; plug it back in" + node, "plugged back in; the update goes on" + node,
                  "unplug the PLC to ready the slot for the next one" + node,
                  "ready for the next PLC" + node}))
        << terminal.Text();
  }
  for (const std::string& line : screen) {
    EXPECT_TRUE(line.rfind(SlotOf(1) + ": ", 0) == 0 || line.rfind(SlotOf(2) + ": ", 0) == 0)
        << "not a slot's event: \"" << line << "\"";
  }
  std::fclose(tty);
}

// The program itself, which inherits the testbed: its device events reach the station's monitor
// in the child too. The PLC is on its cable as the program starts. Real time (the BT600's 5 s
// after the re-plug); stdin is closed, so no key could have been pressed; SIGINT ends the
// station once its slot is ready again.
TEST_F(StationTest, TheProgramUpdatesThePlcOnItsCableWithoutAKeyAndEndsAtSigintWithItsSummary) {
  UsbSerialNode node;
  sim::PtyServer& plc = AddPlc(node);
  const std::string imagePath = scratch_.Path("image.bin");
  WriteImage(imagePath);
  SpawnOptions spawn;
  spawn.stateHome = scratch_.Path("state");
  // The pin of the image holds for the station's updates: this one it lets through.
  ChildProcess station({NORVANE_CLI_PATH, "--station", "--json", "--model", "BT600", "--image",
                        imagePath, "--history-file", scratch_.Path("history.jsonl"),
                        "--expect-sha256", text::Sha256Hex(image_)},
                       spawn);
  ASSERT_TRUE(station.WaitForOut("\"listening\"", 20s));
  auto seen = [&](void (UmockdevUsbTestbed::*send)(const UsbSerialNode&), const char* state) {
    const std::string told = std::string("\"state\":\"") + state + "\"";
    return SentAndAnswered([&] { (bed_.*send)(node); },
                           [&](std::chrono::milliseconds limit) {
                             return station.WaitForOut(told, limit);
                           },
                           told, 30s);
  };
  ASSERT_TRUE(station.WaitForOut("plugged in before the station started; update 1 starts", 20s));
  ASSERT_TRUE(station.WaitForOut("\"state\":\"replug\"", 30s));
  ASSERT_TRUE(seen(&UmockdevUsbTestbed::Unplug, "unplugged"));
  ASSERT_TRUE(seen(&UmockdevUsbTestbed::Plug, "replugged"));
  ASSERT_TRUE(station.WaitForOut("\"state\":\"done\"", 60s));
  ASSERT_TRUE(seen(&UmockdevUsbTestbed::Unplug, "ready"));
  station.Signal(SIGINT);
  const ProcessResult r = station.Finish(20s);

  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(
      r.out.find(R"("event":"summary","succeeded":1,"failed":0,"interrupted":0,"exitStatus":0})"),
      std::string::npos)
      << r.out;
  ExpectUpdated(plc);
  const auto history = History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].port, SlotOf(1));
}

// An image the pin refuses stops the station before it watches for a PLC: nothing is written,
// nothing recorded.
TEST_F(StationTest, AnImageThePinRefusesStopsTheStationBeforeItStarts) {
  const std::string imagePath = scratch_.Path("image.bin");
  WriteImage(imagePath);
  const std::string other(64, '0');
  SpawnOptions spawn;
  spawn.stateHome = scratch_.Path("state");
  const ProcessResult r =
      RunProcess({NORVANE_CLI_PATH, "--station", "--model", "BT600", "--image", imagePath,
                  "--history-file", scratch_.Path("history.jsonl"), "--expect-sha256", other},
                 20s, spawn);

  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_NE(r.out.find(other), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(text::Sha256Hex(image_)), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("Station:"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(scratch_.path() / "history.jsonl"));
}

// On its terminal the program keeps the typed keys from being echoed under the board while it
// runs, and gives the terminal back as it was, the keys typed meanwhile dropped.
TEST_F(StationTest, TheProgramTurnsTheTerminalsEchoOffWhileItRunsAndBackAtTheEnd) {
  PtyTerminal terminal;
  ASSERT_TRUE(terminal.Ok());
  ASSERT_NE(terminal.Settings().c_lflag & ECHO, 0u);
  ::setenv("TERM", "xterm", 1);  // a terminal that moves its cursor, whatever runs the tests
  SpawnOptions spawn;
  spawn.stateHome = scratch_.Path("state");
  spawn.newSession = true;  // the terminal becomes its controlling one, the program its foreground
  spawn.in = StdStream::File(terminal.SlavePath());
  spawn.err = StdStream::File(terminal.SlavePath());
  ChildProcess station({NORVANE_CLI_PATH, "--station", "--model", "BT600", "--history-file",
                        scratch_.Path("history.jsonl")},
                       spawn);
  ASSERT_TRUE(terminal.WaitFor("Station: updating every BT600", 20s)) << terminal.Text();
  EXPECT_EQ(terminal.Settings().c_lflag & ECHO, 0u);
  terminal.Type("rm -rf x\n");
  station.Signal(SIGINT);
  const ProcessResult r = station.Finish(20s);

  EXPECT_EQ(r.exitStatus, 0) << terminal.Text();
  EXPECT_NE(terminal.Settings().c_lflag & ECHO, 0u);
  EXPECT_EQ(terminal.Text().find("rm -rf"), std::string::npos) << terminal.Text();
}

}  // namespace
}  // namespace norvane::testing
