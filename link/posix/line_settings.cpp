#include "link/posix/line_settings.h"

namespace norvane {

namespace {

// Software flow control eats XON and XOFF bytes of the loader's replies and puts its own between
// the image bytes, so a port left with it on by another program goes back to a plain line.
constexpr tcflag_t kSoftwareFlowControl = IXON | IXOFF | IXANY;

}  // namespace

termios WithLineProfile(termios current, LineProfile profile) {
  termios tio = current;
  tio.c_iflag &= ~kSoftwareFlowControl;
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  speed_t speed = B9600;
  switch (profile) {
    case LineProfile::Application:  // 9600 baud, 7 data bits, even parity, 1 stop bit
      tio.c_cflag |= CS7 | PARENB;
      speed = B9600;
      break;
    case LineProfile::Transfer:  // 115200 baud, 8 data bits, no parity, 1 stop bit
      tio.c_cflag |= CS8;
      speed = B115200;
      break;
  }
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  return tio;
}

termios RawSettings(termios current) {
  termios tio = current;
  ::cfmakeraw(&tio);
  tio.c_iflag &= ~kSoftwareFlowControl;
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  return tio;
}

}  // namespace norvane
