#include "soak/run_plan.h"

#include <algorithm>
#include <map>

#include "core/firmware_image.h"
#include "core/model_catalogue.h"
#include "core/model_selection.h"
#include "sim/sim_model.h"

namespace norvane::soak {

namespace {

using sim::FaultKind;
using sim::Request;

constexpr std::uint32_t kSmallestImage = 4097;  // the 4 KiB-sector models send L - 4096 bytes

// The longest image each model accepts, found through the size check itself; all at the first
// call, so that later runs allocate nothing that outlives them.
std::uint32_t SizeLimit(const std::string& model) {
  static const std::map<std::string, std::uint32_t> limits = [] {
    std::map<std::string, std::uint32_t> found;
    for (const char* name : plcList) {
      SharedState state;
      SelectModel(state, name);
      std::uint32_t low = 0;
      std::uint32_t high = 1u << 24;  // fails for every model
      while (high - low > 1) {
        const std::uint32_t middle = low + (high - low) / 2;
        state.fileLength.store(middle, std::memory_order_relaxed);
        (CheckFileSize(state).pass ? low : high) = middle;
      }
      found[name] = low;
    }
    return found;
  }();
  return limits.at(model);
}

int Between(std::mt19937_64& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

template <class T>
T OneOf(std::mt19937_64& random, std::initializer_list<T> items) {
  return *(items.begin() + Between(random, 0, static_cast<int>(items.size()) - 1));
}

// Requests of each mode that carry a reply.
Request AnyRequest(std::mt19937_64& random) {
  return OneOf(random,
               {Request::Handshake, Request::AppId, Request::ReadD1386, Request::ReadD1001,
                Request::ReadD1148, Request::AppVersion, Request::AppErase, Request::LoaderId,
                Request::LoaderVersion, Request::LoaderErase, Request::EraseClose, Request::Update,
                Request::Block, Request::EndOfTransfer});
}

Request ModbusRequest(std::mt19937_64& random) {
  return OneOf(random, {Request::Handshake, Request::AppId, Request::ReadD1386, Request::ReadD1001,
                        Request::ReadD1148, Request::AppVersion, Request::AppErase});
}

// Up to seven in a row: six failures of one exchange exhaust it.
sim::FaultRule Rule(std::mt19937_64& random, Request request, FaultKind kind, int blocks) {
  // Drawn one after the other, in this order, so that a seed keeps drawing the same runs.
  const int first = request == Request::Block ? Between(random, 1, std::max(blocks, 1))
                                              : Between(random, 1, 3);
  const int count = Between(random, 1, 7);
  return sim::Fault::Of(request, kind, first, count);
}

// One to three bytes that are no reply (0x06 above all, as that is the one that can pass for
// an acknowledgement) ahead of the real reply to one loader frame, which follows 0 to 3000 ms
// behind them; in half of the draws the real reply refuses the frame (0x15 for its ACK).
std::vector<sim::FaultRule> StrayRules(std::mt19937_64& random, int blocks, int eraseSteps) {
  // The last block twice over: its refusal is the one no later block would show.
  const int kind = Between(random, 0, 7);
  Request request = Request::Block;
  int occurrence = 1;
  switch (kind) {
    case 0:
      request = Request::LoaderId;
      occurrence = Between(random, 1, 2);
      break;
    case 1:
      request = Request::LoaderVersion;
      occurrence = Between(random, 1, 2);
      break;
    case 2:
      request = Request::LoaderErase;
      occurrence = Between(random, 1, std::max(eraseSteps, 1));
      break;
    case 3: request = Request::EraseClose; break;
    case 4: request = Request::Update; break;
    case 5: occurrence = Between(random, 1, std::max(blocks, 1)); break;
    case 6: occurrence = std::max(blocks, 1); break;
    default: request = Request::EndOfTransfer; break;
  }
  std::vector<std::uint8_t> bytes(Between(random, 0, 3) == 0 ? Between(random, 2, 3) : 1);
  for (std::uint8_t& b : bytes) {
    const int draw = Between(random, 0, 9);
    b = draw < 6    ? std::uint8_t{0x06}
        : draw == 6 ? std::uint8_t{0x15}
        : draw == 7 ? std::uint8_t{0x16}
                    : static_cast<std::uint8_t>(Between(random, 0, 255));
  }
  const int gap = Between(random, 0, 7) == 0 ? 0 : Between(random, 0, 3000);
  std::vector<sim::FaultRule> rules{sim::Fault::StrayAhead(request, occurrence, std::move(bytes),
                                                           std::chrono::milliseconds(gap))};
  if (Between(random, 0, 1) == 0) {
    rules.push_back(sim::Fault::WrongAck(request, 0x15, occurrence));
  }
  return rules;
}

}  // namespace

const char* FaultTypeName(FaultType type) {
  switch (type) {
    case FaultType::Drop: return "dropped replies";
    case FaultType::Nak: return "NAKs";
    case FaultType::CorruptLrc: return "corrupt LRCs";
    case FaultType::FlashError: return "flash write errors (0x16)";
    case FaultType::Disconnect: return "disconnects";
    case FaultType::LateReply: return "replies later than the time-out";
    case FaultType::StrayBytes: return "stray bytes ahead of a loader reply";
  }
  return "?";
}

RunPlan DrawRun(std::mt19937_64& random, std::span<const std::uint8_t> source,
                std::uint32_t maxImage, bool full, const ExtraFaults& extra) {
  RunPlan plan;
  plan.paced = extra.paced;
  plan.model = full ? "BT600" : plcList[Between(random, 0, kModelCount - 1)];
  plan.startMode = Between(random, 0, 3) == 0 ? sim::PlcMode::Loader : sim::PlcMode::Application;
  if (full) {
    plan.image = source;
  } else {
    const std::uint32_t longest =
        std::min({maxImage, SizeLimit(plan.model), static_cast<std::uint32_t>(source.size())});
    const auto length = static_cast<std::uint32_t>(Between(random, static_cast<int>(kSmallestImage),
                                                           static_cast<int>(longest)));
    const auto offset =
        static_cast<std::size_t>(Between(random, 0, static_cast<int>(source.size() - length)));
    plan.image = source.subspan(offset, length);
  }
  const sim::SimModel model = *sim::FindSimModel(plan.model);
  const auto imageLength = static_cast<std::uint32_t>(plan.image.size());
  const int blocks = static_cast<int>(model.Blocks(imageLength));
  const int eraseSteps = static_cast<int>(model.EraseSteps(imageLength));

  const int count = Between(random, 0, 3);
  for (int i = 0; i < count; ++i) {
    // Flash write errors end a run for good: one draw in twenty; the other kinds share the rest.
    constexpr FaultType kCommon[] = {FaultType::Drop, FaultType::Nak, FaultType::CorruptLrc,
                                     FaultType::Disconnect};
    const int draw = Between(random, 0, 19);
    FaultType type = draw == 0 ? FaultType::FlashError : kCommon[(draw - 1) % 4];
    if (extra.lateReplies && Between(random, 0, 4) == 0) type = FaultType::LateReply;
    if (extra.strayBytes && Between(random, 0, 3) == 0) type = FaultType::StrayBytes;
    plan.types.push_back(type);
    switch (type) {
      case FaultType::Drop:
        plan.faults.push_back(Rule(random, AnyRequest(random), FaultKind::Drop, blocks));
        break;
      case FaultType::Nak:
        if (blocks > 0 && Between(random, 0, 1) == 0) {
          plan.blockFaults.push_back({Between(random, 0, blocks - 1), Between(random, 1, 7),
                                      false});
        } else {  // a loader command answered with 0x15 instead of its ACK
          sim::FaultRule rule =
              Rule(random,
                   OneOf(random, {Request::LoaderId, Request::LoaderVersion, Request::LoaderErase,
                                  Request::EraseClose, Request::Update, Request::EndOfTransfer}),
                   FaultKind::WrongAck, blocks);
          rule.ackByte = 0x15;
          plan.faults.push_back(rule);
        }
        break;
      case FaultType::CorruptLrc:
        plan.faults.push_back(Rule(random, ModbusRequest(random), FaultKind::WrongLrc, blocks));
        break;
      case FaultType::FlashError:
        if (blocks > 0) plan.blockFaults.push_back({Between(random, 0, blocks - 1), 0, true});
        break;
      case FaultType::LateReply: {  // arrives during a later attempt, or a later exchange
        sim::FaultRule rule = Rule(random, AnyRequest(random), FaultKind::Late, blocks);
        rule.delay = std::chrono::milliseconds(Between(random, 3001,
                                                       static_cast<int>(extra.lateUntil.count())));
        plan.faults.push_back(rule);
        break;
      }
      case FaultType::StrayBytes:
        for (sim::FaultRule& rule : StrayRules(random, blocks, eraseSteps)) {
          plan.faults.push_back(std::move(rule));
        }
        break;
      case FaultType::Disconnect: {
        sim::FaultRule rule = Rule(random, AnyRequest(random), FaultKind::HangUp, blocks);
        rule.count = 1;
        rule.comesBack = Between(random, 0, 1) == 0;
        plan.faults.push_back(rule);
        break;
      }
    }
  }
  return plan;
}

sim::SimConfig SimConfigFor(const RunPlan& plan) {
  sim::SimConfig config;
  config.model = plan.model;
  config.startMode = plan.startMode;
  config.expectedImage = plan.image;
  config.faults = plan.faults;
  config.blockFaults = plan.blockFaults;
  return config;
}

}  // namespace norvane::soak
