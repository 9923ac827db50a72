// SHA-256 of a byte string, for naming the image an update wrote in its record: the platform's
// own implementation (libcrypto's EVP on Linux, CNG on Windows).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace norvane::text {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::span<const std::uint8_t> bytes);
  // The digest of everything given so far; the object must not be updated afterwards.
  std::array<std::uint8_t, 32> Finish();

 private:
  struct State;  // the platform's hash object
  std::unique_ptr<State> state_;
};

// The digest of `bytes` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace norvane::text
