// The main of the tests that need a umockdev testbed: the program runs itself again under
// umockdev-wrapper when the mock is not active yet, so that CTest runs and lists these tests
// like any other, and they can never pass against the machine's own devices.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/own_state.h"

namespace {

constexpr char kAgain[] = "NORVANE_UMOCKDEV_AGAIN";

[[noreturn]] void RunUnderWrapper(int argc, char** argv) {
  if (std::getenv(kAgain) != nullptr) {
    std::fprintf(stderr, "%s: umockdev-wrapper did not preload its library\n", argv[0]);
    std::exit(2);
  }
  ::setenv(kAgain, "1", 1);
  // The wrapper preloads umockdev's library ahead of a sanitizer runtime, which
  // AddressSanitizer would refuse at start; the check is harmless to turn off for these tests.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan != nullptr && *asan != '\0' ? asan : "") +
                              (asan != nullptr && *asan != '\0' ? ":" : "") +
                              "verify_asan_link_order=0";
  ::setenv("ASAN_OPTIONS", options.c_str(), 1);
  std::vector<char*> args;
  args.push_back(const_cast<char*>("umockdev-wrapper"));
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  ::setenv(norvane::test::kHandedOver, "1", 1);
  ::execvp(args[0], args.data());
  ::unsetenv(norvane::test::kHandedOver);
  std::fprintf(stderr, "%s: cannot run umockdev-wrapper: %s\n", argv[0], std::strerror(errno));
  std::exit(2);
}

// umockdev-wrapper preloads its library; whether the mock works is then up to each testbed
// (UmockdevUsbTestbed::MockActive).
bool UnderWrapper() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (!UnderWrapper()) RunUnderWrapper(argc, argv);
  ::unsetenv(kAgain);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
