// SHA-256 by the system's CNG (BCrypt) provider.
#include "text/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace norvane::text {

namespace {

// CNG fails only when it cannot allocate or has no SHA-256 provider (a broken system): nothing
// the program could name an image by.
void Check(NTSTATUS status, const char* step) {
  if (BCRYPT_SUCCESS(status)) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  throw std::runtime_error(std::string("SHA-256 of CNG failed (") + step + ", status " + code +
                           ")");
}

}  // namespace

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  Check(BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0),
        "BCryptOpenAlgorithmProvider");
  // With no buffer given, CNG keeps the hash object itself.
  Check(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0),
        "BCryptCreateHash");
}

Sha256::~Sha256() = default;

void Sha256::Update(std::span<const std::uint8_t> bytes) {
  // BCryptHashData takes at most 4 GiB - 1 at a time.
  constexpr std::size_t kMostAtOnce = 1u << 30;
  for (std::size_t at = 0; at < bytes.size(); at += kMostAtOnce) {
    const std::size_t n = std::min(kMostAtOnce, bytes.size() - at);
    Check(BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes.data() + at), static_cast<ULONG>(n),
                         0),
          "BCryptHashData");
  }
}

std::array<std::uint8_t, 32> Sha256::Finish() {
  std::array<std::uint8_t, 32> digest{};
  Check(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0),
        "BCryptFinishHash");
  return digest;
}

}  // namespace norvane::text
