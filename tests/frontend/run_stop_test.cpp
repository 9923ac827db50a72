// The stop of a run: what it makes of the links, the clock's waits and its waiters.
#include "frontend/run_stop.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace norvane::frontend {
namespace {

using namespace std::chrono_literals;

// A link that counts what reaches it and says when it is closed.
struct Counts {
  int writes = 0;
  int reads = 0;
  bool closed = false;
};

class CountingLink final : public Link {
 public:
  explicit CountingLink(Counts& counts) : counts_(counts) {}
  ~CountingLink() override { counts_.closed = true; }
  void ConfigureLine(LineProfile) override {}
  void SetTimeouts(TimeoutProfile) override {}
  std::size_t Write(std::span<const std::uint8_t> bytes) override {
    ++counts_.writes;
    return bytes.size();
  }
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    ++counts_.reads;
    return buffer.size();
  }
  std::size_t DiscardInput() override { return 0; }
  bool Gone() const override { return false; }

 private:
  Counts& counts_;
};

class CountingLinks final : public LinkProvider {
 public:
  OpenResult OpenComPort(const std::string&) override { return Open(); }
  OpenResult OpenUsbDevice() override { return Open(); }
  std::vector<std::unique_ptr<Counts>> opened;

 private:
  OpenResult Open() {
    opened.push_back(std::make_unique<Counts>());
    return {std::make_unique<CountingLink>(*opened.back()), {}};
  }
};

class VirtualClock final : public Clock {
 public:
  void SleepSeconds(unsigned seconds) override { slept += seconds; }
  unsigned slept = 0;
};

TEST(RunStop, TheLinksGoSilentAndClosedAndOpenNoMoreOnceStopped) {
  CountingLinks inner;
  RunStop stop;
  StoppableLinks links(inner, stop);
  OpenResult opened = links.OpenUsbDevice();
  ASSERT_TRUE(opened.link);
  std::uint8_t byte[1] = {0x55};
  EXPECT_EQ(opened.link->Write(byte), 1u);
  EXPECT_EQ(opened.link->Read(byte), 1u);

  EXPECT_FALSE(opened.link->Gone());
  stop.Request();
  EXPECT_TRUE(opened.link->Gone());  // a stopped link is one that went away
  EXPECT_EQ(opened.link->Write(byte), 0u);
  EXPECT_EQ(opened.link->Read(byte), 0u);
  const Counts& counts = *inner.opened.front();
  EXPECT_EQ(counts.writes, 1);
  EXPECT_EQ(counts.reads, 1);
  EXPECT_TRUE(counts.closed);  // the port is released before the worker lets go of the link

  for (const bool usb : {false, true}) {
    const OpenResult again = usb ? links.OpenUsbDevice() : links.OpenComPort("ttyUSB0");
    EXPECT_FALSE(again.link);
    EXPECT_EQ(again.reason, "The update was being stopped, so the link was not opened.");
  }
  EXPECT_EQ(inner.opened.size(), 1u);
}

TEST(RunStop, AWaitOfRealTimeUnderWayEndsAtTheStop) {
  RunStop stop;
  StoppableClock clock(stop);
  std::thread stopper([&] {
    while (!stop.WaitFor(10ms)) stop.Request(SIGTERM);
  });
  clock.SleepSeconds(3600);  // returns long before the hour, or the test's time limit fails it
  stopper.join();
  EXPECT_TRUE(stop.Requested());
  clock.SleepSeconds(3600);  // and every later wait at once
}

TEST(RunStop, AVirtualClocksWaitsPassUntilTheStopAndNoneAfter) {
  VirtualClock inner;
  RunStop stop;
  StoppableClock clock(inner, stop);
  clock.SleepSeconds(5);
  stop.Request();
  clock.SleepSeconds(7);
  EXPECT_EQ(inner.slept, 5u);
}

TEST(RunStop, OnlyTheFirstRequestCountsAndWakesTheDescriptorOnce) {
  struct Case {
    int first;
    int second;
    int signal;
  };
  for (const Case c : {Case{SIGINT, SIGTERM, SIGINT}, Case{0, SIGHUP, 0}}) {
    SCOPED_TRACE(c.first);
    RunStop stop;
    EXPECT_FALSE(stop.Requested());
    ASSERT_GE(stop.WakeDescriptor(), 0);
    pollfd before{stop.WakeDescriptor(), POLLIN, 0};
    EXPECT_EQ(::poll(&before, 1, 0), 0);
    stop.Request(c.first);
    stop.Request(c.second);
    EXPECT_TRUE(stop.Requested());
    EXPECT_EQ(stop.Signal(), c.signal);
    EXPECT_TRUE(stop.WaitFor(0ms));
    pollfd after{stop.WakeDescriptor(), POLLIN, 0};
    EXPECT_EQ(::poll(&after, 1, 0), 1);
  }
}

}  // namespace
}  // namespace norvane::frontend
