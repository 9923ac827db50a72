/*
 * Winds a run down by starving it: StoppableLinks and StoppableClock wrap the run's provider and
 * clock and consult one RunStop as they are used. After a request, transfers count 0 bytes, opens
 * fail and waits are cut, so the worker's own code reaches its end.
 */
#include "frontend/run_stop.h"

#include <utility>

namespace norvane::frontend {

namespace {

constexpr char kStopped[] = "The update was being stopped, so the link was not opened.";

// The link until a stop is requested; then closed, on the worker's thread that uses it, and
// silent: writes and reads move nothing, at once.
class StoppableLink final : public Link {
 public:
  StoppableLink(std::unique_ptr<Link> inner, const RunStop& stop)
      : inner_(std::move(inner)), stop_(stop) {}

  void ConfigureLine(LineProfile profile) override {
    if (Live()) inner_->ConfigureLine(profile);
  }
  void SetTimeouts(TimeoutProfile profile) override {
    if (Live()) inner_->SetTimeouts(profile);
  }
  std::size_t Write(std::span<const std::uint8_t> bytes) override {
    return Live() ? inner_->Write(bytes) : 0;
  }
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    return Live() ? inner_->Read(buffer) : 0;
  }
  std::size_t DiscardInput() override { return Live() ? inner_->DiscardInput() : 0; }
  // Tells of the stop at once, even while the inner link is still open: closing it is left to
  // Live().
  bool Gone() const override { return inner_ == nullptr || stop_.Requested() || inner_->Gone(); }

 private:
  // Closes from inside the worker's own call, so no other thread destroys the link while a read or
  // write is using it.
  bool Live() {
    if (inner_ && stop_.Requested()) inner_.reset();  // closing releases the exclusive claim
    return inner_ != nullptr;
  }

  std::unique_ptr<Link> inner_;
  const RunStop& stop_;
};

}  // namespace

void RunStop::Request(int signal) {
  bool none = false;
  if (!requested_.compare_exchange_strong(none, true)) return;
  signal_.store(signal);
  {
    // WaitFor tests the flag under this mutex; without the lock the notify could fall between that
    // test and the sleep and go unheard.
    std::lock_guard<std::mutex> lock(mutex_);  // no waiter can miss the change
  }
  changed_.notify_all();
  Wake();
}

bool RunStop::WaitFor(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, duration, [this] { return Requested(); });
}

OpenResult StoppableLinks::OpenComPort(const std::string& name) {
  if (stop_.Requested()) return {nullptr, kStopped};
  return Wrap(inner_.OpenComPort(name));
}

OpenResult StoppableLinks::OpenUsbDevice() {
  if (stop_.Requested()) return {nullptr, kStopped};
  return Wrap(inner_.OpenUsbDevice());
}

OpenResult StoppableLinks::Wrap(OpenResult opened) {
  if (opened.link) opened.link = std::make_unique<StoppableLink>(std::move(opened.link), stop_);
  return opened;
}

void StoppableClock::SleepSeconds(unsigned seconds) {
  if (inner_ == nullptr) {
    // 3 s with a divisor of 10 waits 300 ms; the LL keeps the product from wrapping at 32 bits.
    stop_.WaitFor(std::chrono::milliseconds(seconds * 1000LL / divisor_));
  } else if (!stop_.Requested()) {
    inner_->SleepSeconds(seconds);
  }
}

}  // namespace norvane::frontend
