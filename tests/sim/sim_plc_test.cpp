// The simulated PLC's state machine, where a fault in it would hide one in the host: the exact
// replies, the requests it refuses, the line it expects, the erase steps it counts, the block
// checks, the faults it injects and the way each model reaches its loader.
#include "sim/sim_plc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/crc16.h"
#include "sim_test_support.h"

namespace norvane::sim {
namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }
void Put(std::string& s, std::size_t at, char c) { s.replace(at, 1, 1, c); }
std::string Text(const std::vector<Emission>& emissions) {
  std::string s;
  for (const Emission& e : emissions) s.append(e.bytes.begin(), e.bytes.end());
  return s;
}

// A host that talks to the state machine at a chosen line setting.
struct Host {
  explicit Host(SimConfig config) : plc(std::move(config)) {
    line = plc.model().usb ? LineSettings{} : ApplicationLine();
    plc.HostOpened();
  }
  std::vector<Emission> Send(std::string_view bytes) {
    auto out = plc.Receive(Bytes(bytes), line);
    auto more = plc.EndOfBurst();
    out.insert(out.end(), more.begin(), more.end());
    return out;
  }
  std::string Ask(std::string_view bytes) { return Text(Send(bytes)); }
  std::vector<std::string> Violations() const { return plc.Report().violations; }

  SimPlc plc;
  LineSettings line;
};

SimConfig Config(const char* model, PlcMode mode = PlcMode::Application) {
  SimConfig c;
  c.model = model;
  c.startMode = mode;
  return c;
}

// ---- Application mode ------------------------------------------------------------------------

TEST(SimPlcApplicationMode, AnswersWithTheExactFrameOfTheModel) {
  struct Case {
    const char* model;
    const char* request;
    const char* reply;  // without CR LF; empty: no reply
  };
  const Case cases[] = {
      {"BT600", ":006401590141", ":006401590500003D"},
      {"BT600", ":006401594944B5", ":00640159063010FC"},
      {"BT600-AIO", ":0064015B4944B3", ":0064015B063010FA"},
      {"40KW5-AIO", ":0064015B013F", ":0064015B0500003B"},
      {"MR5-R-V2", ":0003156A00017D", ":000302413882"},  // D1386 16696: the MR5-R family
      {"BT600", ":00640159053D", ":0064015912000030"},   // loader V1.2 in the status byte
      {"BT600", ":006401594552415345D2", ":006401590600003C"},
      {"TN5", ":007F81", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.request);
    Host host(Config(c.model));
    const std::string expected = *c.reply == '\0' ? "" : std::string(c.reply) + "\r\n";
    EXPECT_EQ(host.Ask(std::string(c.request) + "\r\n"), expected);
    EXPECT_TRUE(host.Violations().empty()) << ::testing::PrintToString(host.Violations());
  }
}

TEST(SimPlcApplicationMode, RefusesWhatIsNotExactlyARequestOfTheProtocol) {
  struct Case {
    const char* model;
    const char* bytes;
    const char* violation;  // a part of the one sentence expected
  };
  const Case cases[] = {
      {"TN5", ":007f81\r\n", "is no request"},
      {"TN5", ":006401590142\r\n", "is no request"},
      {"40KW5-AIO", ":006401590141\r\n", "target byte 0x59; the 40KW5-AIO expects 0x5B"},
      {"BT600-AIO", ":0064015B053B\r\n", "target byte 0x5B; the BT600-AIO expects 0x59"},
      {"TN5", "ID", "2 bytes that belong to no request, in application mode"},
      {"TN5", ":00640159063C\r\n", "without an accepted erase request"},
      {"TN5", ":0064015901", "incomplete request"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.bytes);
    Host host(Config(c.model));
    EXPECT_EQ(host.Ask(c.bytes), "");
    const auto v = host.Violations();
    ASSERT_EQ(v.size(), 1u) << ::testing::PrintToString(v);
    EXPECT_NE(v[0].find(c.violation), std::string::npos) << v[0];
  }
}

TEST(SimPlcLine, JudgesWhatTheLineCanShow) {
  LineSettings pty9600{9600, 8, Parity::None, 1, false};  // a pty shows no framing
  LineSettings real9600n{9600, 8, Parity::None, 1, true};
  LineSettings fresh{};  // 38400 8N1
  struct Case {
    const char* model;
    LineSettings line;
    bool violation;
  };
  const Case cases[] = {
      {"TN5", ApplicationLine(), false},
      {"TN5", pty9600, false},
      {"TN5", real9600n, true},
      {"TN5", fresh, true},
      {"TN5", TransferLine(), true},
      {"BT600", fresh, false},  // no line settings are made on a USB link in this mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + Describe(c.line));
    Host host(Config(c.model));
    host.line = c.line;
    EXPECT_FALSE(host.Ask(":006401590141\r\n").empty()) << "answered all the same";
    EXPECT_EQ(host.Violations().size(), c.violation ? 1u : 0u)
        << ::testing::PrintToString(host.Violations());
  }
}

// A request is judged at the line its own bytes came at, not at the line of the last write.
TEST(SimPlcLine, EachByteIsJudgedAtTheLineItCameAt) {
  struct Case {
    LineSettings first, rest;  // the line of the request's first ten bytes, of the others
    const char* violation;     // empty: none
  };
  const Case cases[] = {
      {TransferLine(), ApplicationLine(),
       "request 'handshake' arrived at 115200 baud 8N1; expected 9600 baud 7E1"},
      {ApplicationLine(), TransferLine(),
       "request 'handshake' arrived at 115200 baud 8N1; expected 9600 baud 7E1"},
      {ApplicationLine(), ApplicationLine(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.first) + " then " + Describe(c.rest));
    Host host(Config("TN5"));
    EXPECT_TRUE(host.plc.Receive(Bytes(":0064015901"), c.first).empty());
    host.line = c.rest;
    EXPECT_EQ(host.Ask("41\r\n"), ":006401590500003D\r\n");
    const auto v = host.Violations();
    if (*c.violation == '\0') {
      EXPECT_TRUE(v.empty()) << ::testing::PrintToString(v);
    } else {
      EXPECT_EQ(v, std::vector<std::string>{c.violation});
    }
  }
}

// ---- Reaching the loader ---------------------------------------------------------------------

TEST(SimPlcModes, EachModelReachesItsLoaderItsOwnWay) {
  const std::string handshake = ":006401590141\r\n";
  const std::string erase = ":006401594552415345D2\r\n";
  const std::string followUp = ":00640159063C\r\n";
  const std::string inLoader = ":006401590600003C\r\n";
  const std::string inFirmware = ":006401590500003D\r\n";

  {  // a COM model: by itself, on the open line
    Host host(Config("TN5"));
    host.Ask(erase + followUp);
    EXPECT_EQ(host.Ask(handshake), inLoader);
  }
  {  // a USB model: only after the re-plug; what comes before it is refused
    Host host(Config("BT600"));
    host.Ask(erase + followUp);
    EXPECT_EQ(host.Ask(handshake), "");
    ASSERT_EQ(host.Violations().size(), 1u);
    EXPECT_NE(host.Violations()[0].find("before the PLC was re-plugged"), std::string::npos);
    host.plc.HostClosed();
    host.plc.HostOpened();
    EXPECT_EQ(host.Ask(handshake), inLoader);
  }
  {  // the re-plug noticed after the first bytes of the reopened link: they are held for it
    Host host(Config("BT600"));
    host.Ask(erase + followUp);
    EXPECT_TRUE(host.plc.Receive(Bytes(handshake), host.line).empty());
    host.plc.HostClosed();
    EXPECT_EQ(Text(host.plc.HostOpened()), inLoader);
    EXPECT_TRUE(host.Violations().empty()) << ::testing::PrintToString(host.Violations());
  }
  {  // a power-cycle model whose reply to ERASE was lost: the power cycle still takes it there
    SimConfig config = Config("MR5-R-V2");
    config.faults = {Fault::Drop(Request::AppErase)};
    Host host(config);
    EXPECT_EQ(host.Ask(erase), "");
    host.plc.HostClosed();
    host.plc.HostOpened();
    EXPECT_EQ(host.Ask(handshake), inLoader);
  }
  {  // a power-cycle model that did answer: its follow-up, read only after the reopen, is fine
    Host host(Config("KW5-MOB"));
    host.Ask(erase);
    EXPECT_TRUE(host.plc.Receive(Bytes(followUp + handshake), host.line).empty());
    host.plc.HostClosed();
    EXPECT_EQ(Text(host.plc.HostOpened()), inLoader);
    EXPECT_TRUE(host.Violations().empty()) << ::testing::PrintToString(host.Violations());
  }
  {  // a refused erase request does not take it there
    SimConfig config = Config("TN5");
    config.faults = {Fault::Exception(Request::AppErase, 2, 1)};
    Host host(config);
    host.Ask(erase);
    EXPECT_EQ(host.Ask(handshake), inFirmware);
  }
}

// ---- Loader: erase ---------------------------------------------------------------------------

TEST(SimPlcErase, CountsTheStepsOfTheModelAndImageLength) {
  struct Case {
    const char* model;
    std::uint32_t length;
    int steps;
  };
  const Case cases[] = {
      {"BT600", 2'076'672, 506},
      {"BT600", 2'072'576, 505},
      {"BT600", 2'072'577, 506},
      {"BT600", 4'096, 0},
      {"HU", 32'768, 3},
      {"BT600-AIO", 4'096, 2},
      {"BT600-AIO", 4'097, 3},
      {"TN5", 4'096, 3},
      {"MR5-N", 262'144, 3},
      {"40KW5-AIO", 1'000, 4},
      {"GB58", 0, 1},
  };
  for (const Case& c : cases) {
    for (const int sent : {c.steps - 1, c.steps, c.steps + 1}) {
      if (sent < 0) continue;
      SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.length) + ": " +
                   std::to_string(sent) + " steps");
      SimConfig config = Config(c.model, PlcMode::Loader);
      config.imageLength = c.length;
      Host host(config);
      for (int i = 0; i < sent; ++i) ASSERT_EQ(host.Ask("ERASE"), "\x06");
      EXPECT_EQ(host.Ask("\x04"), "\x06");
      const auto v = host.Violations();
      if (sent == c.steps) {
        EXPECT_TRUE(v.empty()) << ::testing::PrintToString(v);
      } else {
        ASSERT_EQ(v.size(), 1u);
        EXPECT_NE(v[0].find("needs " + std::to_string(c.steps)), std::string::npos) << v[0];
      }
    }
  }
}

// Fewer steps carried out than the image needs is a fact of its own, also when replies went
// astray (a late or garbled ACK leaves open which step the host took it for); more steps than
// needed are then no violation, as the host may have counted a late ACK for its retry.
TEST(SimPlcErase, ClosedEarlyIsKnownWhateverWentAstray) {
  struct Case {
    const char* what;
    std::vector<FaultRule> faults;
    int sent;  // ERASE requests before the closing byte; TN5 with 4,097 bytes needs 3
    bool early;
    bool violation;
  };
  const FaultRule late = Fault::Late(Request::LoaderErase, 3500ms);
  const FaultRule garbled = Fault::Garbage(Request::LoaderErase);
  const FaultRule lost = Fault::Drop(Request::LoaderErase);
  const FaultRule refused = Fault::WrongAck(Request::LoaderErase, 0x15);
  const Case cases[] = {
      {"no fault, one step short", {}, 2, true, true},
      {"no fault, all steps", {}, 3, false, false},
      {"late ACK, one step short", {late}, 2, true, true},
      {"late ACK, one step more", {late}, 4, false, false},
      {"garbled ACK, one step short", {garbled}, 2, true, true},
      {"lost ACK, its step sent again", {lost}, 4, false, false},
      {"lost ACK, not sent again", {lost}, 3, false, true},  // 2 ACKs seen, 3 steps done
      {"refused step sent again", {refused}, 4, false, false},
      {"refused step not sent again", {refused}, 3, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimConfig config = Config("TN5", PlcMode::Loader);
    config.imageLength = 4097;
    config.faults = c.faults;
    Host host(config);
    for (int i = 0; i < c.sent; ++i) host.Ask("ERASE");
    EXPECT_EQ(host.Ask("\x04"), "\x06");
    const SimReport r = host.plc.Report();
    EXPECT_EQ(r.eraseClosedEarly, c.early);
    ASSERT_EQ(r.violations.size(), c.violation ? 1u : 0u) << ::testing::PrintToString(r.violations);
    if (c.violation) {
      EXPECT_NE(r.violations[0].find("the TN5 needs 3"), std::string::npos) << r.violations[0];
    }
  }
  {  // a new erase starts the count again
    SimConfig config = Config("TN5", PlcMode::Loader);
    config.imageLength = 4097;
    Host host(config);
    host.Ask("ERASE");
    host.Ask("\x04");
    ASSERT_TRUE(host.plc.Report().eraseClosedEarly);
    for (int i = 0; i < 3; ++i) host.Ask("ERASE");
    host.Ask("\x04");
    EXPECT_FALSE(host.plc.Report().eraseClosedEarly);
  }
}

TEST(SimPlcErase, UpdateBeforeTheEraseIsClosedIsRefused) {
  Host host(Config("TN5", PlcMode::Loader));
  host.Ask("ERASE");
  EXPECT_EQ(host.Ask("UPDATE"), "\x15");
  ASSERT_EQ(host.Violations().size(), 1u);
  EXPECT_NE(host.Violations()[0].find("before the erase was closed"), std::string::npos);
}

// ---- Loader: block transfer ------------------------------------------------------------------

TEST(SimPlcCrc, CheckValue) {
  const auto digits = Bytes("123456789");
  EXPECT_EQ(Crc16Xmodem(digits), 0x31C3);
}

// TN5 with a 300-byte image: three 128-byte blocks, the last with 44 image bytes.
class SimPlcTransfer : public ::testing::Test {
 protected:
  void SetUp() override { Begin(Config("TN5", PlcMode::Loader)); }
  void Begin(SimConfig config) {
    config.imageLength = static_cast<std::uint32_t>(image.size());
    host = std::make_unique<Host>(config);
    host->Ask("ERASE");  // 300 / 2048 + 1 = 1 step
    host->Ask("\x04");
    ASSERT_EQ(host->Ask("UPDATE"), "\x06");
    host->line = TransferLine();
  }
  // The frame of block `index` as a correct host builds it.
  std::string Frame(int index) const {
    std::string data(128, '\x1A');
    const std::size_t from = static_cast<std::size_t>(index) * 128;
    for (std::size_t i = 0; i < 128 && from + i < image.size(); ++i) {
      data[i] = static_cast<char>(image[from + i]);
    }
    const auto n = static_cast<std::uint8_t>(index + 1);
    const std::uint16_t crc = Crc16Xmodem(Bytes(data));
    return std::string{'\x02', static_cast<char>(n), static_cast<char>(~n)} + data +
           static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF);
  }
  std::vector<std::uint8_t> image = testing::TestImage(300);
  std::unique_ptr<Host> host;
};

TEST_F(SimPlcTransfer, KeepsTheImageWithoutItsFiller) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(host->Ask(Frame(i)), "\x06") << i;
  EXPECT_EQ(host->Ask("\x04"), "\x06");
  const SimReport r = host->plc.Report();
  EXPECT_TRUE(r.violations.empty()) << ::testing::PrintToString(r.violations);
  EXPECT_TRUE(r.updateComplete);
  EXPECT_EQ(r.image, image);
}

TEST_F(SimPlcTransfer, RejectsBrokenFrames) {
  struct Case {
    const char* what;
    int good;  // correct blocks sent first
    std::function<std::string(std::string)> spoil;
    const char* reply;
    const char* violation;
  };
  // clang-format off
  const Case cases[] = {
      {"CRC", 0, [](std::string f) { Put(f, 131, static_cast<char>(f.at(131) ^ 1)); return f; }, "\x15", "CRC 0x"},
      {"number", 1, [](std::string f) { Put(f, 1, 3); Put(f, 2, static_cast<char>(~3)); return f; },
       "\x15", "number 0x03, expected 0x02"},
      {"complement", 0, [](std::string f) { Put(f, 2, 0); return f; }, "\x15", "complement 0x00"},
      {"filler", 2, [](std::string f) {
         Put(f, 3 + 100, 0);
         const std::uint16_t crc = Crc16Xmodem(Bytes(std::string_view(f).substr(3, 128)));
         Put(f, 131, static_cast<char>(crc >> 8));
         Put(f, 132, static_cast<char>(crc & 0xFF));
         return f;
       }, "\x06", "where the filler 0x1A belongs"},
      {"short frame", 0, [](std::string f) { return f.substr(0, 100); }, "",
       "a block frame of 100 bytes; the TN5 expects frames of 133 bytes"},
      {"closed early", 2, [](std::string) { return std::string("\x04"); }, "\x06",
       "closed after 2 blocks; the TN5 expects 3"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (int i = 0; i < c.good; ++i) ASSERT_EQ(host->Ask(Frame(i)), "\x06");
    EXPECT_EQ(host->Ask(c.spoil(Frame(c.good))), c.reply);
    const auto v = host->Violations();
    ASSERT_EQ(v.size(), 1u) << ::testing::PrintToString(v);
    EXPECT_NE(v[0].find(c.violation), std::string::npos) << v[0];
  }
}

// Once it has acknowledged "UPDATE" the loader of a COM model listens at 115200 8N1 only: what
// the host sends at other settings (the application line it keeps when the ACK was lost) is
// not understood and not answered, and the loader stays in update mode.
TEST_F(SimPlcTransfer, AfterUpdateOnlyTheTransferLineIsUnderstood) {
  const LineSettings pty9600{9600, 8, Parity::None, 1, false};
  struct Case {
    const char* what;
    LineSettings line;
    std::string bytes;
    const char* violation;
  };
  const Case cases[] = {
      {"UPDATE again at the application line", ApplicationLine(), "UPDATE",
       "6 bytes at 9600 baud 7E1 after 'UPDATE' was acknowledged, when the loader listens at "
       "115200 baud 8N1 only (not understood): 'UPDATE'"},
      {"UPDATE again over a pseudo-terminal at 9600 baud", pty9600, "UPDATE",
       "6 bytes at 9600 baud, 1 stop bit after 'UPDATE' was acknowledged, when the loader "
       "listens at 115200 baud, 1 stop bit only (not understood): 'UPDATE'"},
      {"UPDATE again at the transfer line", TransferLine(), "UPDATE",
       "6 bytes that belong to no request, in the loader: 'UPDATE'"},
      {"a block at the application line", ApplicationLine(), Frame(0),
       "133 bytes at 9600 baud 7E1 after 'UPDATE' was acknowledged"},
      {"the end byte at the application line", ApplicationLine(), "\x04",
       "1 byte at 9600 baud 7E1 after 'UPDATE' was acknowledged"},
      {"a handshake at the application line", ApplicationLine(), ":006401590141\r\n",
       "15 bytes at 9600 baud 7E1 after 'UPDATE' was acknowledged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    host->line = c.line;
    EXPECT_EQ(host->Ask(c.bytes), "");
    const auto v = host->Violations();
    ASSERT_EQ(v.size(), 1u) << ::testing::PrintToString(v);
    EXPECT_NE(v[0].find(c.violation), std::string::npos) << v[0];
    host->line = TransferLine();
    EXPECT_EQ(host->Ask(Frame(0)), "\x06") << "still in update mode";
  }
  {  // a frame whose last bytes came at the application line is cut where the line changed
    SetUp();
    const std::string frame = Frame(0);
    EXPECT_TRUE(host->plc.Receive(Bytes(frame.substr(0, 100)), TransferLine()).empty());
    host->line = ApplicationLine();
    EXPECT_EQ(host->Ask(frame.substr(100)), "");
    const auto v = host->Violations();
    ASSERT_EQ(v.size(), 2u) << ::testing::PrintToString(v);
    EXPECT_NE(v[0].find("a block frame of 100 bytes"), std::string::npos) << v[0];
    EXPECT_NE(v[1].find("33 bytes at 9600 baud 7E1"), std::string::npos) << v[1];
    EXPECT_EQ(host->plc.Report().counters.blocksAccepted, 0);
  }
  {  // a USB link carries the bytes whatever the line settings: a repeat is just no frame
    SimConfig config = Config("BT600", PlcMode::Loader);
    config.imageLength = 8192;
    Host usb(config);
    usb.Ask("ERASE");
    usb.Ask("\x04");
    ASSERT_EQ(usb.Ask("UPDATE"), "\x06");
    EXPECT_EQ(usb.Ask("UPDATE"), "");
    const auto v = usb.Violations();
    ASSERT_EQ(v.size(), 1u) << ::testing::PrintToString(v);
    EXPECT_NE(v[0].find("6 bytes that belong to no request, in the loader"), std::string::npos)
        << v[0];
  }
}

TEST_F(SimPlcTransfer, ARepeatAfterALostAckIsStoredOnce) {
  SimConfig config = Config("TN5", PlcMode::Loader);
  config.faults = {Fault::Drop(Request::Block, 2)};
  Begin(config);
  EXPECT_EQ(host->Ask(Frame(0)), "\x06");
  EXPECT_EQ(host->Ask(Frame(1)), "") << "the ACK is lost";
  EXPECT_EQ(host->Ask(Frame(1)), "\x06");
  EXPECT_EQ(host->Ask(Frame(2)), "\x06");
  EXPECT_EQ(host->Ask("\x04"), "\x06");
  const SimReport r = host->plc.Report();
  EXPECT_TRUE(r.violations.empty()) << ::testing::PrintToString(r.violations);
  EXPECT_EQ(r.counters.blocksRepeated, 1);
  EXPECT_EQ(r.image, image);
}

TEST_F(SimPlcTransfer, BlockFaultsNakAndFlashError) {
  SimConfig config = Config("TN5", PlcMode::Loader);
  config.blockFaults = {{.index = 0, .naks = 2}, {.index = 1, .flashError = true}};
  Begin(config);
  EXPECT_EQ(host->Ask(Frame(0)), "\x15");
  EXPECT_EQ(host->Ask(Frame(0)), "\x15");
  EXPECT_EQ(host->Ask(Frame(0)), "\x06");
  EXPECT_EQ(host->Ask(Frame(1)), "\x16");
  EXPECT_EQ(host->Ask(Frame(1)), "\x16");
  const SimReport r = host->plc.Report();
  EXPECT_TRUE(r.violations.empty());
  EXPECT_EQ(r.counters.naksSent, 2);
  EXPECT_EQ(r.counters.flashErrorsSent, 2);
  EXPECT_EQ(r.counters.blocksAccepted, 1);
}

// ---- Faults ----------------------------------------------------------------------------------

TEST(SimPlcFaults, ShapeTheReplyAsAsked) {
  const std::string normal = ":006401590500003D\r\n";
  struct Case {
    const char* what;
    FaultRule rule;
    std::string reply;
  };
  const Case cases[] = {
      {"exception", Fault::Exception(Request::Handshake, 2, 3), ":0064015915020328\r\n"},
      {"lower case", Fault::Of(Request::Handshake, FaultKind::LowerCaseHex),
       ":006401590500003d\r\n"},
      {"wrong LRC", Fault::Of(Request::Handshake, FaultKind::WrongLrc), ":006401590500003E\r\n"},
      {"short", Fault::Short(Request::Handshake, 5), ":0064"},
      {"garbage", Fault::Garbage(Request::Handshake, {0xFF, 0x00}),
       std::string("\xFF\x00", 2) + normal},
      {"drop", Fault::Drop(Request::Handshake), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimConfig config = Config("TN5");
    config.faults = {c.rule};
    Host host(config);
    EXPECT_EQ(host.Ask(":006401590141\r\n"), c.reply);
    EXPECT_EQ(host.Ask(":006401590141\r\n"), normal) << "only the first occurrence";
  }
}

TEST(SimPlcFaults, TimingHangUpAndOccurrenceWindow) {
  SimConfig config = Config("TN5");
  config.faults = {
      Fault::Split(Request::Handshake, 2ms, 2, 2),
      Fault::Late(Request::Handshake, 7ms, 3),
      Fault::HangUp(Request::Handshake, 5, false),
  };
  Host host(config);
  const std::string handshake = ":006401590141\r\n";
  EXPECT_EQ(host.Send(handshake).size(), 1u);
  const auto split = host.Send(handshake);
  ASSERT_EQ(split.size(), 19u);
  EXPECT_EQ(split[18].at, 36ms);
  const auto lateSplit = host.Send(handshake);
  ASSERT_EQ(lateSplit.size(), 19u);
  EXPECT_EQ(lateSplit[0].at, 7ms);
  EXPECT_EQ(host.Send(handshake).size(), 1u);
  const auto hang = host.Send(handshake);
  ASSERT_EQ(hang.size(), 1u);
  EXPECT_TRUE(hang[0].hangUp);
  EXPECT_TRUE(hang[0].bytes.empty());
}

TEST(SimPlcFaults, ExceptionToARegisterReadIsTheShortModbusException) {
  SimConfig config = Config("MR5-R-V2");
  config.faults = {Fault::Exception(Request::ReadD1001, 2, 2)};
  Host host(config);
  EXPECT_EQ(host.Ask(":000313E9000100\r\n"), ":0083027B\r\n");
}

TEST(SimPlcFaults, WrongIdsInBothModes) {
  SimConfig config = Config("QIT-MR5-V2");
  EXPECT_EQ(Host(config).Ask(":006401594944B5\r\n"), ":00640159"
                                                     "06A001"
                                                     "9B\r\n");
  config.startMode = PlcMode::Loader;
  EXPECT_EQ(Host(config).Ask("ID"), "\x06\x20\x01") << "bit 15 cleared on a COM model";
  config.loaderId = 0xA001;
  EXPECT_EQ(Host(config).Ask("ID"), "\x06\xA0\x01");
  config.model = "HU-W";
  config.loaderId.reset();
  EXPECT_EQ(Host(config).Ask("ID"), "\x06\xA0\x02") << "the full code on a USB model";
}

}  // namespace
}  // namespace norvane::sim
