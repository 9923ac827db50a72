// The trace read back: what TraceLink wrote comes back as the same events, and traces of the
// other platform, of format 1, cut short or damaged read as far as they can be followed.
#include "link/trace/trace_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "link/trace/trace_link.h"
#include "tests/support/scripted_link.h"

namespace norvane::trace {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Kind = TraceEvent::Kind;
using test::ScriptedLink;

// The binary mode hands the reader the line ends exactly as they are stored. A file that can't be
// opened gives an empty string, not an error.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TraceReader, WhatTheLinkWroteReadsBackEventForEvent) {
  // The process id in the folder name keeps two test processes running at once from writing into
  // the same trace.
  const fs::path dir = fs::temp_directory_path() / ("trace-reader-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "trace.txt").string();
  // A frame longer than the 64 bytes format 1 showed, a block frame, a reply, a late byte.
  Bytes longFrame(90);
  // The product is cut to a byte, so the pattern wraps: index 85 gives 255 and index 86 gives 2.
  for (std::size_t i = 0; i < longFrame.size(); ++i)
    longFrame[i] = static_cast<std::uint8_t>(i * 3);
  // The third byte is the complement of the block number 0x07. With 128 data bytes and the two CRC
  // bytes, high byte first, the frame is 133 bytes long.
  Bytes block{0x02, 0x07, 0xF8};
  block.resize(3 + 128, 0x5A);
  block.push_back(0xBE);
  block.push_back(0xEF);
  {
    std::string error;
    auto sink = TraceSink::Open(path, error);
    ASSERT_TRUE(sink) << error;
    auto scripted = std::make_unique<ScriptedLink>();
    // The reference is taken before ownership moves into the TraceLink below, so it may be used
    // only while that link lives.
    ScriptedLink& s = *scripted;
    // The length alone tells the block frame (3 + 128 + 2 = 133) from the 90-byte frame.
    s.SetResponder([](std::span<const std::uint8_t> frame) {
      return frame.size() == 133 ? ScriptedLink::Reply({0x06}) : ScriptedLink::Reply({0x3A, 0x30});
    });
    {
      // The link goes out of scope before the final note is written, so its close event comes
      // ahead of that note in the expected order.
      TraceLink link(std::move(scripted), *sink);
      link.ConfigureLine(LineProfile::Transfer);
      link.Write(longFrame);
      std::uint8_t reply[3];
      link.Read(reply);  // two of three: a time-out
      link.Write(block);
      link.Read(std::span(reply, 1));
      // Two bytes that no request asked for. The discard that follows has to report both, which is
      // checked as asked == 2 on event 6.
      s.Arrive({0x15, 0x15});
      link.DiscardInput();
    }
    sink->Note("final message: Firmware update is FAILED");
    EXPECT_EQ(sink->Close(), "");
  }
  const TraceScript script = ReadTrace(Slurp(path));
  // The text is already in memory, so the folder can go before the checks, and a failed ASSERT_EQ
  // below leaves nothing on the disk.
  fs::remove_all(dir);
  EXPECT_EQ(script.format, 2);
  EXPECT_TRUE(script.complete);
  EXPECT_EQ(script.problem, "");
  EXPECT_EQ(script.finalMessage, "Firmware update is FAILED");
  std::vector<Kind> kinds;
  for (const TraceEvent& e : script.events) kinds.push_back(e.kind);
  // The first Note is the line saying that the trace begins, and the last two are the final
  // message and the end line. No open event appears, since the TraceLink is built directly and not
  // through a provider.
  const std::vector<Kind> expected = {Kind::Note,  Kind::Line, Kind::Write,   Kind::Read,
                                      Kind::Write, Kind::Read, Kind::Discard, Kind::Close,
                                      Kind::Note,  Kind::Note};
  ASSERT_EQ(kinds, expected);
  const auto& e = script.events;
  EXPECT_TRUE(e[1].transfer);
  EXPECT_EQ(e[2].bytes, longFrame);
  EXPECT_FALSE(e[2].cut);
  EXPECT_EQ(e[3].bytes, (Bytes{0x3A, 0x30}));
  EXPECT_EQ(e[3].asked, 3u);
  EXPECT_TRUE(e[3].timedOut);
  EXPECT_TRUE(e[4].block);
  EXPECT_EQ(e[4].blockNumber, 7);
  EXPECT_EQ(e[4].blockData, 128u);
  EXPECT_EQ(e[4].blockCrc, 0xBEEF);
  EXPECT_EQ(e[5].bytes, Bytes{0x06});
  EXPECT_EQ(e[6].asked, 2u);
  // Equal times are allowed, because two operations can fall within the same microsecond.
  for (std::size_t i = 1; i < e.size(); ++i) EXPECT_GE(e[i].us, e[i - 1].us);
}

// Lines of a trace as both platforms wrote them, with the differences a copy may bring.
constexpr const char* kLinuxTrace =
    "norvane link trace, format 2\n"
    "          40 trace begins; times in microseconds since this line\n"
    "         300 open COM port /dev/ttyUSB0\n"
    "         310 W 2/2 49 44  |ID|\n"
    "         400 R 3/3 06 00 0E  |...|\n"
    "         500 close\n"
    "         600 final message: PLC type is WRONG\n"
    "         601 trace ends\n";

// The text must contain the 12-character device path, or replace throws for a position past the
// end.
std::string WindowsCopy(std::string text) {
  text.replace(text.find("/dev/ttyUSB0"), 12, "COM12");
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

TEST(TraceReader, TracesOfEitherPlatformAndFormatReadAlike) {
  struct Case {
    const char* name;
    std::string text;
    int format;
  };
  // Format 1: no version line, a frame shown up to 64 bytes.
  std::string old = std::string(kLinuxTrace).substr(std::string(kLinuxTrace).find('\n') + 1);
  // The format 1 text is the same trace without its first line, so the missing version line is all
  // that tells the reader which format it has.
  const Case cases[] = {{"linux", kLinuxTrace, 2},
                        {"windows", WindowsCopy(kLinuxTrace), 2},
                        {"format 1", old, 1}};
  for (const Case& c : cases) {
    const TraceScript script = ReadTrace(c.text);
    EXPECT_EQ(script.format, c.format) << c.name;
    EXPECT_TRUE(script.complete) << c.name;
    EXPECT_EQ(script.problem, "") << c.name;
    // Eight lines give seven events, since the version line is not one. That puts the write at
    // index 2 and the read at index 3.
    ASSERT_EQ(script.events.size(), 7u) << c.name;
    EXPECT_EQ(script.events[2].bytes, (Bytes{0x49, 0x44})) << c.name;
    EXPECT_EQ(script.events[3].bytes, (Bytes{0x06, 0x00, 0x0E})) << c.name;
    EXPECT_EQ(script.finalMessage, "PLC type is WRONG") << c.name;
  }
  // Format 1 showed 64 bytes of a longer frame: those are kept, and that it was cut.
  const Bytes frame(70, 0x30);
  // The line states 70 bytes but 64 are expected back, so cut is set while asked keeps the full
  // 70.
  const TraceScript cut =
      ReadTrace("          10 W 70/70 " + TraceSink::Dump(frame) + "\n          20 trace ends\n");
  ASSERT_EQ(cut.events.size(), 2u) << cut.problem;
  EXPECT_EQ(cut.events[0].bytes, Bytes(64, 0x30));
  EXPECT_TRUE(cut.events[0].cut);
  EXPECT_EQ(cut.events[0].asked, 70u);
}

TEST(TraceReader, ATraceCutShortOrDamagedReadsUpToWhereItCanBeFollowed) {
  const std::string whole = kLinuxTrace;
  struct Case {
    const char* name;
    std::string text;
    std::size_t events;
    std::string problem;  // its start
  };
  const Case cases[] = {
      // Killed while writing: the last line without its end is not taken.
      {"cut in a line", whole.substr(0, whole.find("R 3/3") + 8), 3, ""},
      {"cut after a line", whole.substr(0, whole.find("         500")), 4, ""},
      {"lines dropped",
       whole.substr(0, whole.find("         400")) +
           "         350 (12 lines dropped: the trace could not keep up)\n" +
           whole.substr(whole.find("         400")),
       3, "line 5 says lines were dropped"},
      {"not a trace", "hello\n", 0, "line 1 is no line of a trace"},
      {"a newer format", "norvane link trace, format 9\n", 0, "the trace is of format 9"},
  };
  for (const Case& c : cases) {
    const TraceScript script = ReadTrace(c.text);
    EXPECT_FALSE(script.complete) << c.name;
    EXPECT_EQ(script.events.size(), c.events) << c.name;
    // Only as many characters as the row gives are compared, so a row needn't repeat the whole
    // message.
    EXPECT_EQ(script.problem.substr(0, c.problem.size()), c.problem)
        << c.name << ": " << script.problem;
  }
}

}  // namespace
}  // namespace norvane::trace
