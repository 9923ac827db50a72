// SHA-256 against the standard test vectors, whole and fed in pieces that cross the 64-byte
// block edges (where the buffering of Update could go wrong).
#include "text/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace norvane::records {
using namespace norvane::text;
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Vector {
  std::string input;
  const char* digest;
};

const std::vector<Vector>& Vectors() {
  static const std::vector<Vector> v = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // 55, 56 and 64 bytes: the padding fits, just does not fit, and takes a block of its own.
      {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
  };
  return v;
}

TEST(Sha256, StandardVectorsWhole) {
  for (const Vector& v : Vectors()) {
    EXPECT_EQ(Sha256Hex(Bytes(v.input)), v.digest) << "input of " << v.input.size() << " bytes";
  }
}

TEST(Sha256, StandardVectorsInPiecesAcrossBlockEdges) {
  for (const std::size_t piece : {1u, 7u, 63u, 64u, 65u, 1000u}) {
    for (const Vector& v : Vectors()) {
      Sha256 hash;
      const auto all = Bytes(v.input);
      for (std::size_t at = 0; at < all.size(); at += piece) {
        hash.Update(all.subspan(at, std::min(piece, all.size() - at)));
      }
      std::string hex;
      for (const std::uint8_t b : hash.Finish()) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
      }
      EXPECT_EQ(hex, v.digest) << v.input.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace norvane::records
