// The simulated PLC: a byte-in, byte-out state machine with no I/O of its own.
//
// A driver (the in-process SimLink, the pty server) hands it the bytes the host wrote together
// with the line settings they travelled at, tells it when the host opens or closes the port and
// when the host has stopped sending for now, and carries out the emissions it returns: reply
// bytes to deliver a given time after the request, or a hang-up. Everything the host does
// against the protocol is recorded as a violation; the image the host sends is kept.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "sim/line_settings.h"
#include "sim/sim_config.h"
#include "sim/sim_model.h"
#include "sim/violations.h"

namespace norvane::sim {

// Something for the driver to do, `at` after the moment the request was complete.
struct Emission {
  std::chrono::microseconds at{0};
  std::vector<std::uint8_t> bytes;
  bool hangUp = false;     // close the PLC's end instead of sending
  bool comesBack = false;  // after a hang-up: the PLC is there again at the next open
};

struct SimCounters {
  std::array<int, kRequestKinds> requests{};  // received requests by kind, every attempt
  int framesReceived = 0;                     // block frames, repeats and bad ones included
  int blocksAccepted = 0;                     // blocks of the current or last transfer stored
  int blocksRepeated = 0;                     // frames that repeated the block acknowledged last
  int naksSent = 0;
  int flashErrorsSent = 0;  // 0x16 replies
  int repliesDropped = 0;   // replies or ACKs lost on purpose
  int garbageBytes = 0;     // received bytes that belonged to no request
  int eraseSteps = 0;       // acknowledged ERASE steps of the current or last erase
  int eraseStepsDone = 0;   // ERASE steps carried out in it, whether their ACK arrived or not
  int hostOpens = 0;
  int hostCloses = 0;
  int hangUps = 0;
  int bytesUndelivered = 0;  // reply bytes that found the port closed
  int bytesMisheard = 0;     // bytes at other line settings than the PLC listened at
  int updatesCompleted = 0;  // transfers closed with every block received

  int Of(Request r) const { return requests[static_cast<std::size_t>(r)]; }
  // Requests to hand over to the loader: the application-mode "ERASE" and its follow-up.
  int LoaderRequests() const { return Of(Request::AppErase) + Of(Request::EraseFollowUp); }
  // Requests that erase or write the flash: the loader's "ERASE" steps and closing byte,
  // "UPDATE", block frames and the end of transfer.
  int FlashRequests() const {
    return Of(Request::LoaderErase) + Of(Request::EraseClose) + Of(Request::Update) +
           Of(Request::Block) + Of(Request::EndOfTransfer);
  }
};

struct SimReport {
  PlcMode mode = PlcMode::Application;
  bool updateComplete = false;  // the last transfer was closed with every block received
  // The last erase was closed after fewer ERASE steps than the image needs: on flash its last
  // sectors would be written unerased. Fewer steps carried out than needed is never in doubt,
  // whatever replies went astray; more steps than the host counted can come from a retry.
  bool eraseClosedEarly = false;
  std::vector<std::string> violations;
  std::vector<std::uint8_t> image;  // data bytes of the last transfer, filler removed
  SimCounters counters;

  // Nothing asked it to enter its loader, to erase or to write: what a read-only look leaves.
  bool Untouched() const { return counters.LoaderRequests() == 0 && counters.FlashRequests() == 0; }
};

class SimPlc {
 public:
  // An unknown model name is itself recorded as a violation; the PLC then plays BT600.
  explicit SimPlc(SimConfig config);

  // The host wrote `bytes` at `line`. Returns what to emit in reply.
  std::vector<Emission> Receive(std::span<const std::uint8_t> bytes, const LineSettings& line);
  // The host has stopped sending for now (it is waiting for a reply): an incomplete request
  // left in the input is judged and dropped.
  std::vector<Emission> EndOfBurst();
  // The host opened or closed the port. A reopen after the accepted erase request is the
  // re-plug or the power cycle.
  //
  // While the PLC waits for that reopen it holds back what it receives instead of judging it
  // at once: a driver may learn of the reopen only after it has read the first bytes the host
  // wrote after it. The held bytes are handled at the reopen, or judged at the end of the burst
  // when no reopen came.
  std::vector<Emission> HostOpened();
  void HostClosed();
  // The PLC's end was closed by a hang-up fault; with `comesBack` it starts again at the next
  // open as it was switched on.
  void HungUp(bool comesBack);

  const SimModel& model() const { return model_; }
  const SimConfig& config() const { return config_; }
  PlcMode mode() const;
  bool dead() const { return phase_ == Phase::Gone; }
  SimReport Report() const;  // copies the image: for the end of a run, not for every event
  std::size_t ViolationCount() const { return violations_.size(); }
  std::vector<std::string> ViolationList() const { return violations_.List(); }
  const SimCounters& counters() const { return counters_; }
  void AddViolation(std::string sentence) { violations_.Add(std::move(sentence)); }
  // Reply bytes that could not be delivered: the host had closed the port.
  void Undelivered(std::size_t bytes) { counters_.bytesUndelivered += static_cast<int>(bytes); }
  // Part of a request is waiting for the rest.
  bool HasPendingInput() const {
    return !input_.empty() || !garbage_.empty() || !misheard_.empty();
  }

 private:
  enum class Phase {
    App,             // running its firmware
    AwaitReconnect,  // erase request accepted; waits for the re-plug or power cycle
    Loader,          // loader, between commands
    Erasing,         // loader, erase steps under way
    Erased,          // loader, erase closed
    Transfer,        // loader, in update mode
    Done,            // loader, transfer closed
    Gone,            // hung up for good
  };

  struct Reply {
    std::vector<std::uint8_t> bytes;
    bool processed = true;  // false: the request was refused, not carried out
  };
  struct Outcome {
    bool processed = false;  // the PLC carried the request out
    bool delivered = false;  // and its reply (if it has one) goes out
  };

  void PowerOn();
  void Parse(std::vector<Emission>& out);
  bool ParseModbus(std::vector<Emission>& out);
  bool ParseLoaderCommand(std::vector<Emission>& out);
  bool ParseBlock(std::vector<Emission>& out);
  void FlushGarbage();
  void FlushMisheard();
  // Removes the first `n` input bytes; `takenLines_` then holds the line settings they came at.
  void DropFront(std::size_t n);
  void ClearInput();
  // After "UPDATE" is acknowledged a COM model's loader listens at the transfer line only.
  bool ListensAtTransferLineOnly() const;

  void OnModbusRequest(const std::string& text, std::vector<Emission>& out);
  void OnAppRequest(Request r, std::uint8_t target, std::vector<Emission>& out);
  void OnLoaderModbus(Request r, std::uint8_t target, std::vector<Emission>& out);
  void OnLoaderCommand(Request r, std::vector<Emission>& out);
  void OnBlock(std::span<const std::uint8_t> frame, std::vector<Emission>& out);
  void OnEndOfTransfer(std::vector<Emission>& out);

  // Counts the request and checks the line it came at; returns its occurrence (1-based).
  int Count(Request r);
  void CheckLine(Request r);  // judges the line settings of the request's own bytes
  // Applies the fault rules of this occurrence to the reply and emits it.
  Outcome Emit(Request r, int occurrence, Reply reply, std::vector<Emission>& out);
  std::vector<std::uint8_t> AppReply(std::uint8_t target, std::uint8_t status, std::uint8_t d1,
                                     std::uint8_t d2) const;
  std::uint8_t TargetFor(Request r) const;
  bool CheckTarget(Request r, std::uint8_t target);

  SimConfig config_;
  SimModel model_;
  std::uint32_t imageLength_;
  Violations violations_;
  SimCounters counters_;

  Phase phase_ = Phase::App;
  bool eraseAccepted_ = false;  // application mode: ERASE acknowledged, follow-up awaited
  bool reconnectPending_ = false;
  bool eraseCountExact_ = true;   // the ERASE steps the host counted are known
  bool judging_ = false;          // handle held-back input now, reopen or not
  bool powerCycleArmed_ = false;  // a power-cycle model accepted ERASE: loader at the reopen
  bool followUpMayLead_ = false;  // the held input may start with the pre-reopen follow-up
  bool Holding() const { return (reconnectPending_ || powerCycleArmed_) && !judging_; }
  // Input not handled yet, and the line settings its bytes came at: runs of equal settings,
  // oldest first, as many bytes in all as `input_` holds.
  struct LineRun {
    std::size_t bytes;
    LineSettings line;
  };
  std::vector<std::uint8_t> input_;
  std::deque<LineRun> inputLines_;
  std::vector<LineSettings> takenLines_;  // of the bytes DropFront removed last
  std::vector<std::uint8_t> garbage_;
  std::vector<std::uint8_t> misheard_;  // bytes at the wrong line, not understood
  LineSettings misheardLine_;

  // Current or last transfer.
  std::vector<std::uint8_t> image_;
  std::vector<std::uint8_t> lastBlock_;  // data bytes of the block acknowledged last
  std::vector<int> attemptsOnBlock_;
  bool updateComplete_ = false;
  bool eraseClosedEarly_ = false;
};

}  // namespace norvane::sim
