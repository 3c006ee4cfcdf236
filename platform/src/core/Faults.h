// Fault points: platform calls that a test can make fail (see sim::SetFault).
#pragma once

#include <platform/Abi.h>
#include <platform/Errors.h>

#include <string_view>

namespace plat::detail {

// Counts the call; answers the code it was set to fail with, or S_OK.
HRESULT CheckFault(std::string_view call);

// The one way a platform member names a call that can be made to fail: throws the set
// code (the boundary around the member turns it back into that code).
inline void FaultPoint(std::string_view call, SourceLocation where = SourceLocation::current()) {
    ThrowIfFailed(CheckFault(call), where);
}

}  // namespace plat::detail
