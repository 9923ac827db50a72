// --identify and --expect-sha256 through the real norvane-fwupdate-cli against norvane-plcsim
// processes: what a look at each model group and each PLC state prints, that the simulated PLC
// was asked nothing that enters its loader, erases or writes, several PLCs at once, the JSON
// objects, and the pin of the one image that may be written.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/cli/program_runs.h"
#include "tests/support/json_check.h"
#include "tests/support/scratch_folder.h"
#include "text/sha256.h"

namespace norvane::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Path of the program under test, set by the build. Only the signal test uses it directly, since
// it needs the running process; the other tests go through RunCli.
const std::string kCli = NORVANE_CLI_PATH;
// The simulator's own account of what it was asked. Tests compare it, after the "norvane-plcsim: "
// prefix, with the whole last line of its output, so any other ending fails.
constexpr char kUntouched[] = "untouched: no loader request, no erase and no write came";

// A final newline adds no empty entry: "a\nb\n" gives two lines, so the size can be compared
// directly with the number of objects printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text of a JSON member: a string's characters, or a number's or boolean's word.
std::string Member(const std::string& object, const std::string& name) {
  // The quotes and the colon are part of the key, so a value that merely contains the name does
  // not match. It also means the object must be written without a space around the colon.
  const std::string key = "\"" + name + "\":";
  const std::size_t at = object.find(key);
  // A marker instead of an empty string, so a test can tell a member that is absent from one that
  // is present but empty.
  if (at == std::string::npos) return "<none>";
  std::size_t from = at + key.size();
  if (object[from] == '"') {
    // The string ends at the next quote, with no decoding of escapes, so use this only for values
    // that hold no escaped quote.
    const std::size_t to = object.find('"', from + 1);
    return object.substr(from + 1, to - from - 1);
  }
  // A bare word runs to the next comma or closing brace: from "idCode":14, this returns 14.
  const std::size_t to = object.find_first_of(",}", from);
  return object.substr(from, to - from);
}

// A scratch folder with a small image and the simulated PLCs started into it.
class Identify : public ::testing::Test {
 protected:
  test::ScratchFolder scratch_{"identify"};

  void SetUp() override {
    image_ = scratch_.Path("image.bin");
    std::ofstream out(image_, std::ios::binary);
    for (int i = 0; i < 20'000; ++i) out.put(static_cast<char>((i * 7 + i / 256) & 0xFF));
  }
  void TearDown() override {
    plcs_.clear();  // kills the ones still running
  }

  // Starts a simulated PLC on `<dir>/<name>` with `extra` options; returns the port's path.
  std::string StartPlc(const std::string& name, std::vector<std::string> extra) {
    const std::string link = scratch_.Path(name);
    extra.insert(extra.end(), {"--expect-image", image_});
    plcs_[link] = StartPlcsim(link, extra);
    return link;
  }

  // Stops the simulated PLC on `link` and returns what it printed.
  ProcessResult StopPlc(const std::string& link) {
    // The link must come from StartPlc, as at() throws for an unknown one. The entry stays in the
    // map afterwards, and TearDown drops it.
    plcs_.at(link)->Signal(SIGTERM);
    return plcs_.at(link)->Finish(seconds(10));
  }

  ProcessResult Cli(const std::vector<std::string>& args) { return RunCli(args, seconds(60)); }

  std::string Path(const std::string& name) const { return scratch_.Path(name); }

  std::string image_;
  // Owns the simulators, keyed by the port path that StartPlc returned.
  std::map<std::string, std::unique_ptr<ChildProcess>> plcs_;
};

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct LookCase {
  const char* name;
  std::string image;             // the model of the image
  std::vector<std::string> plc;  // the simulated PLC's options
  int exitStatus;
  std::string says;  // the line after "PORT: "
};

class IdentifyLook : public Identify, public ::testing::WithParamInterface<LookCase> {};

// Makes a failure show the case's name instead of a dump of the struct's bytes.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const LookCase kLooks[] = {
    {"Tn5RunningItsFirmware", "TN5", {"--model", "TN5"}, 0,
     "running its firmware, TN5 (ID code 0x000E): may take the image IMAGE"},
    {"Mr5Kw5V4WithItsImage", "MR5-KW5-V4", {"--model", "MR5-KW5-V4"}, 0,
     "running its firmware, MR5-KW5-V4 (ID code 0x000C), D1386 0x0000 (MR5-KW5 family), "
     "D1001 0x0041 (V4.xx): may take the image IMAGE"},
    {"Mr5Kw5V2WithTheV4Image", "MR5-KW5-V4", {"--model", "MR5-KW5-V2"}, 1,
     "running its firmware, MR5-KW5-V2 (ID code 0x000C), D1386 0x0000 (MR5-KW5 family), "
     "D1001 0x0030 (V2.xx / V3.xx): may not take the image IMAGE: "
     "MR5-KW5 V2.xx / V3.xx CAN NOT upgrade to V4.xx "},
    {"Gb58WithTheGb5Image", "GB5", {"--model", "GB58"}, 1,
     "running its firmware, GB58 (ID code 0x0013), D1148 0x0001 (GB58): may not take the "
     "image IMAGE: Check PLC, 12GB5 is different than 58GB5"},
    {"AioLoaderTooOld", "BT600-AIO", {"--model", "BT600-AIO", "--app-version", "9"}, 1,
     "running its firmware, BT600 or BT600-AIO or BT600-TO-BT700 (ID code 0x3010), loader "
     "version 0x09 (V0.9): may not take the image IMAGE: The bootloader version is V0.9, do not "
     "support AIO FW update"},
    {"RunMode", "TN5", {"--model", "TN5", "--run-mode"}, 1,
     "in RUN mode: may not take the image IMAGE: PLC in RUN MODE"},
    {"InItsLoader", "TN5", {"--model", "TN5", "--mode", "loader"}, 0,
     "in its loader, TN5 (loader ID code 0x000E): may take the image IMAGE"},
    {"AnotherModel", "TN5", {"--model", "PH5"}, 1,
     "running its firmware, PH5 (ID code 0x000F): may not take the image IMAGE: "
     "NO RESPONSE @ State 2"},
    // A port full of 0x06: bytes come, none of them a reply. It is not silent.
    {"FloodsAcks", "TN5",
     {"--model", "TN5", "--fault", "handshake:garbage=" + Repeated("06", 19) + "@1+0"},
     1, "answers with bytes that are no reply: may not take the image IMAGE: "
        "NO RESPONSE @ State 1"},
};
// clang-format on

TEST_P(IdentifyLook, SaysWhatThePlcIsAndLeavesItUntouched) {
  const LookCase& c = GetParam();
  const std::string port = StartPlc("plc", c.plc);
  const ProcessResult r =
      Cli({"--identify", "--model", c.image, "--port", port, "--image", image_});
  const ProcessResult sim = StopPlc(port);

  EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
  std::string says = c.says;
  says.replace(says.find("IMAGE"), 5, image_);
  EXPECT_EQ(r.out, port + ": " + says + "\n") << r.err;
  EXPECT_NE(r.err.find("Identifying " + c.image + " over "), std::string::npos) << r.err;
  EXPECT_EQ(LastLine(sim.out), std::string("norvane-plcsim: ") + kUntouched) << sim.out;
  EXPECT_EQ(sim.err.find("violation"), std::string::npos) << sim.err;
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, IdentifyLook, ::testing::ValuesIn(kLooks),
                         [](const auto& p) { return std::string(p.param.name); });

// A station's audit: several PLCs at once, one object each in the order named, and a summary;
// one that answers nothing does not hold up the others.
TEST_F(Identify, SeveralPlcsAtOnceAsJson) {
  const std::string good = StartPlc("good", {"--model", "TN5"});
  const std::string run = StartPlc("run", {"--model", "TN5", "--run-mode"});
  const std::string silent = StartPlc("silent", {"--model", "TN5", "--silent"});
  const std::string noise = StartPlc("noise", {"--model", "TN5", "--fault",
                                               "handshake:garbage=" + Repeated("06", 19) + "@1+0"});
  const ProcessResult r = Cli({"--identify", "--json", "--model", "TN5", "--image", image_,
                               "--port", good, "--port", run, "--port", silent, "--port", noise});
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  const std::string ports[] = {good, run, silent, noise};
  const std::string states[] = {"application", "run-mode", "silent", "noise"};
  const std::string verdicts[] = {"true", "false", "false", "false"};
  for (int i = 0; i < 4; ++i) {
    const std::string& o = lines[i];
    EXPECT_TRUE(IsJsonObject(o)) << o;
    EXPECT_EQ(Member(o, "event"), "identify") << o;
    EXPECT_EQ(Member(o, "port"), ports[i]) << o;
    EXPECT_EQ(Member(o, "state"), states[i]) << o;
    EXPECT_EQ(Member(o, "mayWrite"), verdicts[i]) << o;
    EXPECT_EQ(Member(o, "image"), image_) << o;
  }
  EXPECT_EQ(Member(lines[0], "model"), "TN5");
  EXPECT_EQ(Member(lines[0], "idCode"), "14");
  EXPECT_EQ(Member(lines[0], "message"), "<none>");
  EXPECT_EQ(Member(lines[1], "message"), "PLC in RUN MODE");
  EXPECT_EQ(Member(lines[2], "message"), "NO RESPONSE @ State 1");
  EXPECT_EQ(Member(lines[3], "message"), "NO RESPONSE @ State 1");
  EXPECT_EQ(lines[4], R"({"event":"summary","mayWrite":1,"mayNotWrite":3,"exitStatus":1})");
  for (const std::string& port : ports) {
    EXPECT_EQ(LastLine(StopPlc(port).out), std::string("norvane-plcsim: ") + kUntouched);
  }
}

// The pin: the right image updates, also when the option overrules a variable that names
// another; a variable that names another image refuses it before any port is opened.
TEST_F(Identify, ThePinnedImageIsWrittenAndAnotherIsRefusedUntouched) {
  std::ifstream in(image_, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  const std::string digest = text::Sha256Hex(bytes);
  const std::string other(64, 'e');
  ASSERT_EQ(::setenv("NORVANE_EXPECT_SHA256", other.c_str(), 1), 0);

  const std::string refused = StartPlc("refused", {"--model", "TN5"});
  const ProcessResult no = Cli({"--model", "TN5", "--port", refused, "--image", image_,
                                "--history-file", Path("history.jsonl")});
  const ProcessResult untouched = StopPlc(refused);
  EXPECT_EQ(no.exitStatus, 1) << no.err;
  EXPECT_EQ(no.out, "The image " + image_ + " has the SHA-256 " + digest + ", not the " + other +
                        " that NORVANE_EXPECT_SHA256 allows, so it was not written to any PLC. "
                        "Give the image with that SHA-256, or the SHA-256 of this image if it "
                        "is the one to write.\n");
  EXPECT_EQ(untouched.err.find("the host opened the port"), std::string::npos) << untouched.err;
  EXPECT_EQ(LastLine(untouched.out), std::string("norvane-plcsim: ") + kUntouched);
  EXPECT_FALSE(fs::exists(Path("history.jsonl")));
  // As JSON: the result object of a failure, with the caption and icon of every other one.
  const ProcessResult json = Cli({"--model", "TN5", "--port", Path("no-such-port"), "--image",
                                  image_, "--json", "--history-file", Path("history.jsonl")});
  EXPECT_EQ(json.exitStatus, 1) << json.err;
  EXPECT_NE(json.out.find("\"result\":\"failure\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"caption\":\"ERROR\",\"icon\":\"error\""), std::string::npos)
      << json.out;

  const std::string written = StartPlc("written", {"--model", "TN5", "--once"});
  std::string upper = digest;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const ProcessResult yes =
      Cli({"--model", "TN5", "--port", written, "--image", image_, "--expect-sha256", upper,
           "--history-file", Path("history.jsonl")});
  ::unsetenv("NORVANE_EXPECT_SHA256");
  EXPECT_EQ(yes.exitStatus, 0) << yes.err;
  EXPECT_EQ(yes.out, "Firmware update is SUCCESSFUL\n");
  const ProcessResult sim = plcs_.at(written)->Finish(seconds(10));
  EXPECT_NE(sim.out.find("received the image byte for byte: 20000 bytes"), std::string::npos)
      << sim.out;
}

// A look stopped by a signal says so, keeps no record, and the PLC was asked nothing more.
TEST_F(Identify, AStoppedLookSaysSoAndKeepsNoRecord) {
  // A PLC that never answers keeps the look going, so the signal arrives while it is still under
  // way.
  const std::string silent = StartPlc("silent", {"--model", "TN5", "--silent"});
  ChildProcess cli({kCli, "--identify", "--model", "TN5", "--image", image_, "--port", silent,
                    "--history-file", Path("history.jsonl")});
  // The signal must wait for this line; sent earlier, it could hit the program before the look had
  // begun.
  ASSERT_TRUE(cli.WaitForErr("Identifying TN5", std::chrono::seconds(10)));
  cli.Signal(SIGTERM);
  const ProcessResult r = cli.Finish(seconds(30));
  // The shell's convention for an end by signal: 128 + 15 = 143.
  EXPECT_EQ(r.exitStatus, 128 + SIGTERM) << r.err;
  EXPECT_EQ(r.out, "Identify INTERRUPTED by SIGTERM: the look was stopped; nothing was written "
                   "to the PLC.\n");
  EXPECT_FALSE(fs::exists(Path("history.jsonl")));
  EXPECT_EQ(LastLine(StopPlc(silent).out), std::string("norvane-plcsim: ") + kUntouched);
}

TEST_F(Identify, AMalformedPinIsAUsageError) {
  const ProcessResult r =
      Cli({"--model", "TN5", "--port", Path("no-such-port"), "--expect-sha256", "abc123"});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("The SHA-256 given with --expect-sha256 (\"abc123\") is not 64 "
                       "hexadecimal digits"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace norvane::testing
