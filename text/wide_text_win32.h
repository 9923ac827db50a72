// UTF-8 text as the wide text of the Windows file functions (the history's path, a path to
// compare with a port's name).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace norvane::text {

inline std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

}  // namespace norvane::text
