// The platform's own links: the serial ports and the USB device search of this system.
#pragma once

#include <memory>
#include <string>

#include "link/link.h"

namespace norvane {

// The provider the shipped programs use: real time, the configured USB vendor id. The waits of
// every link it opens watch `wake` too (a stop, link/link.h).
std::unique_ptr<LinkProvider> MakeSystemLinkProvider(LinkWake wake = {});

}  // namespace norvane
