/*
 * Opens the trace for writing on Windows: the UTF-8 path becomes UTF-16, and the file handle is
 * wrapped in a C descriptor and then in a stream. Each wrapper takes over the one before it, so a
 * failure closes only the outermost that exists.
 */
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "link/trace/trace_sink.h"

namespace norvane::trace {

std::FILE* OpenTraceFile(const std::string& path, std::string& error) {
  std::wstring wide;
  if (!path.empty()) {
    // The first call only measures. As the length is given explicitly, n counts no terminator; the
    // wstring supplies its own.
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                      nullptr, 0);
    wide.assign(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
  }
  // FILE_SHARE_READ lets other programs read the trace while it is being written.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "The trace file " + path + " cannot be written (system error " +
            std::to_string(GetLastError()) + ").";
    return nullptr;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    error = "The trace file " + path +
            " is not a plain file (a pipe or device); name a file to "
            "write the trace to.";
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    error = "The trace file " + path + " cannot be written.";
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) {
    // Closes the underlying handle too, so CloseHandle must not follow.
    _close(fd);
    error = "The trace file " + path + " cannot be written.";
  }
  return stream;
}

}  // namespace norvane::trace
