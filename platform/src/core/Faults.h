// Fault points: platform calls that a test can make fail (see sim::SetFault).
#pragma once

#include <platform/Abi.h>

#include <string_view>

namespace plat::detail {

// Counts the call; answers the code it was set to fail with, or S_OK.
HRESULT CheckFault(std::string_view call);

}  // namespace plat::detail
