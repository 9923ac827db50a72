// The link trace through a scripted link: what each operation leaves in the file, a full
// BT600 transfer kept to one line per block, places that cannot take a trace, and a disk that
// fills up while the update goes on.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/trace/trace_link.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_link.h"

namespace norvane::trace {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ScriptedLink;

class TraceFiles : public ::testing::Test {
 protected:
  test::ScratchFolder scratch_{"trace"};

  std::string Path(const std::string& name) const { return scratch_.Path(name); }
  std::vector<std::string> Lines(const std::string& path) const {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

Bytes BlockFrame(std::uint8_t number, std::size_t dataLength) {
  Bytes frame{0x02, number, static_cast<std::uint8_t>(~number)};
  frame.resize(3 + dataLength, 0x41);
  frame.push_back(0x12);
  frame.push_back(0xAB);
  return frame;
}

// The part of a line after its timestamp.
std::string Event(const std::string& line) {
  const std::size_t start = line.find_first_not_of(' ');
  const std::size_t space = line.find(' ', start);
  return space == std::string::npos ? line : line.substr(space + 1);
}

// A provider that hands out one scripted link, or fails.
class OneLink final : public LinkProvider {
 public:
  explicit OneLink(std::unique_ptr<Link> link) : link_(std::move(link)) {}
  OpenResult OpenComPort(const std::string&) override {
    if (!link_) return {nullptr, "The port is busy."};
    return {std::move(link_), ""};
  }
  OpenResult OpenUsbDevice() override { return {nullptr, "No PLC is plugged in."}; }

 private:
  std::unique_ptr<Link> link_;
};

TEST_F(TraceFiles, EachOperationIsOneLineWithItsBytesOrItsBlockNumber) {
  std::string error;
  auto sink = TraceSink::Open(Path("trace.txt"), error);
  ASSERT_TRUE(sink) << error;
  auto scripted = std::make_unique<ScriptedLink>();
  ScriptedLink& s = *scripted;
  s.Then(ScriptedLink::Reply(test::ToBytes(":0003\r\n")))  // the frame's reply
      .Then(ScriptedLink::Reply({0x06}))                   // the block's
      .Then(ScriptedLink::WriteFails(3))                   // a write that stops short
      .Then(ScriptedLink::Silence());                      // nothing comes
  TraceLinkProvider links(std::make_unique<OneLink>(std::move(scripted)), *sink);
  {
    OpenResult open = links.OpenComPort("/dev/ttyUSB0");
    ASSERT_TRUE(open.link);
    Link& link = *open.link;
    link.ConfigureLine(LineProfile::Application);
    link.SetTimeouts(TimeoutProfile::Standard);
    const Bytes frame = test::ToBytes(":00030\r\n");
    link.Write(frame);
    std::uint8_t reply[7];
    link.Read(reply);
    link.ConfigureLine(LineProfile::Transfer);
    const Bytes block = BlockFrame(17, 256);
    link.Write(block);
    std::uint8_t ack[1];
    link.Read(ack);
    link.Write(frame);
    s.Arrive({0x15, 0x15});
    link.DiscardInput();
    link.SetTimeouts(TimeoutProfile::LateReply);
    link.Write(block);
    link.Read(ack);
  }
  EXPECT_FALSE(links.OpenComPort("/dev/ttyUSB0").link);
  EXPECT_EQ(sink->Close(), "");

  // The version line first, then one event a line.
  std::vector<std::string> lines = Lines(Path("trace.txt"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "norvane link trace, format 2");
  lines.erase(lines.begin());
  std::vector<std::string> events;
  for (const std::string& line : lines) events.push_back(Event(line));
  const std::vector<std::string> expected = {
      "trace begins; times in microseconds since this line",
      "open COM port /dev/ttyUSB0",
      "line application: 9600 baud 7E1",
      "time-outs standard: read 3000 ms, write 3000 ms",
      "W 8/8 3A 30 30 30 33 30 0D 0A  |:00030..|",
      "R 7/7 3A 30 30 30 33 0D 0A  |:0003..|",
      "line transfer: 115200 baud 8N1",
      "W 261/261 block 17 (frame 1 on this link, 256 data bytes, CRC 12AB)",
      "R 1/1 06  |.|",
      "W 3/8 3A 30 30 30 33 30 0D 0A  |:00030..|  TIME-OUT (write, 3000 ms)",
      "discard 2 bytes waiting",
      "time-outs late-reply: read 7000 ms, write 3000 ms",
      "W 261/261 block 17 (frame 2 on this link, 256 data bytes, CRC 12AB)",
      "R 0/1  TIME-OUT (read, late-reply 7000 ms)",
      "close",
      "open COM port /dev/ttyUSB0 failed: The port is busy.",
      "trace ends",
  };
  EXPECT_EQ(events, expected);
  // Each line starts with its time in microseconds, never going back.
  long long last = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const long long us = std::stoll(lines[i]);
    EXPECT_GE(us, last) << lines[i];
    last = us;
  }
}

TEST_F(TraceFiles, AFullBt600TransferIsALineABlockAndStaysSmall) {
  std::string error;
  auto sink = TraceSink::Open(Path("trace.txt"), error);
  ASSERT_TRUE(sink) << error;
  auto scripted = std::make_unique<ScriptedLink>();
  scripted->SetResponder([](std::span<const std::uint8_t>) { return ScriptedLink::Reply({0x06}); });
  TraceLink link(std::move(scripted), *sink);
  constexpr std::size_t kBlocks = 2'076'672 / 256;
  std::uint8_t ack[1];
  for (std::size_t i = 0; i < kBlocks; ++i) {
    link.Write(BlockFrame(static_cast<std::uint8_t>(i + 1), 256));
    link.Read(ack);
  }
  EXPECT_EQ(sink->Close(), "");
  const auto lines = Lines(Path("trace.txt"));
  EXPECT_EQ(lines.size(), 2 * kBlocks + 3);
  EXPECT_LT(fs::file_size(Path("trace.txt")), 120 * kBlocks) << "about a line of 80 a block";
  EXPECT_NE(lines[lines.size() - 3].find("block 176 (frame 8112 on this link"), std::string::npos)
      << lines[lines.size() - 3];
}

TEST_F(TraceFiles, APlaceThatCannotTakeATraceIsSaidBeforeAnythingIsSent) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directories(Path("folder"));
  for (const std::string& path : {Path("fifo"), Path("folder"), std::string("/dev/full"),
                                  Path("no-such-folder") + "/trace.txt"}) {
    std::string error;
    EXPECT_FALSE(TraceSink::Open(path, error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

// What the child does in the full-disk test: 20,000 blocks through a trace whose file may take
// only 4 KiB. Exit 0 when every block was acknowledged and Close said the trace is incomplete.
int TraceIntoFullDisk(const std::string& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{4096, 4096};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::string error;
  auto sink = TraceSink::Open(path, error);
  if (!sink) return 3;
  auto scripted = std::make_unique<ScriptedLink>();
  scripted->SetResponder([](std::span<const std::uint8_t>) { return ScriptedLink::Reply({0x06}); });
  TraceLink link(std::move(scripted), *sink);
  std::uint8_t ack[1];
  std::size_t acknowledged = 0;
  for (int i = 0; i < 20'000; ++i) {
    link.Write(BlockFrame(static_cast<std::uint8_t>(i), 128));
    acknowledged += link.Read(ack);
  }
  const std::string problem = sink->Close();
  std::fprintf(stderr, "%s\n", problem.c_str());
  return acknowledged == 20'000 && problem.find("is incomplete") != std::string::npos ? 0 : 4;
}

// The disk fills up: the trace stops writing, the link goes on answering, and Close tells how
// many lines are missing.
TEST_F(TraceFiles, AFullDiskStopsTheTraceNotTheUpdate) {
  // The child is a fork of this process, without threads yet: it writes into this test's
  // scratch folder, and leaves the folder to this process to remove.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string path = Path("trace.txt");
  EXPECT_EXIT(std::_Exit(TraceIntoFullDisk(path)), ::testing::ExitedWithCode(0),
              "is incomplete: the file could not take more");
  EXPECT_LE(fs::file_size(path), 4096u);
}

}  // namespace
}  // namespace norvane::trace
