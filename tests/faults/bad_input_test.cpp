// Bad input end to end, in one table: norvane-fwupdate-cli run as a separate process beside a
// simulated PLC on a real pseudo-terminal. Every bad option, image or port ends with a sentence
// that says what is wrong, with the exit status and stdout of its kind, and nothing reaches the
// PLC: its port is never even opened.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/pty_server.h"
#include "tests/cli/cli_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_image.h"

namespace norvane::faults {
namespace {

namespace fs = std::filesystem;
using norvane::testing::LastLine;
using norvane::testing::ProcessResult;
using norvane::testing::RunProcess;

const std::string kCli = NORVANE_CLI_PATH;
constexpr std::uint32_t kBt600Limit = 2'076'672;  // the largest image BT600 takes (2028 KiB)
constexpr char kPlainFileText[] = "not a serial port";

// Something that keeps a FIFO busy while the program looks at it; stops when destroyed.
class FifoFeeder {
 public:
  explicit FifoFeeder(std::string path) : thread_([this, path = std::move(path)] { Feed(path); }) {}
  ~FifoFeeder() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Feed(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // needs no reader
    if (fd < 0) return;
    const std::string chunk(65536, '\x5A');
    while (!stop_) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 50) > 0) {
        const ssize_t n = ::write(fd, chunk.data(), chunk.size());
        (void)n;
      }
    }
    ::close(fd);
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct BadInputCase {
  const char* name;
  // "{dir}" stands for the scratch folder, "{port}" for the PLC's port, "{image}" for a good
  // 4,097-byte image, "{fifo}" for a FIFO without a writer and "{fed}" for one fed without end.
  std::vector<std::string> args;
  int status;                 // 2: refused as a usage error; 1: ended with the final message
  std::string out;            // stdout, whole: empty, or the final message's line
  std::string errPart;        // in stderr (with status 1, in its last line)
  bool unprivileged = false;  // run as nobody: root reads a file without read permission
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

const std::string kNotRegular = ", not a regular file; give the path of the firmware image file.";

std::string CannotOpen(const std::string& port) { return "CANNOT open " + port + " Port!!!\n"; }

// clang-format off
const BadInputCase kBadInputs[] = {
    // Options.
    {"unknown_option", {"--frobnicate"}, 2, "", "Unknown option \"--frobnicate\""},
    {"stray_argument", {"TN5"}, 2, "", "Unexpected argument \"TN5\""},
    {"missing_value", {"--model"}, 2, "", "needs a NAME"},
    {"option_twice", {"--yes", "--yes"}, 2, "", "given twice"},
    {"unknown_model", {"--model", "BT601"}, 2, "", "no model named \"BT601\""},
    {"model_name_is_exact", {"--model", "bt600"}, 2, "", "no model named \"bt600\""},
    // Echoed with its controls shown, never acted on.
    {"model_name_clearing_the_screen", {"--model", "\x1b[2J\x1b[H\x9b" "1m"}, 2, "",
     "no model named \"\\x1b[2J\\x1b[H\\x9b1m\""},
    {"image_name_with_a_line_end", {"--image", "{dir}/no\nsuch\r.bin"}, 2, "",
     "no\\x0asuch\\x0d.bin"},
    {"com_model_without_port", {"--model", "TN5"}, 2, "", "name it with --port"},
    // Images that are no image file.
    {"image_is_a_directory", {"--image", "{dir}"}, 2, "", "is a directory"},
    {"image_missing", {"--image", "{dir}/nothing.bin"}, 2, "", "cannot be read"},
    {"image_empty", {"--model", "TN5", "--port", "{port}", "--image", "{dir}/empty.bin"}, 2, "",
     "is empty"},
    {"image_far_too_large", {"--image", "{dir}/huge.bin"}, 2, "", "far more than any PLC takes"},
    {"image_unreadable", {"--model", "TN5", "--port", "/dev/null", "--image", "{dir}/locked.bin"},
     2, "", "cannot be read (Permission denied)", true},
    {"image_dev_zero", {"--model", "TN5", "--port", "{port}", "--image", "/dev/zero"}, 2, "",
     "is a character device" + kNotRegular},
    {"image_dev_urandom", {"--model", "TN5", "--port", "{port}", "--image", "/dev/urandom"}, 2,
     "", "is a character device" + kNotRegular},
    {"image_fifo_without_writer", {"--model", "TN5", "--port", "{port}", "--image", "{fifo}"}, 2,
     "", "is a pipe" + kNotRegular},
    {"image_fifo_fed_without_end", {"--model", "TN5", "--port", "{port}", "--image", "{fed}"}, 2,
     "", "is a pipe" + kNotRegular},
    // Measured 0 bytes, reads more: what a file that grows after it was measured does.
    {"image_longer_than_measured",
     {"--model", "TN5", "--port", "{port}", "--image", "/proc/version"}, 2, "",
     "changed while it was read"},
    // Measured 4,096 bytes, reads a few: what a file that shrinks while it is read does.
    {"image_shorter_than_measured",
     {"--model", "TN5", "--port", "{port}", "--image", "/sys/devices/system/cpu/online"}, 2, "",
     "changed while it was read"},
    // A regular file that measures 0 bytes and reads on for hundreds of gigabytes (the page map
    // of whoever reads it): memory stays bounded whatever a file does.
    {"image_endless_regular_file",
     {"--model", "TN5", "--port", "{port}", "--image", "/proc/self/pagemap"}, 2, "",
     "changed while it was read (0 bytes when it was opened, "},
    // Over the model's limit: the final message, before the port is opened.
    {"image_one_byte_over_the_models_limit",
     {"--model", "BT600", "--port", "{port}", "--image", "{dir}/over.bin"}, 1,
     "The file size EXCEEDS the MAXIMUM size (2028 * 1024)\n", ""},
    // Ports that are no serial device, or names no device can have: the "CANNOT open" message
    // alone on stdout and the reason on stderr.
    {"port_is_a_directory", {"--model", "TN5", "--port", "{dir}", "--image", "{image}"}, 1,
     CannotOpen("{dir}"), "is not a serial port (a directory)"},
    {"port_is_dev_null", {"--model", "TN5", "--port", "/dev/null", "--image", "{image}"}, 1,
     CannotOpen("/dev/null"), "is not a serial port"},
    {"port_is_a_plain_file",
     {"--model", "TN5", "--port", "{dir}/plain-file", "--image", "{image}"}, 1,
     CannotOpen("{dir}/plain-file"), "is not a serial port"},
    {"port_name_with_a_semicolon", {"--model", "TN5", "--port", "ttyS0;reboot", "--image", "{image}"},
     1, CannotOpen("ttyS0;reboot"), "\"ttyS0;reboot\" is not a serial port name"},
    {"port_name_climbing_up", {"--model", "TN5", "--port", "../ttyUSB0", "--image", "{image}"}, 1,
     CannotOpen("../ttyUSB0"), "\"../ttyUSB0\" is not a serial port name"},
    {"port_name_with_a_space", {"--model", "TN5", "--port", "tty USB0", "--image", "{image}"}, 1,
     CannotOpen("tty USB0"), "\"tty USB0\" is not a serial port name"},
    {"port_name_relative", {"--model", "TN5", "--port", "dev/ttyUSB0", "--image", "{image}"}, 1,
     CannotOpen("dev/ttyUSB0"), "\"dev/ttyUSB0\" is not a serial port name"},
    // The station.
    {"station_with_a_port", {"--station", "--port", "{port}"}, 2, "", "leave out --port"},
    {"station_of_a_serial_model", {"--station", "--model", "TN5"}, 2, "",
     "the USB models only; TN5 is reached over a serial port"},
    {"station_with_yes", {"--station", "--yes"}, 2, "", "not needed with --station"},
    {"station_with_identify", {"--station", "--identify"}, 2, "", "cannot be given with --station"},
    {"replug_timeout_without_station", {"--replug-timeout", "5"}, 2, "", "go with --station"},
    {"replug_timeout_zero", {"--station", "--replug-timeout", "0"}, 2, "",
     "whole number of seconds from 1 to 86400"},
    {"replug_timeout_not_a_number", {"--station", "--replug-timeout", "12s"}, 2, "",
     "whole number of seconds from 1 to 86400"},
    {"replug_timeout_overflowing", {"--station", "--replug-timeout", "99999999999999999999"}, 2,
     "", "whole number of seconds from 1 to 86400"},
    {"max_updates_negative", {"--station", "--max-updates", "-1"}, 2, "",
     "whole number from 1 to 1000000"},
};
// clang-format on

// A scratch folder (open to the unprivileged run) with the files the cases name, and the
// simulated PLC on a pseudo-terminal.
class BadInput : public ::testing::TestWithParam<BadInputCase> {
 protected:
  test::ScratchFolder scratch_{"bad-input"};

  void SetUp() override {
    fs::permissions(scratch_.path(), fs::perms::all);
    std::ofstream(Path("empty.bin"));
    std::ofstream(Path("huge.bin"));
    fs::resize_file(Path("huge.bin"), 65u << 20);  // sparse: no disk space taken
    std::ofstream(Path("over.bin"), std::ios::binary) << std::string(kBt600Limit + 1, '\x5A');
    std::ofstream(Path("locked.bin"), std::ios::binary) << std::string(4096, '\x5A');
    fs::permissions(Path("locked.bin"), fs::perms::none);
    std::ofstream(Path("plain-file"), std::ios::binary) << kPlainFileText;
    const std::vector<std::uint8_t> image = testkit::TestImage(4097);
    std::ofstream(Path("image.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    std::string error;
    plc_ = sim::PtyServer::Open({}, {}, error);
    ASSERT_TRUE(plc_) << error;
  }
  void TearDown() override {
    if (plc_) plc_->Stop();
  }

  std::string Path(const std::string& name) const { return scratch_.Path(name); }

  std::string Expand(std::string text) const {
    const std::pair<std::string, std::string> names[] = {{"{dir}", scratch_.path().string()},
                                                         {"{port}", plc_->SlavePath()},
                                                         {"{image}", Path("image.bin")},
                                                         {"{fifo}", Path("fifo")},
                                                         {"{fed}", Path("fifo")}};
    for (const auto& [name, value] : names) {
      for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) {
        text.replace(at, name.size(), value);
      }
    }
    return text;
  }

  std::unique_ptr<sim::PtyServer> plc_;
};

TEST_P(BadInput, IsRefusedWithItsSentenceAndThePlcIsNeverTouched) {
  const BadInputCase& c = GetParam();
  std::vector<std::string> argv;
  std::unique_ptr<FifoFeeder> feeder;
  for (const std::string& a : c.args) {
    if (a == "{fifo}" || a == "{fed}") {
      ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0) << std::strerror(errno);
      if (a == "{fed}") feeder = std::make_unique<FifoFeeder>(Path("fifo"));
    } else if (a.front() == '/' && !fs::exists(a)) {
      GTEST_SKIP() << a << " is not on this system";
    }
  }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The program runs with its address space limited, so reading an image without a bound ends
  // it (a sanitizer reserves far more address space than this for itself).
  for (const char* a : {"/usr/bin/prlimit", "--as=1073741824", "--"}) argv.emplace_back(a);
#endif
  if (c.unprivileged && ::geteuid() == 0) {
    // setpriv comes last before the program: it still holds root's capabilities when it
    // executes it, so a build tree in a private (0700) directory is no obstacle (a prlimit run
    // after it would be refused there); what the program opens afterwards must be open to that
    // user: the scratch folder (made so in SetUp) and a sanitizer's suppression file (the
    // sanitizer stages copy theirs into a folder open to all).
    for (const char* a : {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}) {
      argv.emplace_back(a);
    }
  }
  argv.push_back(kCli);
  for (const std::string& a : c.args) argv.push_back(Expand(a));
  const ProcessResult r = RunProcess(argv, std::chrono::seconds(20));
  feeder.reset();

  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, c.status) << r.err;
  EXPECT_EQ(r.out, Expand(c.out));
  const std::string said = c.status == 1 ? LastLine(r.err) : r.err;
  EXPECT_NE(said.find(Expand(c.errPart)), std::string::npos) << r.err;
  // Whatever the arguments hold, nothing but line ends reaches the terminal as a control.
  for (const std::string* text : {&r.out, &r.err}) {
    EXPECT_EQ(std::count_if(text->begin(), text->end(),
                            [](char ch) {
                              const auto b = static_cast<unsigned char>(ch);
                              return (b < 0x20 && b != '\n') || b == 0x7F;
                            }),
              0)
        << *text;
  }

  // The PLC saw nothing: no open of its port, no request, no block; and nothing was written to
  // the plain file that stood in for a port.
  const sim::SimCounters counters = plc_->Report().counters;
  EXPECT_EQ(counters.hostOpens, 0);
  EXPECT_EQ(counters.framesReceived, 0);
  for (int n : counters.requests) EXPECT_EQ(n, 0);
  std::ifstream plain(Path("plain-file"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(plain), {}), kPlainFileText);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace norvane::faults
