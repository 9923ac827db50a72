/*
 * Decides whether two port names reach one device, first by text and path, then by what stat
 * reports.
 */
#include "cli/port_name.h"

#include <sys/stat.h>

namespace norvane::cli {

bool SameDevice(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::string pa = DevicePath(a);
  const std::string pb = DevicePath(b);
  if (pa == pb) return true;
  struct stat sa {};
  struct stat sb {};
  // If either name cannot be looked up, the two count as different.
  if (::stat(pa.c_str(), &sa) != 0 || ::stat(pb.c_str(), &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;  // one file under two names
}

}  // namespace norvane::cli
