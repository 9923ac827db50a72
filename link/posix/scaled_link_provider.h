// A link provider for tests: the platform's own serial and USB links, with every time-out
// divided by timeDivisor and the USB search looking for vendorId. The shipped programs use
// MakeSystemLinkProvider (link/system_links.h) and real time.
#pragma once

#include <memory>
#include <string>

#include "link/link.h"

namespace norvane {

std::unique_ptr<LinkProvider> MakeScaledLinkProvider(unsigned timeDivisor, std::string vendorId,
                                                     LinkWake wake = {});

}  // namespace norvane
