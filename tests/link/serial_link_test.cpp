// The termios link's reads, writes and line profiles, over a real pseudo-terminal.
#include "link/posix/serial_link.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "blocked_thread.h"
#include "link/timeout_profiles.h"
#include "pty_pair.h"

namespace norvane {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr unsigned kDivisor = 10;  // 200 ms -> 20 ms, 3000 ms -> 300 ms
constexpr auto kHangGuard = std::chrono::seconds(2);

milliseconds Scaled(milliseconds total) { return total / kDivisor; }

class SerialLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.SlavePath().empty());
    OpenResult r = OpenSerialPort(pty.SlavePath(), kDivisor);
    ASSERT_TRUE(r.link) << r.reason;
    link = std::move(r.link);
  }

  // For the cases that must tell "returned at once" from "waited for the time-out": real time.
  void ReopenUnscaled() {
    link.reset();
    OpenResult r = OpenSerialPort(pty.SlavePath());
    ASSERT_TRUE(r.link) << r.reason;
    link = std::move(r.link);
  }

  std::size_t ReadInto(Bytes& buffer) { return link->Read(buffer); }

  testing::PtyPair pty;
  std::unique_ptr<Link> link;
};

TEST_F(SerialLinkTest, WaitingBytesAreReturnedAtOnceEvenWhenFewerThanAsked) {
  ReopenUnscaled();  // the 3000 ms standard profile
  pty.WriteToSlave({0x3A, 0x30, 0x31});
  ASSERT_TRUE(pty.WaitUntilSlaveHas(3));
  Bytes buffer(10);
  const auto start = Clock::now();
  ASSERT_EQ(ReadInto(buffer), 3u);
  // Waiting for the 3000 ms time-out would be the fault; half of it is far from both.
  EXPECT_LT(Clock::now() - start, milliseconds(1500));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), (Bytes{0x3A, 0x30, 0x31}));
}

TEST_F(SerialLinkTest, DiscardDropsWhatIsWaitingAndCountsItButNotWhatComesLater) {
  pty.WriteToSlave({0x06, 0x15, 0x06});
  ASSERT_TRUE(pty.WaitUntilSlaveHas(3));
  EXPECT_EQ(link->DiscardInput(), 3u);
  EXPECT_EQ(link->DiscardInput(), 0u);
  pty.WriteToSlave({0x06});
  Bytes buffer(1);
  ASSERT_EQ(ReadInto(buffer), 1u);
  EXPECT_EQ(buffer[0], 0x06);
}

// A port left with software flow control on by another program would swallow XON and XOFF
// bytes of the replies and put its own between the image bytes.
TEST_F(SerialLinkTest, SoftwareFlowControlIsOffAfterTheOpenAndUnderBothProfiles) {
  link.reset();
  termios left = pty.Settings();
  left.c_iflag |= IXON | IXOFF | IXANY;
  pty.Apply(left);
  OpenResult r = OpenSerialPort(pty.SlavePath(), kDivisor);
  ASSERT_TRUE(r.link) << r.reason;
  link = std::move(r.link);
  EXPECT_EQ(pty.Settings().c_iflag & (IXON | IXOFF | IXANY), 0u) << "after the open";
  for (LineProfile profile : {LineProfile::Application, LineProfile::Transfer}) {
    pty.Apply(left);  // switched on again behind the link's back
    link->ConfigureLine(profile);
    EXPECT_EQ(pty.Settings().c_iflag & (IXON | IXOFF | IXANY), 0u)
        << (profile == LineProfile::Application ? "application" : "transfer") << " profile";
  }
}

TEST_F(SerialLinkTest, AReadNeverReturnsMoreThanAskedAndKeepsTheRest) {
  pty.WriteToSlave({1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_TRUE(pty.WaitUntilSlaveHas(8));
  Bytes first(5), second(5);
  ASSERT_EQ(ReadInto(first), 5u);
  ASSERT_EQ(ReadInto(second), 3u);
  EXPECT_EQ(first, (Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 3), (Bytes{6, 7, 8}));
}

// The device sends only once the read has found nothing waiting and sleeps on the line: bytes
// that arrive first are returned at once, as the read's contract says, which these cases do not
// look at.
TEST_F(SerialLinkTest, AReadThatFindsNothingWaitingCollectsTheWholeCount) {
  const pid_t reader = gettid();
  bool blockedFirst = false, blockedAgain = false;
  std::thread device([&] {
    blockedFirst = testing::WaitUntilBlockedInPoll(reader);
    pty.WriteToSlave({0x10, 0x20});
    // Taken, and the read asleep again for the rest of its count.
    blockedAgain = pty.WaitUntilSlaveHolds(0) && testing::WaitUntilBlockedInPoll(reader);
    pty.WriteToSlave({0x30, 0x40, 0x50});
  });
  Bytes buffer(5);
  const std::size_t got = ReadInto(buffer);
  device.join();
  EXPECT_TRUE(blockedFirst && blockedAgain);
  ASSERT_EQ(got, 5u);
  EXPECT_EQ(buffer, (Bytes{0x10, 0x20, 0x30, 0x40, 0x50}));
}

TEST_F(SerialLinkTest, AnIncompleteReplyIsReturnedWhenTheTimeOutHasPassed) {
  const pid_t reader = gettid();
  bool blocked = false;
  std::thread device([&] {
    blocked = testing::WaitUntilBlockedInPoll(reader);
    pty.WriteToSlave({0x06, 0x07});
  });
  Bytes buffer(5);
  const auto start = Clock::now();
  const std::size_t got = ReadInto(buffer);
  const auto elapsed = Clock::now() - start;
  device.join();
  EXPECT_TRUE(blocked);
  EXPECT_EQ(got, 2u);
  EXPECT_GE(elapsed, Scaled(milliseconds(3000)));
  EXPECT_LT(elapsed, Scaled(milliseconds(3000)) + kHangGuard);
}

class SilentLineTest : public SerialLinkTest,
                       public ::testing::WithParamInterface<TimeoutProfile> {};

TEST_P(SilentLineTest, ReturnsNothingOnceTheProfileTimeOutHasPassed) {
  link->SetTimeouts(GetParam());
  const milliseconds timeout = Scaled(TimeoutsOf(GetParam()).readTotal);
  Bytes buffer(4);
  const auto start = Clock::now();
  EXPECT_EQ(ReadInto(buffer), 0u);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, timeout);
  EXPECT_LT(elapsed, timeout + kHangGuard);
}

INSTANTIATE_TEST_SUITE_P(Profiles, SilentLineTest,
                         ::testing::Values(TimeoutProfile::WakeUp, TimeoutProfile::Standard));

extern "C" void IgnoreSignal(int) {}

TEST_F(SerialLinkTest, ASignalDuringTheWaitDoesNotCutTheReadShort) {
  struct sigaction action {};
  action.sa_handler = IgnoreSignal;  // no SA_RESTART: the wait sees EINTR
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  const pthread_t reader = ::pthread_self();
  std::thread interrupter([reader] {
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(milliseconds(20));
      ::pthread_kill(reader, SIGUSR1);
    }
  });
  Bytes buffer(4);
  const auto start = Clock::now();
  const std::size_t got = ReadInto(buffer);
  const auto elapsed = Clock::now() - start;
  interrupter.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(got, 0u);
  EXPECT_GE(elapsed, Scaled(milliseconds(3000)));
}

TEST_F(SerialLinkTest, AHungUpLineFailsAtOnceInsteadOfSpinning) {
  ReopenUnscaled();
  pty.CloseMaster();
  Bytes buffer(4);
  const Bytes frame{1, 2, 3};
  const auto start = Clock::now();
  EXPECT_EQ(ReadInto(buffer), 0u);
  EXPECT_EQ(ReadInto(buffer), 0u);
  EXPECT_EQ(link->Write(frame), 0u);
  EXPECT_LT(Clock::now() - start, milliseconds(1500));
}

// What ends a read that waits, and whether the link says the line went away: a silent line's
// time-out leaves it there; the far end hanging up, or the wake raised (a stop) from another
// thread while the read waits under the late-reply profile (7 s, unscaled), end it and leave it
// gone, and every later read and write moves nothing.
struct ReadEndCase {
  const char* name;
  bool hangUp;
  bool wake;
  bool gone;
};

class ReadEndTest : public SerialLinkTest, public ::testing::WithParamInterface<ReadEndCase> {};

TEST_P(ReadEndTest, TheLinkIsGoneOnlyWhenTheLineWentAway) {
  const ReadEndCase& c = GetParam();
  int wake[2] = {-1, -1};
  ASSERT_EQ(::pipe(wake), 0);
  link.reset();
  OpenResult r = OpenSerialPort(pty.SlavePath(), c.wake ? 1 : kDivisor, LinkWake{wake[0]});
  ASSERT_TRUE(r.link) << r.reason;
  link = std::move(r.link);
  link->SetTimeouts(TimeoutProfile::LateReply);
  std::thread other([&] {
    std::this_thread::sleep_for(milliseconds(50));
    if (c.hangUp) pty.CloseMaster();
    if (c.wake) {
      const char byte = 1;
      ASSERT_EQ(::write(wake[1], &byte, 1), 1);
    }
  });
  Bytes buffer(4);
  EXPECT_EQ(ReadInto(buffer), 0u);
  other.join();
  EXPECT_EQ(link->Gone(), c.gone);
  if (c.gone) {
    const Bytes frame{1, 2, 3};
    EXPECT_EQ(ReadInto(buffer), 0u);
    EXPECT_EQ(link->Write(frame), c.hangUp ? 0u : frame.size());  // the wake leaves the line
    EXPECT_TRUE(link->Gone());
  }
  ::close(wake[0]);
  ::close(wake[1]);
}

INSTANTIATE_TEST_SUITE_P(Ends, ReadEndTest,
                         ::testing::Values(ReadEndCase{"time_out", false, false, false},
                                           ReadEndCase{"hang_up", true, false, true},
                                           ReadEndCase{"wake", false, true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The wake ends a read at once, but bytes already waiting are still the read's: a reply that
// came before the stop is not lost unseen.
TEST_F(SerialLinkTest, BytesWaitingBeforeTheWakeAreStillRead) {
  int wake[2] = {-1, -1};
  ASSERT_EQ(::pipe(wake), 0);
  link.reset();
  OpenResult r = OpenSerialPort(pty.SlavePath(), kDivisor, LinkWake{wake[0]});
  ASSERT_TRUE(r.link) << r.reason;
  link = std::move(r.link);
  const char byte = 1;
  ASSERT_EQ(::write(wake[1], &byte, 1), 1);
  pty.WriteToSlave({0x06, 0x15});
  ASSERT_TRUE(pty.WaitUntilSlaveHas(2));
  Bytes buffer(4);
  ASSERT_EQ(ReadInto(buffer), 2u);
  EXPECT_EQ(buffer[0], 0x06);
  EXPECT_EQ(buffer[1], 0x15);
  EXPECT_EQ(ReadInto(buffer), 0u);  // and now the wait for more ends at the wake
  EXPECT_TRUE(link->Gone());
  ::close(wake[0]);
  ::close(wake[1]);
}

TEST_F(SerialLinkTest, AWriteHandsEveryByteToTheDevice) {
  Bytes frame(300);
  std::iota(frame.begin(), frame.end(), std::uint8_t{0});
  ASSERT_EQ(link->Write(frame), frame.size());
  EXPECT_EQ(pty.ReadFromSlave(frame.size()), frame);
}

TEST_F(SerialLinkTest, AWriteToADeviceThatTakesNothingReturnsTheCountSoFarAfterTheTimeOut) {
  const Bytes image(4 * 1024 * 1024, 0x5A);  // far more than a pty buffers
  const auto start = Clock::now();
  const std::size_t written = link->Write(image);
  const auto elapsed = Clock::now() - start;
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, image.size());
  EXPECT_GE(elapsed, Scaled(milliseconds(3000)));
  EXPECT_LT(elapsed, Scaled(milliseconds(3000)) + kHangGuard);
}

// The pty driver keeps the termios it is given except that it forces 8 data bits without parity,
// so character size and parity are checked on the settings themselves (line_settings_test.cpp);
// here the rest has to survive the real driver.
class LineProfileTest : public SerialLinkTest,
                        public ::testing::WithParamInterface<std::pair<LineProfile, speed_t>> {};

TEST_P(LineProfileTest, SetsSpeedAndStopBitsAndKeepsEverythingElse) {
  termios before = pty.Settings();
  before.c_cflag |= PARODD | CSTOPB | CMSPAR | CRTSCTS | HUPCL;
  before.c_iflag |= INPCK | IXOFF;
  before.c_cc[VSTART] = 0x11;
  before.c_cc[VSTOP] = 0x13;
  pty.Apply(before);

  link->ConfigureLine(GetParam().first);
  const termios after = pty.Settings();
  EXPECT_EQ(::cfgetospeed(&after), GetParam().second);
  EXPECT_EQ(::cfgetispeed(&after), GetParam().second);
  EXPECT_EQ(after.c_cflag & (PARODD | CMSPAR | CSTOPB), 0u);
  EXPECT_EQ(after.c_cflag & (CRTSCTS | HUPCL | CLOCAL | CREAD),
            before.c_cflag & (CRTSCTS | HUPCL | CLOCAL | CREAD));
  // Parity checking stays; software flow control goes.
  EXPECT_EQ(after.c_iflag, before.c_iflag & ~static_cast<tcflag_t>(IXOFF));
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VSTART], 0x11);
  EXPECT_EQ(after.c_cc[VSTOP], 0x13);
}

INSTANTIATE_TEST_SUITE_P(Profiles, LineProfileTest,
                         ::testing::Values(std::pair{LineProfile::Application, speed_t{B9600}},
                                           std::pair{LineProfile::Transfer, speed_t{B115200}}));

}  // namespace
}  // namespace norvane
