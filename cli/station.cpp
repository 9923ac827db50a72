#include "cli/station.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "cli/json_text.h"
#include "cli/plc_label.h"

namespace norvane::cli {

namespace {

// The slot's links: its plugged device, through the platform's serial link.
class SlotLinks final : public LinkProvider {
 public:
  SlotLinks(Station& station, std::string slot, std::unique_ptr<LinkProvider> platform)
      : station_(station), slot_(std::move(slot)), platform_(std::move(platform)) {}
  OpenResult OpenComPort(const std::string& name) override { return platform_->OpenComPort(name); }
  OpenResult OpenUsbDevice() override { return station_.OpenSlot(slot_, *platform_); }

 private:
  Station& station_;
  const std::string slot_;
  std::unique_ptr<LinkProvider> platform_;
};

std::string Seconds(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

// How long the loop waits for an event before it looks again; every stop and every last
// update wakes it at once.
constexpr std::chrono::minutes kLoopBound{10};

}  // namespace

std::string ReplugTimeoutText(const std::string& slot, std::chrono::milliseconds limit) {
  return "The PLC was not plugged back into " + slot + " within " + Seconds(limit) +
         " of the re-plug prompt, so its update could not go on. Plug it in again: its update "
         "starts anew (give a longer --replug-timeout if it needs more time).";
}

Station::Station(Console& console, StationSettings settings, frontend::RunStop& stop)
    : console_(console), settings_(std::move(settings)), stop_(stop) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  RunSettings run = settings_.run;
  run.liveBlock = [this](const std::vector<const PlcProgress*>& plcs, const TerminalSize& size) {
    return board_.Lines(plcs, size);
  };
  run_ = std::make_unique<UpdateRun>(console_, std::move(run), stop_,
                                     [this](const PlcOutcome& o) { Ended(o); });
}

Station::~Station() {
  run_.reset();  // its workers end first: they call back into the slots
  for (const int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

void Station::Wake() {
  if (wake_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);  // full: awake already
  }
}

void Station::Interrupt(int signal) {
  run_->Interrupt(signal);
  stop_.Request(signal);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();  // the re-plug waits end
  }
  Wake();
}

StationResult Station::Run(UsbHotplugMonitor& monitor, const std::vector<UsbPlugEvent>& present) {
  for (const UsbPlugEvent& event : present) {
    if (stop_.Requested()) break;  // stopped as it started: nothing more begins
    Handle(event, /*atStart=*/true);
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_.Requested()) break;
      if (settings_.maxUpdates > 0 && ended_ >= settings_.maxUpdates) break;
    }
    if (auto event = monitor.Next(kLoopBound, wake_[0])) Handle(*event);
  }
  StationResult result;
  result.outcomes = run_->Finish();  // the updates in progress run out: a stop closes links
  std::lock_guard<std::mutex> lock(mutex_);
  result.tally = tally_;
  result.exitStatus = tally_.ExitStatus(stop_.Signal());
  ReportSummary(console_, tally_, result.exitStatus, settings_.run.json, true);
  return result;
}

void Station::Handle(const UsbPlugEvent& event, bool atStart) {
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& s = slots_[event.port];
  if (event.kind == UsbPlugEvent::Kind::Unplugged) {
    if (event.devNode != s.devNode) return;  // a device of the slot that was not taken
    s.devNode.clear();
    if (s.awaiting) {
      s.left = true;
      Tell(event.port, "unplugged", event.devNode, "unplugged; plug it back in");
    } else if (s.busy) {
      Tell(event.port, "lost", event.devNode, "unplugged while its update runs");
    } else {
      Tell(event.port, "ready", event.devNode, "ready for the next PLC");
    }
    changed_.notify_all();
    return;
  }
  if (s.awaiting && s.left) {
    s.devNode = event.devNode;
    s.awaiting = false;
    Tell(event.port, "replugged", event.devNode, "plugged back in; the update goes on");
    changed_.notify_all();
    return;
  }
  if (s.busy || !s.devNode.empty()) {
    // A PLC plugged back after it was lost keeps the slot until it is unplugged again.
    if (s.devNode.empty()) s.devNode = event.devNode;
    Tell(event.port, "ignored", event.devNode,
         s.busy ? "a device appeared while the slot's update runs; it is not started again"
                : "a device appeared while the slot shows its result; unplug the PLC first");
    return;
  }
  s.devNode = event.devNode;
  if (settings_.maxUpdates > 0 && started_ >= settings_.maxUpdates) {
    Tell(event.port, "ignored", event.devNode,
         "plugged in, but the station has started its " + std::to_string(settings_.maxUpdates) +
             " updates (--max-updates)");
    return;
  }
  std::vector<PlcStart> plcs =
      Start(event.port, s, atStart ? "plugged in before the station started" : "plugged in");
  // Add starts the worker, which may call back at once: the slots are not held meanwhile.
  lock.unlock();
  run_->Add(std::move(plcs));
}

std::vector<PlcStart> Station::Start(const std::string& slot, Slot& s, const std::string& how) {
  s.busy = true;
  s.timedOut = false;
  s.awaiting = false;
  s.update = ++started_;
  Tell(slot, "updating", s.devNode, how + "; update " + std::to_string(s.update) + " starts");
  std::vector<PlcStart> plcs;
  plcs.push_back({slot, std::make_unique<SlotLinks>(*this, slot, settings_.links()),
                  [this, slot] { AwaitReplug(slot); }});
  return plcs;
}

void Station::AwaitReplug(const std::string& slot) {
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& s = slots_[slot];
  s.awaiting = true;
  s.left = s.devNode.empty();
  Tell(slot, "replug", s.devNode,
       "unplug the PLC and plug it back in; the station goes on when it is back");
  const bool back = changed_.wait_for(lock, settings_.replugTimeout, [&] {
    return stop_.Requested() || (s.left && !s.devNode.empty());
  });
  s.awaiting = false;
  if (!back) {
    s.timedOut = true;
    Tell(slot, "replug-timeout", "", ReplugTimeoutText(slot, settings_.replugTimeout));
  }
}

OpenResult Station::OpenSlot(const std::string& slot, LinkProvider& platform) {
  std::string node;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Slot& s = slots_[slot];
    if (s.timedOut) return {nullptr, ReplugTimeoutText(slot, settings_.replugTimeout)};
    if (s.devNode.empty()) return {nullptr, "No PLC is plugged into " + slot + "."};
    node = s.devNode;
  }
  return platform.OpenComPort(node);
}

void Station::Ended(const PlcOutcome& outcome) {
  const OutcomeEnd end =
      ReportOutcome(console_, outcome, stop_.Signal(), settings_.run.json, true);
  std::lock_guard<std::mutex> lock(mutex_);
  tally_.Count(end);
  ++ended_;
  Slot& s = slots_[outcome.label];
  s.busy = false;
  s.awaiting = false;
  if (!stop_.Requested()) {
    if (s.devNode.empty()) {
      Tell(outcome.label, "ready", "", "ready for the next PLC");
    } else {
      Tell(outcome.label, "done", s.devNode, "unplug the PLC to ready the slot for the next one");
    }
  }
  if (settings_.maxUpdates > 0 && ended_ >= settings_.maxUpdates) Wake();
}

void Station::Tell(const std::string& slot, const std::string& state, const std::string& device,
                   const std::string& message) {
  if (settings_.onSlotEvent) settings_.onSlotEvent(slot, state);
  board_.SetState(slot, state);
  if (settings_.run.json) {
    std::string object = "{\"event\":\"slot\",\"state\":" + JsonString(state);
    if (!device.empty()) object += ",\"device\":" + JsonString(device);
    object += ",\"message\":" + JsonString(message) + "}";
    console_.Out(LabelledObject(slot, object));
  } else {
    console_.Err(LabelledLine(slot, device.empty() ? message : message + " (" + device + ")"));
  }
}

}  // namespace norvane::cli
