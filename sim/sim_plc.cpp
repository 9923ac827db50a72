/*
 * Plays the PLC as a state machine that is fed bytes and answers with timed emissions. Receive
 * queues the bytes with the line settings they came at, Parse cuts the queue into requests
 * according to the phase, and the handlers check each request and build its reply. Replies pass
 * through Emit, which applies the fault rules and tells whether the request took effect, so that a
 * refused block, for example, is not stored. An update leads from the erase request through the
 * loader's erase steps, their close and UPDATE to the blocks and the end byte. Mistakes of the
 * host are collected as violations.
 */
#include "sim/sim_plc.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "sim/crc16.h"
#include "sim/modbus_ascii.h"

namespace norvane::sim {

namespace {

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
constexpr std::uint8_t kFlashError = 0x16;
constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEot = 0x04;
constexpr std::uint8_t kFiller = 0x1A;
constexpr std::size_t kMaxModbusText = 64;  // far longer than any request

// A default garbage run: no ":" and no ACK in it.
const std::vector<std::uint8_t> kDefaultGarbage = {0xFF, 'Z', 0x00, 0x7E};

// Loader commands have no terminator and are recognised by their text alone. The first full match
// is taken, so no text here may be the beginning of another.
struct LoaderCommand {
  std::string_view text;
  Request request;
};
const LoaderCommand kLoaderCommands[] = {
    {"ID", Request::LoaderId},
    {"VERSION", Request::LoaderVersion},
    {"ERASE", Request::LoaderErase},
    {"UPDATE", Request::Update},
    {std::string_view("\x04", 1), Request::EraseClose},
};

std::string Hex2(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFFu);
  return buf;
}

std::string Hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04X", v & 0xFFFFu);
  return buf;
}

std::string Quoted(Request r) { return "'" + std::string(RequestName(r)) + "'"; }

// Takes lower case too, since a LowerCaseHex rule may have changed the digits before SpoilLrc
// reads them.
std::uint8_t HexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return 0;
}

// A Modbus ASCII reply whose LRC is one off.
void SpoilLrc(std::vector<std::uint8_t>& frame) {
  if (frame.size() < 5) return;
  // The frame ends with two LRC digits, CR and LF, so the LRC starts four from the end. The cast
  // lets it wrap: "FF" becomes "00".
  const std::size_t at = frame.size() - 4;
  const auto lrc =
      static_cast<std::uint8_t>((HexValue(frame[at]) << 4 | HexValue(frame[at + 1])) + 1);
  constexpr char kHex[] = "0123456789ABCDEF";
  frame[at] = static_cast<std::uint8_t>(kHex[lrc >> 4]);
  frame[at + 1] = static_cast<std::uint8_t>(kHex[lrc & 0x0F]);
}

}  // namespace

SimPlc::SimPlc(SimConfig config) : config_(std::move(config)) {
  auto model = FindSimModel(config_.model);
  if (!model) {
    violations_.Add("the simulated PLC was asked to play '" + config_.model +
                    "', which is no model of the catalogue; it plays BT600");
    model = FindSimModel("BT600");
  }
  // From here on `model_` is what counts; `config_.model` may still hold a name that is not in the
  // table.
  model_ = *model;
  imageLength_ = ExpectedImageLength(config_);
  PowerOn();
}

void SimPlc::PowerOn() {
  // Resets where the PLC stands but leaves the counters, the image and the violations, so that a
  // report spans a hang-up and the restart after it.
  phase_ = config_.startMode == PlcMode::Loader ? Phase::Loader : Phase::App;
  eraseAccepted_ = false;
  reconnectPending_ = powerCycleArmed_ = false;
  ClearInput();
  garbage_.clear();
  misheard_.clear();
}

// A PLC waiting for its reconnect still counts as in application mode, as its loader starts at the
// reopen; after a finished transfer it counts as in the loader until the next open.
PlcMode SimPlc::mode() const {
  switch (phase_) {
    case Phase::App:
    case Phase::AwaitReconnect:
    case Phase::Gone: return PlcMode::Application;
    default: return PlcMode::Loader;
  }
}

// A snapshot by copy. Stray bytes still gathering in `garbage_` appear among the violations once a
// later request or the end of the burst has flushed them.
SimReport SimPlc::Report() const {
  SimReport report;
  report.mode = mode();
  report.updateComplete = updateComplete_;
  report.eraseClosedEarly = eraseClosedEarly_;
  report.violations = violations_.List();
  report.image = image_;
  report.counters = counters_;
  return report;
}

// ---- Driver events ---------------------------------------------------------------------------

std::vector<Emission> SimPlc::Receive(std::span<const std::uint8_t> bytes,
                                      const LineSettings& line) {
  std::vector<Emission> out;
  if (phase_ == Phase::Gone || bytes.empty()) return out;
  input_.insert(input_.end(), bytes.begin(), bytes.end());
  // Neighbouring writes at the same settings share one run. The run lengths must add up to the
  // size of `input_`, because Parse takes the settings of the first byte from the first run;
  // DropFront and ClearInput keep the two in step.
  if (!inputLines_.empty() && inputLines_.back().line == line) {
    inputLines_.back().bytes += bytes.size();
  } else {
    inputLines_.push_back({bytes.size(), line});
  }
  Parse(out);
  return out;
}

std::vector<Emission> SimPlc::EndOfBurst() {
  std::vector<Emission> out;
  if (Holding() && !input_.empty()) {
    // No reopen came: what the host sent is judged where the PLC stands.
    judging_ = true;
    Parse(out);
    judging_ = false;
  }
  // The host has stopped sending, so a request that is still incomplete can no longer be
  // completed; it is reported and thrown away, and does not run into the next one.
  if (!input_.empty()) {
    const std::string text = Printable(input_);
    if (phase_ == Phase::Transfer && input_.front() == kStx) {
      ++counters_.framesReceived;
      violations_.Add("a block frame of " + std::to_string(input_.size()) + " bytes; the " +
                      model_.name + " expects frames of " + std::to_string(model_.FrameLength()) +
                      " bytes");
    } else if (input_.front() == ':') {
      violations_.Add("an incomplete request '" + text + "' (no CR LF at its end)");
    } else {
      violations_.Add("an incomplete loader command '" + text + "'");
    }
    ClearInput();
  }
  FlushGarbage();
  return out;
}

std::vector<Emission> SimPlc::HostOpened() {
  ++counters_.hostOpens;
  std::vector<Emission> out;
  if (phase_ == Phase::Gone) return out;
  if (reconnectPending_ || powerCycleArmed_) {
    // The re-plug or the power cycle: the PLC comes up in its loader, and what the host sent
    // since then goes to the loader.
    phase_ = Phase::Loader;
    reconnectPending_ = powerCycleArmed_ = false;
    eraseAccepted_ = false;
    // Lets an erase follow-up that was sent before the reopen pass without a violation. It holds
    // for the first request at most, since the handlers clear it, and ends with this parse in any
    // case.
    followUpMayLead_ = true;
    Parse(out);
    followUpMayLead_ = false;
    return out;
  }
  // The emissions are ignored on purpose: a reply meant for the old link must not reach the new
  // one.
  EndOfBurst();                                    // leftovers of the previous link
  if (phase_ == Phase::Done) phase_ = Phase::App;  // after an update: the new firmware runs
  // An accepted erase request does not outlast a reopen; a follow-up sent after it is reported as
  // coming without one.
  eraseAccepted_ = false;
  return out;
}

void SimPlc::HostClosed() {
  ++counters_.hostCloses;
  // While the PLC waits for the reopen the queue is kept, because the loader reads it afterwards.
  if (!Holding()) EndOfBurst();
}

void SimPlc::HungUp(bool comesBack) {
  ++counters_.hangUps;
  if (comesBack) {
    // The PLC restarts in the configured start mode, wherever the update stood.
    PowerOn();
  } else {
    phase_ = Phase::Gone;
    ClearInput();
  }
}

// ---- Parsing ---------------------------------------------------------------------------------

void SimPlc::DropFront(std::size_t n) {
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
  // Holds the settings of the bytes dropped by this call alone, so CheckLine must run before the
  // next drop. A request of ten bytes, four at one setting and six at another, leaves two entries.
  takenLines_.clear();
  while (n > 0 && !inputLines_.empty()) {
    LineRun& run = inputLines_.front();
    if (std::find(takenLines_.begin(), takenLines_.end(), run.line) == takenLines_.end()) {
      takenLines_.push_back(run.line);
    }
    const std::size_t taken = std::min(n, run.bytes);
    run.bytes -= taken;
    n -= taken;
    if (run.bytes == 0) inputLines_.pop_front();
  }
}

void SimPlc::ClearInput() {
  input_.clear();
  inputLines_.clear();
}

// The finished phase is included so that an end byte sent again is heard at the same line as the
// first.
bool SimPlc::ListensAtTransferLineOnly() const {
  // A USB link carries the bytes whatever line settings the host made.
  return !model_.usb && (phase_ == Phase::Transfer || phase_ == Phase::Done);
}

void SimPlc::FlushMisheard() {
  // Reports a run of unheard bytes as one violation instead of one per byte.
  if (misheard_.empty()) return;
  counters_.bytesMisheard += static_cast<int>(misheard_.size());
  LineSettings expected = TransferLine();
  expected.framingKnown = misheardLine_.framingKnown;
  const std::size_t n = misheard_.size();
  violations_.Add(std::to_string(n) + (n == 1 ? " byte at " : " bytes at ") +
                  Describe(misheardLine_) +
                  " after 'UPDATE' was acknowledged, when the loader listens at " +
                  Describe(expected) + " only (not understood): '" + Printable(misheard_) + "'");
  misheard_.clear();
}

void SimPlc::FlushGarbage() {
  // Called before a request is handled, so that the violation about the bytes ahead of it comes
  // before any about the request itself.
  FlushMisheard();
  if (garbage_.empty()) return;
  counters_.garbageBytes += static_cast<int>(garbage_.size());
  const char* where = mode() == PlcMode::Application ? "application mode" : "the loader";
  violations_.Add(std::to_string(garbage_.size()) + " bytes that belong to no request, in " +
                  where + ": '" + Printable(garbage_) + "'");
  garbage_.clear();
}

void SimPlc::Parse(std::vector<Emission>& out) {
  // Held back until the reopen; also when a request just handled started the wait for it.
  while (!input_.empty() && phase_ != Phase::Gone && !Holding()) {
    const std::uint8_t first = input_.front();
    if (ListensAtTransferLineOnly()) {
      // A byte sent at other line settings does not reach the loader as that byte.
      const LineSettings& line = inputLines_.front().line;
      if (!Matches(line, TransferLine())) {
        // The run is described by the settings of its first byte; a change of settings within it
        // does not start a new run.
        if (misheard_.empty()) misheardLine_ = line;
        misheard_.push_back(first);
        DropFront(1);
        continue;
      }
      FlushMisheard();
    }
    // A parser either drops at least one byte or returns false to wait for more; one that did
    // neither would keep this loop running for ever.
    bool progressed = true;
    // Only the byte at the front is tested. A ':' among the data of a block does not get here,
    // since ParseBlock takes the frame out as a whole.
    if (first == ':') {
      if (phase_ == Phase::Transfer) phase_ = Phase::Loader;  // a new run: transfer abandoned
      progressed = ParseModbus(out);
    } else if (phase_ == Phase::App || phase_ == Phase::AwaitReconnect) {
      garbage_.push_back(first);
      DropFront(1);
    } else if (phase_ == Phase::Transfer) {
      // In update mode the loader takes block frames and the end byte, nothing else: an
      // "UPDATE" sent again when its ACK was lost is no frame.
      progressed = ParseBlock(out);
    } else {
      progressed = ParseLoaderCommand(out);
    }
    if (!progressed) return;  // wait for more bytes
  }
}

bool SimPlc::ParseModbus(std::vector<Emission>& out) {
  const auto end = std::search(input_.begin(), input_.end(), std::begin("\r\n"),
                               std::begin("\r\n") + 2);
  if (end == input_.end()) {
    // Up to this size the end may still come; if it does not, EndOfBurst reports the rest.
    if (input_.size() <= kMaxModbusText) return false;
    violations_.Add("a frame of more than " + std::to_string(kMaxModbusText) +
                    " characters without CR LF: '" + Printable(input_) + "'");
    // The search starts behind the leading ':', so at least that one is dropped. Parsing goes on
    // at the next ':', where a new request may begin, or the whole queue goes if there is none.
    const auto next = std::find(input_.begin() + 1, input_.end(), ':');
    DropFront(static_cast<std::size_t>(next - input_.begin()));
    return true;
  }
  const std::string text(input_.begin(), end);
  // The text has been copied out before this, because erasing the front invalidates `end`. The 2
  // takes CR LF along.
  DropFront(static_cast<std::size_t>(end - input_.begin()) + 2);
  FlushGarbage();
  OnModbusRequest(text, out);
  return true;
}

bool SimPlc::ParseLoaderCommand(std::vector<Emission>& out) {
  bool partial = false;
  for (const LoaderCommand& c : kLoaderCommands) {
    // Compares as many bytes as are there: "ER" fits the start of "ERASE" and waits for more,
    // while "EX" fits nothing and gives up its "E" as garbage.
    const std::size_t n = std::min(c.text.size(), input_.size());
    if (!std::equal(c.text.begin(), c.text.begin() + static_cast<std::ptrdiff_t>(n),
                    input_.begin())) {
      continue;
    }
    if (n < c.text.size()) {
      partial = true;
      continue;
    }
    DropFront(n);
    FlushGarbage();
    Request r = c.request;
    // Byte 0x04 closes the erase and also ends the transfer. The first end byte goes through
    // ParseBlock; one that arrives here after the transfer is its repeat.
    if (r == Request::EraseClose && phase_ == Phase::Done) r = Request::EndOfTransfer;
    OnLoaderCommand(r, out);
    return true;
  }
  if (partial) return false;
  garbage_.push_back(input_.front());
  DropFront(1);
  return true;
}

bool SimPlc::ParseBlock(std::vector<Emission>& out) {
  const std::uint8_t first = input_.front();
  if (first == kEot) {
    DropFront(1);
    FlushGarbage();
    OnEndOfTransfer(out);
    return true;
  }
  if (first != kStx) {
    garbage_.push_back(first);
    DropFront(1);
    return true;
  }
  const std::size_t length = model_.FrameLength();
  if (ListensAtTransferLineOnly()) {
    // Only the bytes at the transfer line belong to the frame; one at other settings ends it.
    std::size_t heard = 0;
    for (const LineRun& run : inputLines_) {
      if (!Matches(run.line, TransferLine())) break;
      heard += run.bytes;
    }
    // Too few bytes, followed by one at other settings, can no longer grow into a frame: 100 bytes
    // heard where 133 are due are reported and dropped. `heard` is at least 1, since Parse has
    // already tested the first byte's settings.
    if (heard < length && heard < input_.size()) {
      ++counters_.framesReceived;
      violations_.Add("a block frame of " + std::to_string(heard) + " bytes; the " + model_.name +
                      " expects frames of " + std::to_string(length) + " bytes");
      DropFront(heard);
      return true;
    }
  }
  if (input_.size() < length) return false;
  const std::vector<std::uint8_t> frame(input_.begin(),
                                        input_.begin() + static_cast<std::ptrdiff_t>(length));
  DropFront(length);
  FlushGarbage();
  OnBlock(frame, out);
  return true;
}

// ---- Requests --------------------------------------------------------------------------------

int SimPlc::Count(Request r) {
  // Counts each attempt, refused or unanswered ones included. The result is the 1-based occurrence
  // that Emit matches against the fault rules.
  int& n = counters_.requests[static_cast<std::size_t>(r)];
  ++n;
  CheckLine(r);
  return n;
}

void SimPlc::CheckLine(Request r) {
  LineSettings expected;
  // Tested ahead of the USB case, because blocks and the end byte are checked on USB models too.
  // On a COM model Parse has already set aside bytes at the wrong settings.
  if (r == Request::Block || r == Request::EndOfTransfer) {
    expected = TransferLine();
  } else if (model_.usb) {
    return;  // no line settings are made on a USB link before "UPDATE"
  } else {
    expected = ApplicationLine();
  }
  for (const LineSettings& line : takenLines_) {
    if (Matches(line, expected)) continue;
    expected.framingKnown = line.framingKnown;
    violations_.Add("request " + Quoted(r) + " arrived at " + Describe(line) + "; expected " +
                    Describe(expected));
    // One violation per request is enough, even if its bytes came at several wrong settings.
    return;
  }
}

std::uint8_t SimPlc::TargetFor(Request r) const {
  // The version request uses 0x59 on AIO models as well. Where 0 is returned, Emit puts 0x59 into
  // an exception reply instead.
  switch (r) {
    case Request::Handshake:
    case Request::AppId:
    case Request::AppErase:
    case Request::EraseFollowUp: return model_.aio ? 0x5B : 0x59;
    case Request::AppVersion: return 0x59;
    default: return 0;
  }
}

bool SimPlc::CheckTarget(Request r, std::uint8_t target) {
  const std::uint8_t expected = TargetFor(r);
  if (target == expected) return true;
  violations_.Add("request " + Quoted(r) + " carries target byte " + Hex2(target) + "; the " +
                  model_.name + " expects " + Hex2(expected) + " (not answered)");
  return false;
}

std::vector<std::uint8_t> SimPlc::AppReply(std::uint8_t target, std::uint8_t status,
                                           std::uint8_t d1, std::uint8_t d2) const {
  const std::uint8_t bytes[] = {0x00, 0x64, 0x01, target, status, d1, d2};
  return EncodeFrame(bytes);
}

void SimPlc::OnModbusRequest(const std::string& text, std::vector<Emission>& out) {
  const auto known = IdentifyRequest(text);
  if (!known) {
    violations_.Add("'" + text + "' is no request of the protocol (not answered)");
    return;
  }
  if (phase_ == Phase::App) {
    OnAppRequest(known->request, known->target, out);
  } else if (phase_ == Phase::AwaitReconnect) {
    Count(known->request);
    const char* wait = model_.reconnect == Reconnect::Replug ? "re-plugged" : "power-cycled";
    violations_.Add("request " + Quoted(known->request) +
                    " came after the erase request was accepted, before the PLC was " + wait +
                    " (not answered)");
  } else if (followUpMayLead_ && known->request == Request::EraseFollowUp) {
    // Counted but neither answered nor reported, as the PLC took the erase request before it
    // restarted.
    Count(known->request);  // written before the power cycle, read after it
  } else {
    OnLoaderModbus(known->request, known->target, out);
  }
  followUpMayLead_ = false;
}

void SimPlc::OnAppRequest(Request r, std::uint8_t target, std::vector<Emission>& out) {
  // Counting comes before the target test, so a request with a wrong target byte also uses up an
  // occurrence of the fault rules.
  const int occurrence = Count(r);
  if (!CheckTarget(r, target)) return;
  auto registerReply = [](std::uint16_t value) {
    // The value goes out high byte first: 16696 is 0x4138 and is sent as 0x41, 0x38.
    const std::uint8_t bytes[] = {0x00, 0x03, 0x02, static_cast<std::uint8_t>(value >> 8),
                                  static_cast<std::uint8_t>(value & 0xFF)};
    return EncodeFrame(bytes);
  };
  Reply reply;
  switch (r) {
    case Request::WakeUp: break;  // no reply needed
    case Request::Handshake: reply.bytes = AppReply(target, 5, 0, 0); break;
    case Request::AppId: {
      const std::uint16_t id = config_.appId.value_or(model_.idCode);
      reply.bytes = AppReply(target, 6, static_cast<std::uint8_t>(id >> 8),
                             static_cast<std::uint8_t>(id & 0xFF));
      break;
    }
    case Request::ReadD1386:
      reply.bytes = registerReply(config_.d1386.value_or(model_.d1386));
      break;
    case Request::ReadD1001:
      reply.bytes = registerReply(config_.d1001.value_or(model_.d1001));
      break;
    case Request::ReadD1148:
      reply.bytes = registerReply(config_.d1148.value_or(model_.d1148));
      break;
    case Request::AppVersion: {
      // Packs the low digit of the first version byte and the high digit of the second into one
      // byte: 0x01 and 0x20 give 0x12.
      const auto version = config_.appVersion.value_or(static_cast<std::uint8_t>(
          (config_.versionByte1 & 0x0F) << 4 | config_.versionByte2 >> 4));
      reply.bytes = AppReply(target, version, 0, 0);
      break;
    }
    case Request::AppErase: reply.bytes = AppReply(target, 6, 0, 0); break;
    case Request::EraseFollowUp:
      if (!eraseAccepted_) {
        violations_.Add("the erase follow-up came without an accepted erase request");
        return;
      }
      break;
    default: return;
  }
  // Requests that have no reply, such as the wake-up and the follow-up, pass through Emit as well,
  // so that a hang-up or stray rule can hit them.
  const Outcome outcome = Emit(r, occurrence, std::move(reply), out);
  // An erase request that was refused changes nothing, so the host can send it again. One whose
  // reply was merely lost has been processed and goes on below.
  if (!outcome.processed) return;
  if (r == Request::AppErase) {
    eraseAccepted_ = true;
    // A power-cycle model enters its loader at the power cycle, follow-up or not.
    if (model_.reconnect == Reconnect::PowerCycle) powerCycleArmed_ = true;
  } else if (r == Request::EraseFollowUp) {
    // Only a BySelf model is in its loader at once; the others hold further input back until
    // HostOpened brings the loader up.
    if (model_.reconnect == Reconnect::BySelf) {
      phase_ = Phase::Loader;
    } else {
      phase_ = Phase::AwaitReconnect;
      reconnectPending_ = true;
    }
    eraseAccepted_ = false;
  }
}

void SimPlc::OnLoaderModbus(Request r, std::uint8_t target, std::vector<Emission>& out) {
  const int occurrence = Count(r);
  if (r == Request::WakeUp) {
    Emit(r, occurrence, {}, out);
    return;
  }
  if (r != Request::Handshake) {
    violations_.Add("request " + Quoted(r) +
                    " is an application-mode request; the loader does not answer it");
    return;
  }
  if (!CheckTarget(r, target)) return;
  // The loader answers the handshake with status 6 where application mode gives 5.
  Emit(r, occurrence, {AppReply(target, 6, 0, 0)}, out);
}

void SimPlc::OnLoaderCommand(Request r, std::vector<Emission>& out) {
  followUpMayLead_ = false;
  const int occurrence = Count(r);
  const std::uint32_t steps = model_.EraseSteps(imageLength_);
  switch (r) {
    case Request::LoaderId: {
      const std::uint16_t id = config_.loaderId.value_or(model_.LoaderId());
      Emit(r, occurrence,
           {{kAck, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id & 0xFF)}}, out);
      return;
    }
    case Request::LoaderVersion:
      Emit(r, occurrence, {{kAck, config_.versionByte1, config_.versionByte2}}, out);
      return;
    case Request::LoaderErase: {
      if (phase_ != Phase::Erasing) {
        // The first step of a new erase: a new update begins.
        phase_ = Phase::Erasing;
        counters_.eraseSteps = 0;
        counters_.eraseStepsDone = 0;
        // Set before Emit, which clears it again when a fault on this very step blurs the count.
        eraseCountExact_ = true;
        eraseClosedEarly_ = false;
      }
      const Outcome outcome = Emit(r, occurrence, {{kAck}}, out);
      // A step whose ACK was lost has been carried out but not acknowledged, so it raises the
      // first counter and not the second.
      if (outcome.processed) ++counters_.eraseStepsDone;
      if (outcome.delivered) ++counters_.eraseSteps;
      return;
    }
    case Request::EraseClose: {
      if (phase_ != Phase::Erased) {
        const bool erasing = phase_ == Phase::Erasing;
        const std::uint32_t acknowledged = erasing ? counters_.eraseSteps : 0;
        const std::uint32_t done = erasing ? counters_.eraseStepsDone : 0;
        // Fewer steps carried out than needed leave sectors unerased, whatever went astray on
        // the line. A count of acknowledged steps other than needed is the host's mistake
        // only while every ACK is known to have been taken for its own step.
        std::optional<std::uint32_t> shown;
        // With 506 steps needed, 505 carried out are always reported. If one ACK was lost and its
        // step sent again, 507 are done and 506 acknowledged, and nothing is reported.
        if (done < steps) {
          eraseClosedEarly_ = true;
          shown = done;
        } else if (acknowledged != steps && eraseCountExact_) {
          shown = acknowledged;
        }
        if (shown) {
          violations_.Add("the erase was closed after " + std::to_string(*shown) +
                          " ERASE steps; the " + model_.name + " needs " + std::to_string(steps) +
                          " for a " + std::to_string(imageLength_) + "-byte image");
        }
      }
      // The close is accepted even after too few steps, so a following UPDATE goes through;
      // `eraseClosedEarly_` and the violation keep the finding.
      if (Emit(r, occurrence, {{kAck}}, out).processed) phase_ = Phase::Erased;
      return;
    }
    case Request::Update: {
      if (phase_ != Phase::Erased) {
        violations_.Add("'UPDATE' came before the erase was closed (answered with NAK)");
        ++counters_.naksSent;
        // The `false` marks the request as not processed, and the phase stays as it was.
        Emit(r, occurrence, {{kNak}, false}, out);
        return;
      }
      if (Emit(r, occurrence, {{kAck}}, out).processed) {
        phase_ = Phase::Transfer;
        counters_.framesReceived = 0;
        counters_.blocksAccepted = 0;
        image_.clear();
        // Without this the last block of an earlier transfer would still be there to compare with.
        lastBlock_.clear();
        // One attempt counter per expected block; OnBlock must not index beyond them.
        attemptsOnBlock_.assign(model_.Blocks(imageLength_), 0);
        updateComplete_ = false;
      }
      return;
    }
    case Request::EndOfTransfer:
      Emit(r, occurrence, {{kAck}}, out);  // a repeat after a lost ACK
      return;
    default: return;
  }
}

void SimPlc::OnBlock(std::span<const std::uint8_t> frame, std::vector<Emission>& out) {
  const int occurrence = Count(Request::Block);
  ++counters_.framesReceived;
  const unsigned size = model_.blockSize;
  const std::uint8_t number = frame[1];
  const std::uint8_t complement = frame[2];
  const auto data = frame.subspan(3, size);
  const unsigned crc = static_cast<unsigned>(frame[3 + size]) << 8 | frame[4 + size];
  // The number of blocks accepted so far is also the 0-based index of the block expected next; a
  // refused block leaves it unchanged.
  const auto index = static_cast<std::uint32_t>(counters_.blocksAccepted);
  const std::uint32_t blocks = model_.Blocks(imageLength_);
  const auto where = [&] {
    return "block " + std::to_string(index + 1) + " of " + std::to_string(blocks);
  };

  bool good = true;
  // The cast is needed because `~` works on an int: for number 0x01 it cuts the result down to
  // 0xFE.
  if (complement != static_cast<std::uint8_t>(~number)) {
    violations_.Add(where() + ": number " + Hex2(number) + " with complement " + Hex2(complement) +
                    ", expected " + Hex2(static_cast<std::uint8_t>(~number)));
    good = false;
  }
  const std::uint16_t computed = Crc16Xmodem(data);
  if (computed != crc) {
    violations_.Add(where() + ": CRC " + Hex4(crc) + ", but its data give " + Hex4(computed));
    good = false;
  }
  // Block numbers start at 1, so the index equals the number of the block accepted last: after
  // five blocks, number 5 is a repeat and 6 is new. This must come before the test for the
  // expected number, which would answer a repeat with NAK.
  if (good && index > 0 && number == static_cast<std::uint8_t>(index) && !lastBlock_.empty()) {
    // The block acknowledged last, sent again: its ACK did not arrive.
    if (!std::equal(lastBlock_.begin(), lastBlock_.end(), data.begin())) {
      violations_.Add("block " + std::to_string(index) + " was sent again with other data");
    }
    ++counters_.blocksRepeated;
    Emit(Request::Block, occurrence, {{kAck}}, out);
    return;
  }
  // The number is a single byte and wraps: at index 255 the expected number is 0, at index 256 it
  // is 1.
  const auto expectedNumber = static_cast<std::uint8_t>(index + 1);
  if (good && number != expectedNumber) {
    violations_.Add(where() + ": number " + Hex2(number) + ", expected " + Hex2(expectedNumber));
    good = false;
  }
  // Also keeps `index` within `attemptsOnBlock_`, which is indexed further down.
  if (good && index >= blocks) {
    violations_.Add("a block beyond the end of the image: the " + model_.name + " expects " +
                    std::to_string(blocks) + " blocks for a " + std::to_string(imageLength_) +
                    "-byte image");
    good = false;
  }
  if (!good) {
    ++counters_.naksSent;
    Emit(Request::Block, occurrence, {{kNak}, false}, out);
    return;
  }

  // The data bytes of the image in this block; the rest of the last block is filler.
  std::size_t keep = size;
  if (index + 1 == blocks) {
    // A 300-byte image in blocks of 128 leaves 44 bytes for the third block, and data bytes 44 to
    // 127 are filler. A remainder of 0 means that the last block is full.
    const std::uint32_t rest = model_.TransferLength(imageLength_) % size;
    if (rest != 0) keep = rest;
    for (std::size_t i = keep; i < size; ++i) {
      if (data[i] != kFiller) {
        // Only the first wrong filler byte is reported, and the block is not refused for it.
        violations_.Add("the last block carries " + Hex2(data[i]) + " at data byte " +
                        std::to_string(i) + " where the filler 0x1A belongs");
        break;
      }
    }
  }

  // Counts well-formed attempts on this block only, unlike `occurrence`, which runs over all block
  // frames. With `naks` at 2, attempts 1 and 2 are refused and the third is accepted.
  const int attempt = ++attemptsOnBlock_[index];
  for (const BlockFault& fault : config_.blockFaults) {
    if (fault.index != static_cast<int>(index)) continue;
    if (fault.flashError) {
      ++counters_.flashErrorsSent;
      Emit(Request::Block, occurrence, {{kFlashError}, false}, out);
      return;
    }
    if (attempt <= fault.naks) {
      ++counters_.naksSent;
      Emit(Request::Block, occurrence, {{kNak}, false}, out);
      return;
    }
  }

  // A block whose ACK is lost is stored all the same; when the host sends it again, the repeat
  // branch above acknowledges it without storing it twice.
  if (!Emit(Request::Block, occurrence, {{kAck}}, out).processed) return;
  image_.insert(image_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(keep));
  lastBlock_.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(keep));
  ++counters_.blocksAccepted;
}

void SimPlc::OnEndOfTransfer(std::vector<Emission>& out) {
  const int occurrence = Count(Request::EndOfTransfer);
  const std::uint32_t blocks = model_.Blocks(imageLength_);
  // Depends on the number of blocks alone: an image with different contents is a violation, but
  // the update still counts as complete.
  bool complete = true;
  if (static_cast<std::uint32_t>(counters_.blocksAccepted) != blocks) {
    violations_.Add("the transfer was closed after " + std::to_string(counters_.blocksAccepted) +
                    " blocks; the " + model_.name + " expects " + std::to_string(blocks) +
                    " for a " + std::to_string(imageLength_) + "-byte image");
    complete = false;
  } else if (config_.expectedImage) {
    // Compares only as far as bytes were received, because a sector4k model is not sent the last
    // 4096. The size test below catches an expected image shorter than the one received.
    const auto expected = config_.expectedImage->first(
        std::min<std::size_t>(image_.size(), config_.expectedImage->size()));
    const auto diff = std::mismatch(image_.begin(), image_.end(), expected.begin(), expected.end());
    if (diff.first != image_.end() || image_.size() != expected.size()) {
      violations_.Add("the received image differs from the expected image at byte " +
                      std::to_string(diff.first - image_.begin()));
    }
  }
  // If the end byte is refused, the phase stays in the transfer and the host can send it again.
  if (!Emit(Request::EndOfTransfer, occurrence, {{kAck}}, out).processed) return;
  phase_ = Phase::Done;
  updateComplete_ = complete;
  if (complete) ++counters_.updatesCompleted;
}

// ---- Replies and faults ----------------------------------------------------------------------

SimPlc::Outcome SimPlc::Emit(Request r, int occurrence, Reply reply, std::vector<Emission>& out) {
  // Skips the fault rules as well, so a silent PLC does not hang up either; its requests have been
  // counted by now.
  if (config_.silent) return {};
  std::vector<std::uint8_t> bytes = std::move(reply.bytes);
  bool processed = reply.processed;
  bool drop = false;
  std::chrono::microseconds delay{0};
  std::chrono::microseconds gap{0};
  const FaultRule* hangUp = nullptr;
  const FaultRule* closeAfter = nullptr;
  const FaultRule* stray = nullptr;
  // Both facts are taken before the rules run, because a rule may cut the reply to nothing or put
  // garbage ahead of its ':'.
  const bool hadReply = !bytes.empty();
  const bool modbus = hadReply && bytes.front() == ':';
  const bool registerRead = r == Request::ReadD1386 || r == Request::ReadD1001 ||
                            r == Request::ReadD1148;

  // Several rules can match one request. They act on the same bytes in list order, so a Short rule
  // behind a Garbage rule counts the garbage in its length.
  for (const FaultRule& rule : config_.faults) {
    // A rule with `first` 2 and `count` 3 matches occurrences 2, 3 and 4; with `count` 0 it has no
    // upper end.
    if (rule.request != r || occurrence < rule.first ||
        (rule.count != 0 && occurrence >= rule.first + rule.count)) {
      continue;
    }
    // Garbage, late, split or short ACKs leave it open which request the host took them for:
    // the steps it counted cannot be told exactly any more.
    if (r == Request::LoaderErase && rule.kind != FaultKind::Drop &&
        rule.kind != FaultKind::WrongAck && rule.kind != FaultKind::Exception) {
      eraseCountExact_ = false;
    }
    switch (rule.kind) {
      case FaultKind::Drop: drop = true; break;
      case FaultKind::Exception:
        processed = false;
        // A register read is refused in the usual Modbus form, function 0x03 with the top bit set
        // and then the code; the exception class has no place there.
        if (registerRead) {
          const std::uint8_t e[] = {0x00, 0x83, rule.exceptionCode};
          bytes = EncodeFrame(e);
        } else if (modbus) {
          bytes = AppReply(TargetFor(r) == 0 ? 0x59 : TargetFor(r), 0x15, rule.exceptionClass,
                           rule.exceptionCode);
        } else if (!bytes.empty()) {
          // A loader reply is no Modbus frame and cannot carry an exception, so the refusal
          // becomes a NAK.
          bytes = {kNak};
          ++counters_.naksSent;
        }
        break;
      case FaultKind::WrongAck:
        if (!bytes.empty() && !modbus) {
          bytes.front() = rule.ackByte;
          processed = false;
          if (rule.ackByte == kNak) ++counters_.naksSent;
          if (rule.ackByte == kFlashError) ++counters_.flashErrorsSent;
        }
        break;
      case FaultKind::LowerCaseHex:
        for (auto& b : bytes) {
          // CR, LF and ':' lie outside this range, so only hexadecimal letters change.
          if (modbus && b >= 'A' && b <= 'F') b = static_cast<std::uint8_t>(b - 'A' + 'a');
        }
        break;
      case FaultKind::WrongLrc:
        if (modbus) SpoilLrc(bytes);
        break;
      case FaultKind::Short:
        // The minimum keeps resize from padding a short reply with zeros. Half of a one-byte ACK
        // is nothing, which is treated as a lost reply below.
        bytes.resize(rule.shortLength != 0 ? std::min(rule.shortLength, bytes.size())
                                           : bytes.size() / 2);
        break;
      case FaultKind::Garbage: {
        const auto& g = rule.garbage.empty() ? kDefaultGarbage : rule.garbage;
        if (!bytes.empty()) bytes.insert(bytes.begin(), g.begin(), g.end());
        break;
      }
      // Rules of this kind and those below do not add up: the last match replaces earlier ones.
      // The pointers refer into `config_.faults`, which is not changed here.
      case FaultKind::Stray: stray = &rule; break;
      case FaultKind::Split: gap = rule.delay; break;
      case FaultKind::Late: delay = rule.delay; break;
      case FaultKind::HangUp:
        if (rule.afterReply) {
          closeAfter = &rule;
        } else {
          hangUp = &rule;
        }
        break;
    }
  }
  // Comes first because an immediate hang-up replaces all else, stray bytes included.
  if (hangUp != nullptr) {
    Emission e;
    e.at = delay;
    e.hangUp = true;
    e.comesBack = hangUp->comesBack;
    out.push_back(std::move(e));
    return {};
  }
  if (stray != nullptr) {
    // The stray bytes go out now, whatever becomes of the reply; the reply comes behind them.
    const auto& g = stray->garbage.empty() ? kDefaultGarbage : stray->garbage;
    out.push_back({delay, g});
    // A Late rule shifts the stray bytes and the reply together; the stray rule's own delay lies
    // between the two.
    delay += stray->delay;
  }
  // The PLC's end closes after its reply (or where the reply would have gone), like a PLC
  // reset or a cable pulled right after it answered.
  auto closeAfterReply = [&](std::chrono::microseconds replyEnd) {
    if (closeAfter == nullptr) return;
    Emission e;
    e.at = replyEnd + closeAfter->delay;
    e.hangUp = true;
    out.push_back(std::move(e));
  };
  if (drop || (bytes.empty() && hadReply)) {
    if (hadReply) ++counters_.repliesDropped;
    closeAfterReply(delay);
    // A request that has no reply cannot lose one, so it counts as delivered even when a Drop rule
    // matched.
    return {processed, !hadReply};
  }
  if (bytes.empty()) {
    closeAfterReply(delay);
    return {processed, true};
  }
  // The time of the last byte: four bytes with a gap of 10 ms end 30 ms after the first. Worked
  // out before `bytes` is moved away below.
  const auto replyEnd = delay + gap * static_cast<long>(bytes.size() - 1);
  if (gap.count() > 0) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      out.push_back({delay + gap * static_cast<long>(i), {bytes[i]}});
    }
  } else {
    out.push_back({delay, std::move(bytes)});
  }
  closeAfterReply(replyEnd);
  // A refusal goes out as well but is no acknowledgement, so it does not count as delivered.
  return {processed, processed};
}

}  // namespace norvane::sim
