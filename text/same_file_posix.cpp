// One file under two names on Linux: stat() follows links to the file itself.
#include "text/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace norvane::text {

std::string DevicePath(const std::string& port) {
  return port.find('/') == std::string::npos ? "/dev/" + port : port;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  const bool hasA = ::stat(a.c_str(), &sa) == 0;
  const bool hasB = ::stat(b.c_str(), &sb) == 0;
  if (hasA && hasB) {
    if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  if (hasA || hasB) return false;
  // Neither is there yet (a trace and a history still to be made): one when their folders and
  // names are one, also through a link to a folder or a dangling link to the other.
  std::error_code error;
  const auto ca = std::filesystem::weakly_canonical(a, error);
  if (error) return a == b;
  const auto cb = std::filesystem::weakly_canonical(b, error);
  if (error) return a == b;
  return ca == cb;
}

bool IsThePort(const std::string& path, const std::string& port) {
  return SameFile(path, DevicePath(port));
}

}  // namespace norvane::text
