// The wire limit: SendFW against the simulated PLC pacing its line at 115200 baud 8N1, ten bits
// per byte on the wire in both directions. The transfer can take no less than the wire time of
// its frames and ACKs; the figure is measured time / wire time.
//
// Two senders, one after the other in alternating order, each against a fresh simulated PLC:
//   (a) a bare loop on the raw descriptor: the same frames (CRC included), one write and one
//       1-byte read each; what is left above the wire here is the simulated PLC's own timing;
//   (b) SendFW through the termios link, as an update runs it.
// b / wire is the figure of the goal; b / a is the host's share alone.
//
// The loader steps before the transfer (ID, erase, UPDATE) run untimed, so that the simulated
// PLC sees the whole sequence it expects and switches to the transfer line as a PLC does.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_image.h"
#include "bench/bench_options.h"
#include "bench/goal_verdict.h"
#include "bench/pseudo_terminal.h"
#include "bench/sample_stats.h"
#include "core/firmware_image.h"
#include "core/model_selection.h"
#include "core/shared_state.h"
#include "link/posix/serial_link.h"
#include "protocol/block_transfer.h"
#include "protocol/loader.h"
#include "sim/pty_server.h"

namespace norvane::bench {
namespace {

constexpr std::size_t kFullImage = 2'076'672;
constexpr double kBaud = 115200;
constexpr double kBitsPerByte = 10;  // start bit, 8 data bits, stop bit

struct Transfer {
  double seconds = 0;
  bool ok = false;
  std::string detail;
};

std::unique_ptr<sim::PtyServer> StartPlc(std::span<const std::uint8_t> image) {
  sim::SimConfig config;
  config.model = "BT600";
  config.startMode = sim::PlcMode::Loader;
  config.expectedImage = image;
  config.pace = true;
  std::string error;
  auto server = sim::PtyServer::Open(config, {}, error);
  if (!server) std::fprintf(stderr, "simulated PLC: %s\n", error.c_str());
  return server;
}

// Whether the simulated PLC holds exactly the bytes that were to be sent, with no complaint.
bool Received(sim::PtyServer& server, std::span<const std::uint8_t> image, std::string& detail) {
  server.WaitForUpdates(1, std::chrono::milliseconds(5000));
  const sim::SimReport report = server.Report();
  server.Stop();
  const std::size_t sent = image.size() - kSector4kReserved;
  for (const auto& v : report.violations) detail += " [" + v + "]";
  return report.updateComplete && report.violations.empty() && report.image.size() == sent &&
         std::equal(report.image.begin(), report.image.end(), image.begin());
}

// One raw request and its reply, waiting at most 3 s.
bool RawExchange(int fd, std::span<const std::uint8_t> request, std::size_t replyLength,
                 std::uint8_t* reply) {
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    return false;
  }
  std::size_t got = 0;
  while (got < replyLength) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 3000) <= 0) return false;
    const ssize_t n = read(fd, reply + got, replyLength - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return reply[0] == 0x06;
}

bool RawCommand(int fd, const char* text, std::size_t replyLength) {
  std::uint8_t reply[3] = {};
  return RawExchange(fd, {reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)},
                     replyLength, reply);
}

// (a): the loader steps by hand, then the frames with nothing else around them.
Transfer BareLoop(std::span<const std::uint8_t> image) {
  Transfer t;
  auto server = StartPlc(image);
  if (!server) return t;
  const int fd = OpenRawSlave(server->SlavePath());
  const std::size_t sent = image.size() - kSector4kReserved;
  const std::size_t blocks = sent / 256;
  const std::uint8_t eot = 0x04;
  std::uint8_t ack = 0;
  bool ok = RawCommand(fd, "ID", 3);
  for (std::size_t i = 0; ok && i < (sent + 4095) / 4096; ++i) ok = RawCommand(fd, "ERASE", 1);
  ok = ok && RawExchange(fd, {&eot, 1}, 1, &ack) && RawCommand(fd, "UPDATE", 1);
  termios tio{};
  tcgetattr(fd, &tio);
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  tcsetattr(fd, TCSANOW, &tio);
  std::uint8_t frame[261];
  std::uint8_t n = 1;
  const double start = Now();
  for (std::size_t i = 0; ok && i < blocks; ++i, ++n) {
    frame[0] = 0x02;
    frame[1] = n;
    frame[2] = static_cast<std::uint8_t>(~n);
    std::memcpy(frame + 3, image.data() + i * 256, 256);
    const std::uint16_t crc = CRC(frame + 3, 256);
    frame[259] = static_cast<std::uint8_t>(crc >> 8);
    frame[260] = static_cast<std::uint8_t>(crc & 0xFF);
    ok = RawExchange(fd, frame, 1, &ack);
  }
  ok = ok && RawExchange(fd, {&eot, 1}, 1, &ack);
  t.seconds = Now() - start;
  close(fd);
  t.ok = ok && Received(*server, image, t.detail);
  return t;
}

// (b): SendFW through the link, after the loader steps through the same link.
Transfer TransferRun(std::span<const std::uint8_t> image) {
  Transfer t;
  auto server = StartPlc(image);
  if (!server) return t;
  OpenResult opened = OpenSerialPort(server->SlavePath());
  if (!opened.link) {
    t.detail = opened.reason;
    return t;
  }
  Link& link = *opened.link;
  SharedState state;
  SelectModel(state, "BT600");
  state.suppliedImage = image;
  LoadFile(state);
  ResultCode result = CheckID_B(state, link);
  if (result == kSuccess) result = SendErase_B(state, link);
  if (result == kSuccess) result = SendUpdate(state, link);
  if (result != kSuccess) {
    t.detail = "the loader steps before the transfer failed: result " + std::to_string(result);
    return t;
  }
  const double start = Now();
  result = SendFW(state, link);
  t.seconds = Now() - start;
  opened.link.reset();
  CloseFile(state);
  t.ok = result == kSuccess && Received(*server, image, t.detail);
  if (result != kSuccess) t.detail += " SendFW result " + std::to_string(result);
  return t;
}

int Run(std::size_t imageLength, int rounds) {
  Verdict verdict;
  const BenchImage image(imageLength);
  const std::size_t blocks = (imageLength - kSector4kReserved) / 256;
  // Every frame and its ACK, then the final 0x04 and its ACK.
  const std::size_t wireBytes = blocks * (261 + 1) + 2;
  const double wire = static_cast<double>(wireBytes) * kBitsPerByte / kBaud;

  std::printf("Wire limit: %zu blocks of 256 bytes (image %zu bytes) to the simulated PLC, "
              "paced at 115200 baud 8N1, %d rounds\n",
              blocks, imageLength, rounds);
  std::printf("  wire time of the frames and ACKs + EOT and ACK: %zu bytes x 10 bits = %.3f s\n",
              wireBytes, wire);
  std::printf("  round   bare loop (a)   SendFW (b)    a/wire   b/wire    b/a\n");
  std::vector<double> a, b, ba;
  bool allOk = true;
  for (int r = 0; r < rounds; ++r) {
    Transfer ta, tb;
    if (r % 2 == 0) {
      ta = BareLoop(image.bytes());
      tb = TransferRun(image.bytes());
    } else {
      tb = TransferRun(image.bytes());
      ta = BareLoop(image.bytes());
    }
    allOk = allOk && ta.ok && tb.ok;
    a.push_back(ta.seconds);
    b.push_back(tb.seconds);
    ba.push_back(tb.seconds / ta.seconds);
    std::printf("  %5d   %9.3f s     %9.3f s    %6.4f   %6.4f   %6.4f%s%s%s\n", r + 1, ta.seconds,
                tb.seconds, ta.seconds / wire, tb.seconds / wire, ba.back(),
                ta.ok && tb.ok ? "" : "   FAILED:", ta.detail.c_str(), tb.detail.c_str());
  }
  const double ma = Median(a), mb = Median(b);
  const double perBlock = 1e6 / static_cast<double>(blocks + 1);
  std::printf("  median  %9.3f s     %9.3f s    %6.4f   %6.4f   %6.4f\n", ma, mb, ma / wire,
              mb / wire, Median(ba));
  std::printf("  above the wire per block: (a) %.1f us (the simulated PLC's timing), (b) %.1f us\n",
              (ma - wire) * perBlock, (mb - wire) * perBlock);
  std::printf("  SendFW / wire = %.4f (goal <= 1.01); the host's share b/a = %.4f\n", mb / wire,
              Median(ba));
  std::printf("  image received intact, no violation, in every transfer: %s\n",
              allOk ? "yes" : "NO");
  verdict.Check("the image received intact, without a violation, in every transfer", allOk);
  verdict.Goal("SendFW / wire <= 1.01 (median)", mb / wire <= 1.01);
  return verdict.Finish();
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) {
  using namespace norvane::bench;
  std::size_t blocks = 200;
  bool full = false;
  int rounds = 0;
  BenchOptions options("norvane-bench-wire-limit",
                       "The wire limit: SendFW against the simulated PLC pacing its line at "
                       "115200 baud 8N1, set\nagainst the wire time of its frames and ACKs.");
  const int blocksOption =
      options.Option("--blocks", blocks,
                     "send N blocks of 256 bytes (default 200: about 4.6 s per transfer)",
                     std::size_t{1}, std::size_t{8096});
  options.Excludes(options.Flag("--full", full,
                                "send the whole 2,076,672-byte BT600 image: "
                                "8,096 blocks, about 184 s"),
                   blocksOption);
  options.Option("--rounds", rounds,
                 "transfers of each sender, alternating (default 3; 1 with --full)", 1, 1000, "R");
  if (const int status = options.Parse(argc, argv); status >= 0) return status;
  const std::size_t imageLength = full ? kFullImage : blocks * 256 + kSector4kReserved;
  if (rounds == 0) rounds = full ? 1 : 3;
  return Run(imageLength, rounds);
}
