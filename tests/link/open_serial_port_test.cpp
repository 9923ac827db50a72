// Opening a serial port: what is refused, with which reason, and the exclusive claim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "link/posix/scaled_link_provider.h"
#include "link/posix/serial_link.h"
#include "pty_pair.h"
#include "tests/support/scratch_folder.h"

namespace norvane {
namespace {

using ::testing::HasSubstr;

std::string Contents(const std::string& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The four cases are a regular file, a directory, a character device without line settings and a
// missing path; each reason must hold the path and the cause.
TEST(OpenSerialPortTest, RefusesWhatIsNotASerialDeviceWithoutWritingToIt) {
  const test::ScratchFolder scratch("link");
  const std::string file = scratch.Path("image.bin");
  // The temporary stream is destroyed at the end of this statement, so the text is in the file
  // before the first open tries it.
  std::ofstream(file) << "keep";
  struct Case {
    std::string path;
    std::string reason;
  } const cases[] = {
      {file, "not a serial port (a regular file)"},
      {scratch.path().string(), "not a serial port (a directory)"},
      {"/dev/null", "not a serial port (it has no line settings"},
      {scratch.Path("missing"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const OpenResult r = OpenSerialPort(c.path);
    EXPECT_FALSE(r.link);
    EXPECT_THAT(r.reason, HasSubstr(c.path));
    EXPECT_THAT(r.reason, HasSubstr(c.reason));
  }
  EXPECT_EQ(Contents(file), "keep");
}

TEST(OpenSerialPortTest, RefusesNamesThatAreNeitherPortNamesNorAbsolutePaths) {
  // The last name passes its length, 7, because a plain literal would end at the NUL and turn into
  // the ordinary port name "ttyS0".
  const std::string names[] = {"",
                               ".",
                               "..",
                               "../ttyS0",
                               "dev/ttyS0",
                               "tty USB0",
                               "ttyS0;reboot",
                               "ttyS0\n",
                               std::string("ttyS0\0x", 7)};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const OpenResult r = OpenSerialPort(name);
    EXPECT_FALSE(r.link);
    EXPECT_FALSE(r.reason.empty());
    EXPECT_THAT(r.reason, ::testing::Not(HasSubstr("Cannot open")))
        << "refused by its name, not by trying a device";
  }
}

// A device that does not exist is enough to show the mapping: the reason holds the full path that
// was tried, so no hardware is needed.
TEST(OpenSerialPortTest, APortNameOpensTheDeviceOfThatNameUnderDev) {
  const OpenResult r = OpenSerialPort("ttyNoSuchPort9");
  EXPECT_FALSE(r.link);
  EXPECT_THAT(r.reason, HasSubstr("/dev/ttyNoSuchPort9: No such file or directory"));
}

TEST(OpenSerialPortTest, PutsTheLineIntoRawMode) {
  testing::PtyPair pty;
  // Without this check, the cleared ICANON expected below could be just the state the pty started
  // in.
  ASSERT_TRUE(pty.Settings().c_lflag & ICANON) << "a fresh pty starts canonical";
  const OpenResult r = OpenSerialPort(pty.SlavePath());
  ASSERT_TRUE(r.link) << r.reason;
  const termios raw = pty.Settings();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON), 0u);
  EXPECT_NE(raw.c_cflag & CREAD, 0u);
  EXPECT_NE(raw.c_cflag & CLOCAL, 0u);
}

// Runs body in a child process and returns what it wrote to its pipe; the parent waits at most
// a few seconds.
template <typename Body>
std::string InChild(Body body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  // The child leaves through _exit, so it neither goes on with the parent's test nor flushes stdio
  // buffers copied by the fork.
  if (pid == 0) {
    ::close(fds[0]);
    const std::string out = body();
    (void)!::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent has closed its own write end by now; while that stayed open, read would not report
  // the end of the data after the child exits.
  std::string out;
  char buf[512];
  pollfd pfd{fds[0], POLLIN, 0};
  while (::poll(&pfd, 1, 5000) > 0) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

TEST(OpenSerialPortTest, APortHeldByAnotherOpenOrProgramIsRefusedUntilReleased) {
  testing::PtyPair pty;
  OpenResult held = OpenSerialPort(pty.SlavePath());
  ASSERT_TRUE(held.link) << held.reason;

  const OpenResult second = OpenSerialPort(pty.SlavePath());
  EXPECT_FALSE(second.link);
  EXPECT_THAT(second.reason, HasSubstr("in use by another program"));

  // The child opens the path afresh while the parent still holds the first link, so the claim is
  // shown to reach across processes.
  const std::string fromChild = InChild([&] { return OpenSerialPort(pty.SlavePath()).reason; });
  EXPECT_THAT(fromChild, HasSubstr("in use by another program"));

  // Dropping the link is the release. The open that follows also shows that the refused attempts
  // left no claim behind.
  held.link.reset();
  const OpenResult again = OpenSerialPort(pty.SlavePath());
  EXPECT_TRUE(again.link) << again.reason;
}

TEST(OpenSerialPortTest, PermissionDeniedNamesTheGroupThatOwnsTheDevice) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to open the pty as another user";
  testing::PtyPair pty;
  struct stat st {};
  ASSERT_EQ(::stat(pty.SlavePath().c_str(), &st), 0);
  // Mode 0660 shuts out everyone but the owner and the group. Root passes regardless of the mode,
  // hence the change of user in the child.
  ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0660), 0);
  const std::string reason = InChild([&] {
    // The group has to change first: after setuid the process is no longer root and may not switch
    // to another group. Only the child changes, so the test process keeps its rights.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("setuid failed");
    return OpenSerialPort(pty.SlavePath()).reason;
  });
  EXPECT_THAT(reason, HasSubstr("Permission denied"));
  // A named group other than 0 brings the advice to join it; group 0, or an id without a name,
  // brings the administrator text instead.
  if (const group* g = ::getgrgid(st.st_gid); st.st_gid != 0 && g != nullptr) {
    EXPECT_THAT(reason, HasSubstr("Add your user to the group \"" + std::string(g->gr_name) +
                                  "\", which owns " + pty.SlavePath()));
  } else {
    EXPECT_THAT(reason, HasSubstr("Ask your administrator"));
  }
}

TEST(OpenSerialPortTest, TheScaledProviderOpensPortsThroughTheSameCode) {
  testing::PtyPair pty;
  auto provider = MakeScaledLinkProvider(10, "fff0");
  OpenResult r = provider->OpenComPort(pty.SlavePath());
  ASSERT_TRUE(r.link) << r.reason;
  const std::vector<std::uint8_t> frame{':', '0', '1'};
  ASSERT_EQ(r.link->Write(frame), frame.size());
  EXPECT_EQ(pty.ReadFromSlave(frame.size()), frame);
  // r still owns its link here, so the exclusive claim holds for ports opened through the provider
  // too.
  EXPECT_FALSE(provider->OpenComPort(pty.SlavePath()).link) << "held by the first link";
}

}  // namespace
}  // namespace norvane
