// For tests only: the Windows links with their time-outs divided by `timeDivisor`, so that a
// silent line does not cost seconds. The shipped programs use MakeSystemLinkProvider().
#pragma once

#include <memory>

#include "link/link.h"

namespace norvane {

std::unique_ptr<LinkProvider> MakeScaledLinkProvider(unsigned timeDivisor, LinkWake wake = {});

}  // namespace norvane
