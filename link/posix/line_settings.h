// The termios side of the two line profiles.
#pragma once

#include <termios.h>

#include "link/link.h"

namespace norvane {

// current with the profile applied: speed, character size, parity and stop bits replaced, every
// other flag and control character as it was.
termios WithLineProfile(termios current, LineProfile profile);

// current in raw mode for the link: no line editing, echo, signals or byte translation in
// either direction; the receiver on; the modem status lines ignored. MIN 1 and TIME 0, so that
// on the non-blocking descriptor a read returns what is waiting or EAGAIN, and a read of
// 0 bytes means a hang-up (MIN 0 would make an empty read return 0 and hide it).
termios RawSettings(termios current);

}  // namespace norvane
