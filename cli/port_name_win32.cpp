/*
 * Compares port names without regard to case; the size check keeps std::equal from reading past a
 * shorter second name.
 */
#include "cli/port_name.h"

#include <algorithm>
#include <cctype>

namespace norvane::cli {

bool SameDevice(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  return std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace norvane::cli
