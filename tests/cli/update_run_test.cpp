// The command line's run fed PLC by PLC, as a station or an identify command will feed it, in
// this process against simulated PLCs on real pseudo-terminals: a PLC added after an earlier
// one ended gets an update and an outcome of its own, each outcome is told as its update ends,
// and a PLC added once the stop was asked for is recorded as interrupted without its port being
// opened.
#include "cli/update_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/update_command.h"
#include "link/system_links.h"
#include "records/history.h"
#include "sim/pty_server.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_image.h"

namespace norvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class UpdateRunTest : public ::testing::Test {
 protected:
  test::ScratchFolder scratch_{"update-run"};

  void SetUp() override {
    out_ = std::tmpfile();
    err_ = std::tmpfile();
    ASSERT_NE(out_, nullptr);
    ASSERT_NE(err_, nullptr);
    console_ = std::make_unique<cli::Console>(out_, err_);
  }
  void TearDown() override {
    console_.reset();
    if (out_ != nullptr) std::fclose(out_);
    if (err_ != nullptr) std::fclose(err_);
  }

  // A TN5 waiting in its loader for this test's image.
  std::unique_ptr<sim::PtyServer> StartPlc() {
    sim::SimConfig config;
    config.model = "TN5";
    config.startMode = sim::PlcMode::Loader;
    config.expectedImage = std::span<const std::uint8_t>(image_);
    std::string error;
    auto plc = sim::PtyServer::Open(config, {}, error);
    EXPECT_TRUE(plc) << error;
    return plc;
  }

  // The run of "--model TN5 --image image.bin --yes --json" with its history in the test's
  // folder, each PLC named.
  cli::RunSettings Settings() const {
    cli::CliOptions o;
    o.imagePath = "image.bin";
    o.historyFile = scratch_.Path("history.jsonl");
    o.yes = true;
    o.json = true;
    return cli::RunSettingsOf(plan_, o, true);
  }

  static std::vector<cli::PlcStart> One(const std::string& port) {
    std::vector<cli::PlcStart> plcs;
    plcs.push_back({port, MakeSystemLinkProvider(), {}});
    return plcs;
  }

  // Outcomes as the run tells them, on the workers' threads.
  struct Ended {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<cli::PlcOutcome> outcomes;

    void Add(const cli::PlcOutcome& o) {
      std::lock_guard<std::mutex> lock(mutex);
      outcomes.push_back(o);
      changed.notify_all();
    }
    bool WaitFor(std::size_t count) {
      std::unique_lock<std::mutex> lock(mutex);
      return changed.wait_for(lock, 60s, [&] { return outcomes.size() >= count; });
    }
  };

  std::vector<records::HistoryRecord> History() const {
    std::vector<records::HistoryRecord> records;
    for (const std::string& line : records::ReadHistory(Settings().historyPath).lines) {
      if (auto r = records::ParseHistoryLine(line)) records.push_back(*r);
    }
    return records;
  }

  std::vector<std::uint8_t> image_ = testkit::TestImage(4097);
  const cli::RunPlan plan_{.model = "TN5", .usb = false, .ports = {}, .image = {image_, {}}};
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
  std::unique_ptr<cli::Console> console_;
};

TEST_F(UpdateRunTest, APlcAddedAfterAnotherEndedGetsItsOwnUpdateAndOutcome) {
  auto first = StartPlc();
  auto second = StartPlc();
  ASSERT_TRUE(first && second);
  frontend::RunStop stop;
  Ended ended;
  cli::UpdateRun run(*console_, Settings(), stop, [&](const cli::PlcOutcome& o) { ended.Add(o); });

  run.Add(One(first->SlavePath()));
  ASSERT_TRUE(ended.WaitFor(1));
  run.Add(One(second->SlavePath()));
  ASSERT_TRUE(ended.WaitFor(2));
  const std::vector<cli::PlcOutcome> outcomes = run.Finish();

  ASSERT_EQ(outcomes.size(), 2u);
  const std::string ports[] = {first->SlavePath(), second->SlavePath()};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(outcomes[i].label, ports[i]);
    EXPECT_EQ(ended.outcomes[i].label, ports[i]);  // told in the order they ended
    ASSERT_TRUE(outcomes[i].final) << ports[i];
    EXPECT_EQ(outcomes[i].final->kind, MessageKind::Success) << outcomes[i].final->text;
    EXPECT_FALSE(outcomes[i].interrupted);
  }
  for (const auto* plc : {first.get(), second.get()}) {
    const sim::SimReport report = plc->Report();
    EXPECT_TRUE(report.updateComplete);
    EXPECT_EQ(report.image, image_);
    EXPECT_TRUE(report.violations.empty()) << report.violations.front();
  }
  const std::vector<records::HistoryRecord> history = History();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].port, ports[0]);
  EXPECT_EQ(history[1].port, ports[1]);
}

TEST_F(UpdateRunTest, APlcAddedAfterTheStopIsInterruptedAndItsPortIsNeverOpened) {
  auto plc = StartPlc();
  ASSERT_TRUE(plc);
  frontend::RunStop stop;
  cli::UpdateRun run(*console_, Settings(), stop);
  run.Interrupt(SIGTERM);
  stop.Request(SIGTERM);
  run.Add(One(plc->SlavePath()));
  const std::vector<cli::PlcOutcome> outcomes = run.Finish();

  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].interrupted);
  EXPECT_EQ(outcomes[0].atStop.phase, kIdle);
  EXPECT_EQ(plc->Report().counters.hostOpens, 0);
  const std::vector<records::HistoryRecord> history = History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_TRUE(history[0].Interrupted());
  EXPECT_EQ(history[0].port, plc->SlavePath());
}

}  // namespace
}  // namespace norvane::testing
