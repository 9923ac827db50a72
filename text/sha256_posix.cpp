// SHA-256 by libcrypto's EVP interface.
#include "text/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>
#include <string>

namespace norvane::text {

namespace {

// The library fails only when it cannot allocate or has no SHA-256 (a broken installation):
// nothing the program could name an image by.
[[noreturn]] void Fail(const char* step) {
  throw std::runtime_error(std::string("SHA-256 of libcrypto failed (") + step + ")");
}

}  // namespace

struct Sha256::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (state_->context == nullptr) Fail("EVP_MD_CTX_new");
  if (EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) Fail("EVP_DigestInit_ex");
}

Sha256::~Sha256() = default;

void Sha256::Update(std::span<const std::uint8_t> bytes) {
  if (EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1) {
    Fail("EVP_DigestUpdate");
  }
}

std::array<std::uint8_t, 32> Sha256::Finish() {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 || length != digest.size()) {
    Fail("EVP_DigestFinal_ex");
  }
  return digest;
}

}  // namespace norvane::text
