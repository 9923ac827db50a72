// The history file: records that read back as written, one line each, and the records today's
// keys replaced; the JSON strings; eight processes appending at once; a full disk, a line left
// unfinished, a folder that cannot be made; reading a large history from its end; hostile
// places for the file; files that are one file under two names; the recorder that writes the
// record before the window shows the final message.
#include "records/history.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "records/history_reader.h"
#include "records/path_clash.h"
#include "records/update_recorder.h"
#include "tests/cli/cli_process.h"
#include "tests/support/scratch_folder.h"
#include "text/json.h"
#include "text/sha256.h"

namespace norvane::records {
using namespace norvane::text;
namespace {

namespace fs = std::filesystem;

class HistoryFiles : public ::testing::Test {
 protected:
  test::ScratchFolder scratch_{"history"};

  std::string Path(const std::string& name) const { return scratch_.Path(name); }
};

HistoryRecord Sample() {
  HistoryRecord r;
  r.start = "2026-12-23T20:31:05Z";
  r.end = "2026-12-23T20:34:11Z";
  r.program = "norvane-fwupdate-cli";
  r.frontEnd = kCommandLine;
  r.version = "1.0.0";
  r.host = "line-3";
  r.port = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0";
  r.model = "BT600";
  r.plcModel = "BT600 or BT600-AIO or BT600-TO-BT700";
  r.plcVersion = "loader V1.2";
  r.image = "BT600_v1.12.80_20230328_01_MC_V60e.bin";
  r.imageLength = 2'076'672;
  r.imageSha256 = std::string(64, 'a');
  r.message = "Firmware update is SUCCESSFUL";
  r.success = true;
  r.elapsedSeconds = 186.4;
  r.retries = 3;
  r.exchangeFailures = 1;
  return r;
}

TEST(HistoryLine, ReadsBackAsWrittenWhateverTheTextsHold) {
  for (const std::string& message :
       {std::string("plain"), std::string("quote \" backslash \\ slash /"),
        std::string("two\nlines\r\tand a bell \x07 and DEL \x7f"),
        std::string("UTF-8: Gr\xc3\xbc\xc3\x9f"
                    "e \xe2\x82\xac")}) {
    HistoryRecord r = Sample();
    r.message = message;
    r.port = message;
    const std::string line = HistoryLine(r);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line per record: " << line;
    const auto back = ParseHistoryLine(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(back) << line;
    EXPECT_EQ(back->message, message);
    EXPECT_EQ(back->port, message);
    EXPECT_EQ(back->start, r.start);
    EXPECT_EQ(back->end, r.end);
    EXPECT_EQ(back->host, r.host);
    EXPECT_EQ(back->model, r.model);
    EXPECT_EQ(back->plcModel, r.plcModel);
    EXPECT_EQ(back->plcVersion, r.plcVersion);
    EXPECT_EQ(back->image, r.image);
    EXPECT_EQ(back->imageLength, r.imageLength);
    EXPECT_EQ(back->imageSha256, r.imageSha256);
    EXPECT_TRUE(back->success);
    EXPECT_DOUBLE_EQ(back->elapsedSeconds, 186.4);
    EXPECT_EQ(back->retries, 3);
    EXPECT_EQ(back->exchangeFailures, 1);
    EXPECT_EQ(back->frontEnd, kCommandLine);
  }
}

// Records written before they named what the PLC reported are records all the same.
TEST(HistoryLine, ARecordWithoutThePlcsReportReadsWithItEmpty) {
  const std::string line = HistoryLine(Sample());
  std::string older = line.substr(0, line.size() - 1);
  const std::size_t from = older.find(",\"plcModel\"");
  const std::size_t to = older.find(",\"image\"");
  ASSERT_LT(from, to);
  older.erase(from, to - from);
  const auto back = ParseHistoryLine(older);
  ASSERT_TRUE(back) << older;
  EXPECT_EQ(back->plcModel, "");
  EXPECT_EQ(back->plcVersion, "");
  EXPECT_EQ(back->model, "BT600");
}

TEST(HistoryLine, AnythingButACompleteRecordIsNoRecord) {
  const std::string good = HistoryLine(Sample());
  const std::string whole = good.substr(0, good.size() - 1);
  for (const std::string& line :
       {std::string(""), std::string("{}"), whole.substr(0, whole.size() / 2), whole + "x",
        std::string("[1,2]"), std::string("{\"start\":1}"),
        whole.substr(0, whole.find(",\"retries\"")) + "}"}) {
    EXPECT_FALSE(ParseHistoryLine(line)) << line;
  }
}

// A stopped update's record carries what stopped it, the phase and the progress; one that ran
// to its end carries none of them, as every record of the versions before these fields.
TEST(HistoryLine, AStoppedUpdateReadsBackAsInterruptedAndOlderRecordsStillRead) {
  HistoryRecord stopped = Sample();
  stopped.success = false;
  stopped.interrupted = "SIGTERM";
  stopped.phase = "Programming";
  stopped.progress = 37;
  const std::string line = HistoryLine(stopped);
  const auto back = ParseHistoryLine(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(back) << line;
  EXPECT_TRUE(back->Interrupted());
  EXPECT_EQ(back->interrupted, "SIGTERM");
  EXPECT_EQ(back->phase, "Programming");
  EXPECT_EQ(back->progress, 37);
  EXPECT_FALSE(back->success);

  const std::string whole = HistoryLine(Sample());
  EXPECT_EQ(whole.find("interrupted"), std::string::npos) << whole;

  // As the version before wrote it.
  const auto older = ParseHistoryLine(
      R"({"start":"2026-12-23T20:31:05Z","end":"2026-12-23T20:34:11Z","program":)"
      R"("norvane-fwupdate-cli","version":"1.0.0","host":"line-3","port":"/dev/ttyUSB0",)"
      R"("model":"TN5","image":"x.bin","image_length":4097,"image_sha256":")" +
      std::string(64, 'b') +
      R"(","message":"Firmware update is FAILED","success":false,"elapsed_seconds":12.5,)"
      R"("retries":6,"exchange_failures":6})");
  ASSERT_TRUE(older);
  EXPECT_FALSE(older->Interrupted());
  EXPECT_EQ(older->retries, 6);

  // An interruption without its cause, or with a progress no panel shows, is no record.
  const std::string body = line.substr(0, line.size() - 1);
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"SIGTERM\"", "\"\""},
                                 {"\"progress\":37", "\"progress\":1e300"},
                                 {"\"progress\":37", "\"progress\":-1"},
                                 {"\"phase\":\"Programming\"", "\"phase\":3"}}) {
    std::string bad = body;
    bad.replace(bad.find(from), from.size(), to);
    EXPECT_FALSE(ParseHistoryLine(bad)) << bad;
  }
}

// Well-formed UTF-8 as it is; what JSON needs and every control escaped; a byte that is no
// UTF-8 as U+FFFD.
TEST(JsonString, WritesUtf8AsItIsAndEscapesControls) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"/dev/\xc3\xa9", "\"/dev/\xc3\xa9\""},  // é, not \u00c3\u00a9
      {"\xe2\x82\xac \xf0\x9f\x94\x8c", "\"\xe2\x82\xac \xf0\x9f\x94\x8c\""},  // €, a plug
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"\n\r\t\x07\x1b[2J\x7f", "\"\\n\\r\\t\\u0007\\u001b[2J\\u007f\""},
      {"\xc2\x9b"
       "2J \xc2\x85",
       "\"\\u009b2J \\u0085\""},  // C1 controls
      // Bidirectional and line-separating controls: they would reorder what a terminal shows.
      {"a\xe2\x80\xae"
       "exe.jpg",
       "\"a\\u202eexe.jpg\""},
      {"\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9\xd8\x9c\xe2\x80\xa8",
       "\"\\u200e\\u200f\\u202a\\u2066\\u2069\\u061c\\u2028\""},
      {"\xe2\x80\x8d \xe2\x80\xad", "\"\xe2\x80\x8d \\u202d\""},  // a joiner stays
      {"\xff a \xc3", "\"\xef\xbf\xbd a \xef\xbf\xbd\""},         // no UTF-8
      {"\xc0\xaf \xed\xa0\x80",                                   // an overlong slash, a surrogate
       "\"\xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

// A line as the program wrote it before its keys were all in camel case: still a record.
TEST(HistoryLine, ReadsTheKeysOfEarlierVersions) {
  const std::string earlier =
      "{\"start\":\"2026-12-23T20:31:05Z\",\"end\":\"2026-12-23T20:34:11Z\",\"program\":"
      "\"norvane-fwupdate-cli\",\"version\":\"1.0.0\",\"host\":\"line-3\",\"port\":\"/dev/"
      "ttyUSB0\",\"model\":\"BT600\",\"image\":\"BT600_x.bin\",\"image_length\":2076672,"
      "\"image_sha256\":\"" +
      std::string(64, 'a') +
      "\",\"message\":\"Firmware update is "
      "SUCCESSFUL\",\"success\":true,\"elapsed_seconds\":186.4,\"retries\":3,"
      "\"exchange_failures\":1}";
  const auto r = ParseHistoryLine(earlier);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->imageLength, 2'076'672u);
  EXPECT_EQ(r->imageSha256, std::string(64, 'a'));
  EXPECT_DOUBLE_EQ(r->elapsedSeconds, 186.4);
  EXPECT_EQ(r->exchangeFailures, 1);
  EXPECT_EQ(r->frontEnd, "");
  EXPECT_EQ(r->reason, "");
  // Written again, it has today's keys and reads back the same.
  const std::string today = HistoryLine(*r);
  for (const char* key : {"\"imageLength\":2076672", "\"imageSha256\":", "\"elapsedSeconds\":186.4",
                          "\"exchangeFailures\":1"}) {
    EXPECT_NE(today.find(key), std::string::npos) << key << " in " << today;
  }
  EXPECT_EQ(HistoryLine(*ParseHistoryLine(today.substr(0, today.size() - 1))), today);
}

// Lines exactly as the version before the format's version wrote them (a success, a refused
// size, a stopped update, a failure with counted retries and an image file of its own, a port
// that is no UTF-8 and holds a quote and a backslash with the system's reason): each reads, and
// written again it is the same bytes with the version in front.
TEST(HistoryLine, ReadsTheLinesOfTheVersionBeforeAndWritesThemAgainByteForByte) {
  std::ifstream file(NORVANE_HISTORY_BEFORE_FORMAT_VERSION);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u);
  std::vector<HistoryRecord> read;
  for (const std::string& line : lines) {
    const auto r = ParseHistoryLine(line);
    ASSERT_TRUE(r) << line;
    EXPECT_EQ(HistoryLine(*r), "{\"formatVersion\":1," + line.substr(1) + "\n");
    read.push_back(*r);
  }
  EXPECT_TRUE(read[0].success);
  EXPECT_EQ(read[0].plcVersion, "loader V1.2");
  EXPECT_DOUBLE_EQ(read[0].elapsedSeconds, 9.4);
  EXPECT_EQ(read[0].frontEnd, kCommandLine);
  EXPECT_EQ(read[1].message, "The file size EXCEEDS the MAXIMUM size (2 * 1024 * 240)");
  EXPECT_EQ(read[3].interrupted, "SIGTERM");
  EXPECT_EQ(read[3].phase, "Idle");
  EXPECT_FALSE(read[3].success);
  EXPECT_EQ(read[4].retries, 6);
  EXPECT_EQ(read[4].message, "NO RESPONSE @ State 1");
  EXPECT_EQ(read[4].imageLength, 8192u);
  EXPECT_EQ(read[5].port, "/tmp/no-such-\xef\xbf\xbd-\"q\"\\b-\xc3\xa9");
  EXPECT_EQ(read[5].reason,
            "Cannot open the serial port " + read[5].port + ": No such file or directory.");
}

TEST_F(HistoryFiles, AppendsOneLinePerRecordCreatingTheFolders) {
  const std::string path = Path("state/norvane-fwupdate/history.jsonl");
  HistoryRecord a = Sample();
  HistoryRecord b = Sample();
  b.success = false;
  b.message = "Firmware update is FAILED";
  EXPECT_EQ(AppendHistory(path, a), "");
  EXPECT_EQ(AppendHistory(path, b), "");
  const HistoryContents read = ReadHistory(path);
  EXPECT_EQ(read.error, "");
  ASSERT_EQ(read.lines.size(), 2u);
  EXPECT_EQ(read.lines[0] + "\n", HistoryLine(a));
  EXPECT_EQ(read.lines[1] + "\n", HistoryLine(b));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_all, fs::perms::none);
}

TEST_F(HistoryFiles, AMissingHistoryIsEmpty) {
  const HistoryContents read = ReadHistory(Path("none.jsonl"));
  EXPECT_EQ(read.error, "");
  EXPECT_TRUE(read.lines.empty());
}

TEST_F(HistoryFiles, EightProcessesAppendingAtOnceLoseAndMixNothing) {
  const std::string path = Path("history.jsonl");
  constexpr int kProcesses = 8;
  constexpr int kEach = 60;
  std::vector<std::unique_ptr<testing::ChildProcess>> appenders;
  for (int p = 0; p < kProcesses; ++p) {
    appenders.push_back(std::make_unique<testing::ChildProcess>(std::vector<std::string>{
        NORVANE_HISTORY_APPEND_TOOL, path, "p" + std::to_string(p), std::to_string(kEach)}));
  }
  for (auto& a : appenders) {
    const auto r = a->Finish(std::chrono::seconds(120));
    ASSERT_EQ(r.exitStatus, 0) << r.err;
  }
  const HistoryContents read = ReadHistory(path);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.lines.size(), std::size_t{kProcesses} * kEach);
  std::map<std::string, std::set<int>> seen;
  for (const std::string& line : read.lines) {
    const auto r = ParseHistoryLine(line);
    ASSERT_TRUE(r) << "a line that is no whole record: " << line.substr(0, 200);
    const std::size_t slash = r->port.find('/');
    seen[r->port.substr(0, slash)].insert(std::stoi(r->port.substr(slash + 1)));
  }
  ASSERT_EQ(seen.size(), std::size_t{kProcesses});
  for (const auto& [tag, numbers] : seen) {
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kEach)) << tag;
  }
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A disk that is full for the appender (it may make no file larger than the limit): the record
// that fits only in part is cut off again, the next one (with room again) is whole, and a line
// that an earlier version left unfinished has no record glued onto it.
TEST_F(HistoryFiles, ARecordIsWholeOrAbsentWhenTheDiskIsFull) {
  const std::string path = Path("history.jsonl");
  ASSERT_EQ(AppendHistory(path, Sample()), "");
  const std::string one = FileText(path);
  const std::string limit = std::to_string(one.size() + 3000);  // half of the next record
  const auto full = testing::RunProcess({NORVANE_HISTORY_APPEND_TOOL, path, "full", "1", limit},
                                        std::chrono::seconds(30));
  EXPECT_EQ(full.exitStatus, 1);
  EXPECT_NE(full.err.find("The record could not be written to the history file " + path),
            std::string::npos)
      << full.err;
  EXPECT_EQ(full.err.find("part of it is left"), std::string::npos) << full.err;
  EXPECT_EQ(FileText(path), one) << "no part of the record stays";

  ASSERT_EQ(AppendHistory(path, Sample()), "");
  HistoryContents read = ReadHistory(path);
  ASSERT_EQ(read.lines.size(), 2u);
  for (const std::string& line : read.lines) EXPECT_TRUE(ParseHistoryLine(line)) << line;

  // What a version that did not cut its part off left behind: the next record starts on a line
  // of its own.
  { std::ofstream(path, std::ios::app) << one.substr(0, one.size() / 2); }
  ASSERT_EQ(AppendHistory(path, Sample()), "");
  read = ReadHistory(path);
  ASSERT_EQ(read.lines.size(), 4u);
  EXPECT_FALSE(ParseHistoryLine(read.lines[2]));
  EXPECT_TRUE(ParseHistoryLine(read.lines[3])) << read.lines[3];
}

// The folder that cannot be made is named with the system's reason, not the open's "No such
// file or directory" that follows from it.
TEST_F(HistoryFiles, AFolderThatCannotBeMadeGivesItsRealReason) {
  fs::permissions(scratch_.path(), fs::perms::all);
  fs::create_directories(Path("read-only"));
  fs::permissions(Path("read-only"), fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
  const std::string path = Path("read-only/state/norvane-fwupdate/history.jsonl");
  std::vector<std::string> argv;
  if (::geteuid() == 0) {  // root makes folders anywhere: the append runs as nobody
    argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  for (const std::string& a :
       {std::string(NORVANE_HISTORY_APPEND_TOOL), path, std::string("ro"), std::string("1")}) {
    argv.push_back(a);
  }
  const auto r = testing::RunProcess(argv, std::chrono::seconds(30));
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_NE(r.err.find("The folder " + Path("read-only/state") + " for the history file " + path +
                       " could not be made: Permission denied."),
            std::string::npos)
      << r.err;
}

// Read from the end: the newest lines that fit, never the line the limit cuts, and how many
// older ones were left out.
TEST_F(HistoryFiles, ALargeHistoryIsReadFromItsEnd) {
  const std::string path = Path("history.jsonl");
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < 10; ++i) out << "line " << i << "\n";  // 7 bytes each
  out.close();
  const struct {
    std::uint64_t most;
    std::vector<std::string> lines;
    std::uint64_t older;
  } cases[] = {
      {1000,
       {"line 0", "line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8",
        "line 9"},
       0},
      {21, {"line 7", "line 8", "line 9"}, 7},  // starts on a line
      {24, {"line 7", "line 8", "line 9"}, 7},  // cuts "line 6": left out
      {3, {}, 10},
  };
  for (const auto& c : cases) {
    const HistoryContents read = ReadHistory(path, c.most);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.lines, c.lines) << c.most;
    EXPECT_EQ(read.olderLeftOut, c.older) << c.most;
  }
}

// Lines that are no record because they are too long (a file with no line end in it): skipped
// without counting against the limit, so that the records before them are still found, and
// counted as such.
TEST_F(HistoryFiles, ALineTooLongForARecordIsSkippedAndTheRecordsBeforeItFound) {
  const std::string longLine(kMostRecordBytes + 1, 'x');
  const struct {
    const char* name;
    std::string text;
    std::uint64_t most;
    std::vector<std::string> lines;
    std::uint64_t tooLong;
    std::uint64_t older;
  } cases[] = {
      {"one record, then no line end", "record\n" + longLine, 1000, {"record"}, 1, 0},
      {"between two records", "a\n" + longLine + "\nb\n", 1000, {"a", "b"}, 1, 0},
      {"longer than the limit itself", "a\n" + longLine + longLine, 100, {"a"}, 1, 0},
      {"the limit stops before it", "a\nbb\n" + longLine + "\ncc\n", 5, {"cc"}, 1, 2},
      {"just short enough",
       "a\n" + std::string(kMostRecordBytes, 'y') + "\n",
       2u << 20,
       {"a", std::string(kMostRecordBytes, 'y')},
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("history.jsonl");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    const HistoryContents read = ReadHistory(path, c.most);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.lines, c.lines);
    EXPECT_EQ(read.tooLong, c.tooLong);
    EXPECT_EQ(read.olderLeftOut, c.older);
  }
}

// The reader reads a piece at a time, backwards to find the newest part and forwards to give
// it: lines that straddle its pieces, CR LF, empty lines and a last line without its end come
// out as a whole read of the file cuts them, for limits from nothing to everything.
TEST_F(HistoryFiles, PiecesGiveTheLinesOfAWholeRead) {
  std::string text;
  std::vector<std::string> all;  // each line with its end, as written
  unsigned seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; text.size() < (600u << 10); ++i) {
    const std::size_t length = next() % 5 == 0 ? 65536 + next() % 70000 : next() % 300;
    std::string line(length, static_cast<char>('a' + i % 26));
    line += next() % 7 == 0 ? "\r\n" : "\n";
    if (next() % 11 == 0) line = "\n";
    all.push_back(line);
    text += line;
  }
  all.push_back("last without its end");
  text += all.back();
  const std::string path = Path("history.jsonl");
  std::ofstream(path, std::ios::binary) << text;
  for (const std::uint64_t most :
       {std::uint64_t{0}, std::uint64_t{20}, std::uint64_t{65536}, std::uint64_t{200000},
        std::uint64_t{400000}, std::uint64_t{1} << 30}) {
    SCOPED_TRACE(most);
    // The newest lines that fit, counted from the end.
    std::vector<std::string> expected;
    std::uint64_t kept = 0;
    std::size_t first = all.size();
    while (first > 0 && kept + all[first - 1].size() <= most) kept += all[--first].size();
    for (std::size_t i = first; i < all.size(); ++i) {
      std::string line = all[i];
      if (!line.empty() && line.back() == '\n') line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) expected.push_back(line);
    }
    const HistoryContents read = ReadHistory(path, most);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.olderLeftOut, first);
    ASSERT_EQ(read.lines.size(), expected.size());
    EXPECT_TRUE(read.lines == expected);
  }
}

// Each place refuses the record with a sentence that names the file, at once (none of them may
// block the end of an update), and leaves what it points at as it was.
TEST_F(HistoryFiles, HostilePlacesAreRefusedWithASentenceAndNeverBlock) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(Path("fifo-read").c_str(), 0600), 0);
  const int reader = ::open(Path("fifo-read").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fs::create_directories(Path("folder"));
  std::ofstream(Path("elsewhere")) << "someone else's file\n";
  fs::create_symlink(Path("elsewhere"), Path("link"));
  fs::create_symlink(Path("missing-target"), Path("dangling"));

  struct Case {
    std::string path;
    std::string says;
  } cases[] = {
      {Path("fifo"), "is not a plain file"},       // no reader: refused at once
      {Path("fifo-read"), "is not a plain file"},  // with a reader: refused all the same
      {Path("folder"), "is a folder"},
      {"/dev/full", "is not a plain file"},
      {Path("link"), "is a symbolic link"},
      {Path("dangling"), "is a symbolic link"},
      {Path("plain-file-as-folder") + "/history.jsonl", "could not be opened"},
  };
  std::ofstream(Path("plain-file-as-folder")) << "x";
  for (const Case& c : cases) {
    const std::string error = AppendHistory(c.path, Sample());
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.path << ": " << error;
  }
  char buffer[16];
  EXPECT_LE(::read(reader, buffer, sizeof buffer), 0) << "nothing went into the pipe";
  ::close(reader);
  std::ifstream elsewhere(Path("elsewhere"));
  std::string content((std::istreambuf_iterator<char>(elsewhere)), {});
  EXPECT_EQ(content, "someone else's file\n");
  EXPECT_FALSE(fs::exists(Path("missing-target")));

  // Reading them back for --history is refused the same way, and does not wait on the pipe.
  for (const std::string& path : {Path("fifo"), Path("folder"), Path("link")}) {
    EXPECT_NE(ReadHistory(path).error, "") << path;
  }
}

TEST(HistoryPlace, StateHomeThenHomeThenNothing) {
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string state = savedState ? savedState : "";
  const std::string home = savedHome ? savedHome : "";
  ::setenv("XDG_STATE_HOME", "/srv/state", 1);
  ::setenv("HOME", "/home/tech", 1);
  EXPECT_EQ(DefaultHistoryPath(), "/srv/state/norvane-fwupdate/history.jsonl");
  ::setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored
  EXPECT_EQ(DefaultHistoryPath(), "/home/tech/.local/state/norvane-fwupdate/history.jsonl");
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(DefaultHistoryPath(), "/home/tech/.local/state/norvane-fwupdate/history.jsonl");
  ::unsetenv("HOME");
  EXPECT_EQ(DefaultHistoryPath(), "");
  EXPECT_NE(AppendHistory(DefaultHistoryPath(), Sample()), "");
  if (savedState) ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  if (savedHome) ::setenv("HOME", home.c_str(), 1);
}

// The window of a front end: at each message it looks at what the history holds.
class LookingWindow final : public Operator {
 public:
  explicit LookingWindow(std::string path) : path_(std::move(path)) {}
  void EnableStart(bool) override {}
  void StopSecondsTimer() override {}
  void ShowMessage(const OperatorMessage& message) override {
    shown.push_back(message.text);
    linesWhenShown.push_back(ReadHistory(path_).lines.size());
  }
  std::vector<std::string> shown;
  std::vector<std::size_t> linesWhenShown;

 private:
  std::string path_;
};

TEST_F(HistoryFiles, RecorderWritesTheRecordBeforeTheFinalMessageIsShown) {
  const std::string path = Path("history.jsonl");
  SharedState state;
  state.selectedPLC = "MR5-R-V2";
  state.selectedComPort.Set("/dev/ttyUSB3");
  const std::vector<std::uint8_t> image(30'001, 0x5A);
  state.suppliedImage = std::span<const std::uint8_t>(image);
  LookingWindow window(path);
  std::vector<std::string> warnings;
  UpdateRecorder recorder(window, state, "norvane-fwupdate", kLinuxWindow, "1.0.0", "image.bin",
                          path);

  Set(state.totalErrCounter, 4);
  recorder.ShowMessage({MessageKind::Prompt, "Please POWER OFF=>ON the PLC", "Info",
                        MessageIcon::Information, ""});
  EXPECT_FALSE(recorder.Recorded());
  Set(state.totalErrCounter, 7);
  Set(state.errCounter, 2);
  recorder.ShowMessage({MessageKind::Failure, "Firmware update is FAILED", "ERROR",
                        MessageIcon::Error, "The device is busy."});
  // The worker puts the counters back to 0 after its final message.
  Set(state.totalErrCounter, 0);
  Set(state.errCounter, 0);

  EXPECT_EQ(window.linesWhenShown, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(recorder.HistoryError(), "");
  const HistoryContents read = ReadHistory(path);
  ASSERT_EQ(read.lines.size(), 1u);
  const auto r = ParseHistoryLine(read.lines[0]);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->message, "Firmware update is FAILED");
  EXPECT_FALSE(r->success);
  EXPECT_EQ(r->retries, 7);
  EXPECT_EQ(r->exchangeFailures, 2);
  EXPECT_EQ(r->port, "/dev/ttyUSB3");
  EXPECT_EQ(r->model, "MR5-R-V2");
  EXPECT_EQ(r->program, "norvane-fwupdate");
  EXPECT_EQ(r->frontEnd, kLinuxWindow);
  EXPECT_EQ(r->reason, "The device is busy.");
  EXPECT_EQ(r->image, "image.bin");
  EXPECT_EQ(r->imageLength, 30'001u);
  EXPECT_EQ(r->imageSha256, Sha256Hex(image));
  EXPECT_EQ(r->host, HostName());
}

TEST_F(HistoryFiles, RecorderSaysWhyARecordCouldNotBeKept) {
  SharedState state;
  state.selectedPLC = "BT600";
  state.selectedComPort.Set("USB");
  LookingWindow window(Path("unused"));
  UpdateRecorder recorder(window, state, "norvane-fwupdate", kLinuxWindow, "1.0.0", "BT600_x.bin",
                          scratch_.path().string());
  recorder.SetPort("/dev/ttyACM0");
  recorder.ShowMessage({MessageKind::Success, "Firmware update is SUCCESSFUL", "Info",
                        MessageIcon::Information, ""});
  EXPECT_TRUE(recorder.Recorded());
  EXPECT_NE(recorder.HistoryError().find("is a folder"), std::string::npos)
      << recorder.HistoryError();
  EXPECT_EQ(window.shown, (std::vector<std::string>{"Firmware update is SUCCESSFUL"}));
  EXPECT_EQ(recorder.Record().port, "/dev/ttyACM0");
  EXPECT_TRUE(recorder.Record().success);
  recorder.Start();  // the next run starts without it
  EXPECT_EQ(recorder.HistoryError(), "");
}

// Two of image, trace and history that are one file, or a trace or history that is the port:
// refused with a sentence that names both.
TEST_F(HistoryFiles, FilesThatAreOneFileOrThePortAreTold) {
  std::ofstream(Path("history.jsonl")) << "{}\n";
  std::ofstream(Path("image.bin")) << "image";
  fs::create_hard_link(Path("history.jsonl"), Path("hard-link"));
  fs::create_symlink(Path("image.bin"), Path("image-link"));
  fs::create_directories(Path("sub"));
  fs::create_symlink(Path("sub"), Path("sub-link"));
  fs::create_symlink("/dev/null", Path("port-link"));
  const auto none = std::optional<std::string>();
  const struct {
    NamedFiles files;
    std::string says;  // empty: no clash
  } cases[] = {
      {{Path("image.bin"), Path("trace.txt"), Path("history.jsonl"), "/dev/null"}, ""},
      {{none, Path("history.jsonl"), Path("history.jsonl"), none},
       "The trace file " + Path("history.jsonl") + " and the history file " +
           Path("history.jsonl") + " are one file"},
      {{none, Path("hard-link"), Path("history.jsonl"), none}, "are one file"},
      {{Path("image-link"), Path("image.bin"), none, none},
       "The image file " + Path("image-link") + " and the trace file " + Path("image.bin")},
      {{Path("image.bin"), none, Path("image-link"), none}, "and the history file"},
      {{none, Path("sub-link/new.txt"), Path("sub/new.txt"), none}, "are one file"},  // both new
      {{none, Path("trace.txt"), Path("history.jsonl"), "null"}, ""},
      {{none, Path("port-link"), Path("history.jsonl"), "/dev/null"},
       "The trace file " + Path("port-link") + " is the port /dev/null"},
      {{none, none, "/dev/null", "null"}, "The history file /dev/null is the port null"},
  };
  for (const auto& c : cases) {
    const std::string said = PathClash(c.files);
    if (c.says.empty()) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
  }
}

// A stop mid-run: the record says interrupted, with the counters as they stood; the worker's
// thread appends it at its next step, and what the worker says after the stop (its link taken
// away) is shown but not recorded.
TEST_F(HistoryFiles, RecorderKeepsAStoppedRunAsInterruptedWithTheCountersOfThatMoment) {
  const std::string path = Path("history.jsonl");
  SharedState state;
  state.selectedPLC = "TN5";
  state.selectedComPort.Set("/dev/ttyUSB0");
  LookingWindow window(path);
  UpdateRecorder recorder(window, state, "norvane-fwupdate-cli", kCommandLine, "1.0.0", "x.bin",
                          path);
  recorder.EnableStart(false);
  Set(state.flashStatus, kProgramming);
  Set(state.progress, 41);
  Set(state.totalErrCounter, 2);
  Set(state.errCounter, 1);
  EXPECT_TRUE(recorder.Interrupt("SIGINT", "Update INTERRUPTED by SIGINT while Programming"));

  // The worker runs out: every read fails up to the sixth, then its failure message.
  Set(state.totalErrCounter, 8);
  Set(state.errCounter, 6);
  recorder.ShowMessage({MessageKind::Failure, "Firmware update is FAILED", "ERROR",
                        MessageIcon::Error, ""});
  EXPECT_FALSE(recorder.Interrupt("SIGTERM", "again")) << "a run is stopped once";

  EXPECT_EQ(window.shown, (std::vector<std::string>{"Firmware update is FAILED"}));
  EXPECT_EQ(window.linesWhenShown, (std::vector<std::size_t>{1})) << "kept before it is shown";
  recorder.EnableStart(true);
  EXPECT_TRUE(recorder.Interrupted());
  const HistoryContents read = ReadHistory(path);
  ASSERT_EQ(read.lines.size(), 1u);
  const auto r = ParseHistoryLine(read.lines[0]);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->interrupted, "SIGINT");
  EXPECT_EQ(r->phase, "Programming");
  EXPECT_EQ(r->progress, 41);
  EXPECT_EQ(r->retries, 2);
  EXPECT_EQ(r->exchangeFailures, 1);
  EXPECT_FALSE(r->success);
  EXPECT_EQ(r->message, "Update INTERRUPTED by SIGINT while Programming");

  // The next run of the same window is recorded as it ends.
  recorder.EnableStart(false);
  recorder.ShowMessage({MessageKind::Success, "Firmware update is SUCCESSFUL", "INFORMATION",
                        MessageIcon::Information, ""});
  const HistoryContents two = ReadHistory(path);
  ASSERT_EQ(two.lines.size(), 2u);
  const auto next = ParseHistoryLine(two.lines[1]);
  ASSERT_TRUE(next);
  EXPECT_FALSE(next->Interrupted());
  EXPECT_TRUE(next->success);
}

// A stop after the final message changes nothing: that outcome stands. A stop before the worker
// began is the run's that follows, recorded as it begins, and no second record comes after. A
// stopped run that shows no message is recorded as it ends.
TEST_F(HistoryFiles, RecorderStopAfterTheEndOrBeforeTheStart) {
  // What reaches the recorder: the run begins (Start disabled) and ends (enabled again), the
  // worker reaches the erase or shows its final message, a stop comes.
  enum class Event { Begins, Erases, Stop, Succeeds, CannotOpen, Ends };
  // clang-format off
  const struct {
    const char* name;
    std::string signal;  // the stop's
    bool stopTaken;      // as the run's: the record names it
    bool success;
    std::string phase;   // the record's: where the stop found the run
    std::vector<std::pair<Event, std::size_t>> events;  // each with the records kept after it
  } cases[] = {
      {"a stop after the final message", "SIGINT", false, true, "",
       {{Event::Begins, 0}, {Event::Succeeds, 1}, {Event::Stop, 1}}},
      {"a stop before the worker began", "SIGHUP", true, false, "Idle",
       {{Event::Stop, 0}, {Event::Begins, 1}, {Event::CannotOpen, 1}}},
      {"a stopped run that shows no message", "SIGINT", true, false, "Erasing",
       {{Event::Begins, 0}, {Event::Erases, 0}, {Event::Stop, 0}, {Event::Ends, 1}}},
  };
  // clang-format on
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SharedState state;
    state.selectedPLC = "TN5";
    state.selectedComPort.Set("/dev/ttyUSB0");
    const std::string path = Path("history-" + std::to_string(++run) + ".jsonl");
    LookingWindow window(path);
    UpdateRecorder recorder(window, state, "cli", kCommandLine, "1.0.0", "x.bin", path);
    for (const auto& [event, records] : c.events) {
      switch (event) {
        case Event::Begins: recorder.EnableStart(false); break;
        case Event::Erases: Set(state.flashStatus, kErasing); break;
        case Event::Stop:
          EXPECT_EQ(recorder.Interrupt(c.signal, "Update INTERRUPTED by " + c.signal), c.stopTaken);
          break;
        case Event::Succeeds:
          recorder.ShowMessage({MessageKind::Success, "Firmware update is SUCCESSFUL",
                                "INFORMATION", MessageIcon::Information, ""});
          break;
        case Event::CannotOpen:
          recorder.ShowMessage({MessageKind::OpenFailure, "CANNOT open /dev/ttyUSB0 Port!!!",
                                "ERROR", MessageIcon::Error, "stopped"});
          break;
        case Event::Ends: recorder.EnableStart(true); break;
      }
      EXPECT_EQ(ReadHistory(path).lines.size(), records)
          << "after event " << static_cast<int>(event);
    }
    EXPECT_EQ(recorder.Interrupted(), c.stopTaken);
    const HistoryContents read = ReadHistory(path);
    ASSERT_EQ(read.lines.size(), 1u);
    const auto r = ParseHistoryLine(read.lines[0]);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->success, c.success);
    EXPECT_EQ(r->interrupted, c.stopTaken ? c.signal : "");
    EXPECT_EQ(r->phase, c.phase);
  }
}

}  // namespace
}  // namespace norvane::records
