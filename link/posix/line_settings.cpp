#include "link/posix/line_settings.h"

namespace norvane {

termios WithLineProfile(termios current, LineProfile profile) {
  termios tio = current;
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
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  return tio;
}

}  // namespace norvane
