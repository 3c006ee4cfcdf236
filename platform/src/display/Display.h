// The display of the current view (display/DisplayInformation.cpp).
#pragma once

#include <platform/Foundation.h>

namespace plat::detail {

// Default values again, without events.
void ResetDisplayState();

}  // namespace plat::detail
