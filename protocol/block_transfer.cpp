#include "protocol/block_transfer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "core/firmware_image.h"
#include "core/model_catalogue.h"
#include "core/selected_model.h"
#include "protocol/exchange.h"
#include "protocol/loader_exchange.h"

namespace norvane {

namespace {

constexpr std::uint8_t kBlockStart = 0x02;
constexpr std::uint8_t kFlashWriteErrorReply = 0x16;
constexpr std::uint8_t kFiller = 0x1A;    // pads the last block to its full size
constexpr std::size_t kHeaderLength = 3;  // start byte, block number, its complement
constexpr std::size_t kCrcLength = 2;
constexpr std::size_t kFrameCapacity = kHeaderLength + kLargestBlockSize + kCrcLength;  // 261

// Image bytes to send: all but the model's reserved tail, none for an image no longer than it.
std::uint32_t TransferLength(const ModelFacts& model, std::uint32_t fileLength) {
  return fileLength > model.reserve ? fileLength - model.reserve : 0;
}

// The reply to a block: ACK goes on, 0x16 ends the transfer, anything else repeats the frame.
Verdict JudgeBlockReply(std::span<std::uint8_t> reply, std::size_t countRead) {
  if (countRead != reply.size()) return Verdict::ReadFailure;
  if (reply[0] == kAck) return Verdict::Accept;
  if (reply[0] == kFlashWriteErrorReply) return Verdict::Stop;
  return Verdict::ReadFailure;
}

}  // namespace

ResultCode SendFW(SharedState& state, Link& link) {
  link.SetTimeouts(TimeoutProfile::Standard);
  const ModelFacts& model = SelectedFacts(state);
  const std::size_t blockSize = model.blockSize;
  const std::uint32_t length = TransferLength(model,
                                              state.fileLength.load(std::memory_order_relaxed));
  const std::uint32_t remainder = static_cast<std::uint32_t>(length % blockSize);
  const std::uint32_t blocks = static_cast<std::uint32_t>(length / blockSize) +
                               (remainder != 0 ? 1 : 0);

  Set(state.flashStatus, kProgramming);
  Set(state.progress, 0);

  // One frame buffer for every block and for the end-of-transfer byte.
  std::array<std::uint8_t, kFrameCapacity> frame{};
  std::array<std::uint8_t, 1> reply{};
  const std::span<const std::uint8_t> blockFrame(frame.data(),
                                                 kHeaderLength + blockSize + kCrcLength);
  std::uint8_t number = 1;
  for (std::uint32_t i = 0; i < blocks; ++i) {
    frame[0] = kBlockStart;
    frame[1] = number;
    frame[2] = static_cast<std::uint8_t>(~number);
    std::uint8_t* data = frame.data() + kHeaderLength;
    const std::size_t count = (i + 1 == blocks && remainder != 0) ? remainder : blockSize;
    FileRead(state, data, static_cast<std::int32_t>(count));
    std::fill(data + count, data + blockSize, kFiller);
    const std::uint16_t crc = CRC(data, blockSize);
    data[blockSize] = static_cast<std::uint8_t>(crc >> 8);
    data[blockSize + 1] = static_cast<std::uint8_t>(crc & 0xFF);

    Set(state.errCounter, 0);
    switch (Exchange(state, link, blockFrame, reply, JudgeBlockReply, kLoaderRules)) {
      case ExchangeEnd::Accepted: break;
      case ExchangeEnd::Stopped: return kFlashWriteError;
      case ExchangeEnd::Exhausted:
      case ExchangeEnd::OutOfStep: return kLoaderExhausted;
    }
    Set(state.errCounter, 0);
    number = static_cast<std::uint8_t>(number + 1);
    // Divided by one more than the block count, so that 100 waits for the end of transfer.
    Set(state.progress,
        static_cast<std::int32_t>(std::uint64_t{i + 1} * 100 / (std::uint64_t{blocks} + 1)));
  }

  // End of transfer: 0x16 has no meaning of its own here, only ACK is accepted.
  Set(state.errCounter, 0);
  frame[0] = kEot;
  if (Exchange(state, link, std::span<const std::uint8_t>(frame.data(), 1), reply, AcceptAck,
               kLoaderRules) != ExchangeEnd::Accepted) {
    return kLoaderExhausted;
  }
  Set(state.progress, 100);
  Set(state.errCounter, 0);
  return kSuccess;
}

}  // namespace norvane
