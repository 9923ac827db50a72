// The run free of any toolkit, as a front end other than the console sees it: the windows it
// gives each PLC get the worker's messages, and a stop is kept in the record in its words.
#include "frontend/update_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "records/history.h"
#include "tests/support/recording_operator.h"

namespace norvane::frontend {
namespace {

// Links that find no PLC: every update ends at its open, at once.
class AbsentLinks final : public LinkProvider {
 public:
  OpenResult OpenComPort(const std::string&) override { return {nullptr, "not there"}; }
  OpenResult OpenUsbDevice() override { return {nullptr, "not there"}; }
};

// A front end that records what the run asks of it.
class RecordingFront final : public RunFront {
 public:
  std::vector<Operator*> Start(const std::vector<RunPlc>& plcs, std::vector<PlcStart>&) override {
    std::vector<Operator*> given;
    for (const RunPlc& plc : plcs) {
      started.push_back(plc);
      windows.push_back(std::make_unique<testing::RecordingOperator>(*plc.state));
      given.push_back(windows.back().get());
    }
    return given;
  }
  Interruption Stopped(int signal, const RunPlc& plc) override {
    stopped.push_back(plc.index);
    return {"signal " + std::to_string(signal), "stopped by the test at " + plc.label};
  }

  std::vector<RunPlc> started;
  std::vector<std::unique_ptr<testing::RecordingOperator>> windows;
  std::vector<std::size_t> stopped;
};

class FrontendRun : public ::testing::Test {
 protected:
  // The embedded image's model, each PLC opened at its port in place of the USB search.
  RunSettings Settings() const {
    RunSettings s;
    s.model = "BT600";
    s.usb = true;
    s.imageName = "image.bin";
    s.historyPath = history_;
    s.labelled = true;
    return s;
  }
  static std::vector<PlcStart> Plcs(std::vector<std::string> ports) {
    std::vector<PlcStart> plcs;
    for (std::string& port : ports) plcs.push_back({port, std::make_unique<AbsentLinks>(), {}});
    return plcs;
  }
  std::vector<records::HistoryRecord> History() const {
    std::vector<records::HistoryRecord> records;
    for (const std::string& line : records::ReadHistory(history_).lines) {
      if (auto r = records::ParseHistoryLine(line)) records.push_back(*r);
    }
    return records;
  }

  // In the test program's own state folder (tests/support/own_state.cpp), one for each test.
  const std::string history_ = std::string(std::getenv("XDG_STATE_HOME")) + "/" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                               ".jsonl";
  RunStop stop_;
  RecordingFront front_;
};

TEST_F(FrontendRun, EachPlcGetsItsWindowItsOwnStateAndItsRecord) {
  UpdateRun run(Settings(), "norvane-test", records::kLinuxWindow, stop_, front_);
  run.Add(Plcs({"ttyS1", "ttyS2"}));
  const std::vector<PlcEnd> ends = run.Finish();
  ASSERT_EQ(ends.size(), 2u);
  ASSERT_EQ(front_.started.size(), 2u);
  EXPECT_NE(front_.started[0].state, front_.started[1].state);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ends[i].plc.index, i);
    EXPECT_EQ(ends[i].plc.label, i == 0 ? "ttyS1" : "ttyS2");
    EXPECT_FALSE(ends[i].interrupted);
    EXPECT_EQ(ends[i].historyError, "");
    const std::vector<testing::Box>& boxes = front_.windows[i]->boxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "CANNOT open USB Port!!!");
    EXPECT_EQ(boxes[0].reason, "not there");
  }
  const std::vector<records::HistoryRecord> history = History();
  ASSERT_EQ(history.size(), 2u);
  for (const records::HistoryRecord& record : history) {
    EXPECT_FALSE(record.success);
    EXPECT_EQ(record.program, "norvane-test");
    EXPECT_EQ(record.frontEnd, records::kLinuxWindow);
    EXPECT_FALSE(record.Interrupted());
  }
  EXPECT_TRUE(front_.stopped.empty());
}

TEST_F(FrontendRun, APlcAddedAfterTheStopIsRecordedAsInterruptedInTheFrontEndsWords) {
  UpdateRun run(Settings(), "norvane-test", records::kLinuxWindow, stop_, front_);
  run.Interrupt(SIGTERM);
  stop_.Request(SIGTERM);
  run.Add(Plcs({"ttyS3"}));
  const std::vector<PlcEnd> ends = run.Finish();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].interrupted);
  EXPECT_EQ(front_.stopped, (std::vector<std::size_t>{0}));
  const std::vector<records::HistoryRecord> history = History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].interrupted, "signal " + std::to_string(SIGTERM));
  EXPECT_EQ(history[0].message, "stopped by the test at ttyS3");
  EXPECT_EQ(history[0].port, "ttyS3");
}

}  // namespace
}  // namespace norvane::frontend
