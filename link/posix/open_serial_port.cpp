// Opening a serial port: name check, device-type check, exclusive claim, raw mode. Nothing is
// written to a device before it has been shown to be a serial port.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "link/posix/line_settings.h"
#include "link/posix/port_name.h"
#include "link/posix/serial_link.h"

namespace norvane {

namespace {

OpenResult Refused(std::string reason) { return {nullptr, std::move(reason)}; }

std::string KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  return "not a character device";
}

std::string NotSerial(const std::string& path, const std::string& what) {
  return path + " is not a serial port (" + what + "); choose the PLC's serial port.";
}

std::string InUse(const std::string& path) {
  return "The serial port " + path +
         " is in use by another program; close that program and try again.";
}

// EACCES: joining the device's group helps only when that group may both read and write it
// (a terminal of mode 0620 root:tty lets its group write, never read). Otherwise say that the
// device's permissions must change, which is the administrator's part.
std::string AccessRemedy(const std::string& path) {
  const std::string askAdministrator = " Ask your administrator for read and write access to " +
                                       path + ".";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return askAdministrator;
  const group* g = ::getgrgid(st.st_gid);
  const std::string name = g != nullptr && g->gr_name != nullptr ? g->gr_name
                                                                 : std::to_string(st.st_gid);
  const bool groupReadsAndWrites = (st.st_mode & S_IRGRP) != 0 && (st.st_mode & S_IWGRP) != 0;
  if (groupReadsAndWrites) {
    if (st.st_gid == 0 || g == nullptr) return askAdministrator;  // no group to advise joining
    return " Add your user to the group \"" + name + "\", which owns " + path +
           " and may read and write it (for example: sudo usermod -aG " + name +
           " $USER), then log in again.";
  }
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return " The permissions of " + path + " (mode " + mode + ", group " + name +
         ") let no group both read and write it, so joining a group does not help: ask your "
         "administrator for read and write access to it (a udev rule that gives the device a "
         "group with read and write permission; for the PLC's own USB device the "
         "norvane-fwupdate package installs a rule that gives access to the user logged in at "
         "the machine).";
}

std::string OpenFailure(const std::string& path, int err) {
  if (err == EBUSY) return InUse(path);
  std::string reason = "Cannot open the serial port " + path + ": " + std::strerror(err) + ".";
  if (err == EACCES || err == EPERM) reason += AccessRemedy(path);
  return reason;
}

}  // namespace

OpenResult OpenSerialPort(const std::string& name, unsigned timeDivisor, LinkWake wake) {
  const PortPath port = ResolvePortName(name);
  if (!port.error.empty()) return Refused(port.error);
  const std::string& path = port.path;

  // A path that exists but is no character device is refused without opening it.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Refused(OpenFailure(path, errno));
  if (!S_ISCHR(st.st_mode)) return Refused(NotSerial(path, KindOf(st.st_mode)));

  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Refused(OpenFailure(path, errno));
  auto closeAndRefuse = [fd](std::string reason) {
    ::close(fd);
    return Refused(std::move(reason));
  };

  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode)) {
    return closeAndRefuse(NotSerial(path, "not a character device"));
  }
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    const int err = errno;
    return closeAndRefuse(NotSerial(path,
                                    std::string("it has no line settings: ") + std::strerror(err)));
  }
  // The lock is what keeps two programs apart (root passes TIOCEXCL by); it is taken before
  // TIOCEXCL so that a refused open leaves the other holder's port as it was.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) return closeAndRefuse(InUse(path));
    return closeAndRefuse("Cannot claim the serial port " + path + ": " + std::strerror(err) + ".");
  }
  ::ioctl(fd, TIOCEXCL);
  const termios raw = RawSettings(tio);
  ::tcsetattr(fd, TCSANOW, &raw);
  return {std::make_unique<PosixSerialLink>(fd, timeDivisor, wake), ""};
}

}  // namespace norvane
