// The implementation behind an interface pointer the graphics stand-in handed out.
#pragma once

#include <platform/Abi.h>

namespace plat::detail {

// The implementation behind an interface pointer of this library, or null for a
// foreign object. Borrowed: the caller holds the reference.
template <class D>
D* ImplOf(IUnknown* p) {
    return p ? dynamic_cast<D*>(p) : nullptr;
}

}  // namespace plat::detail
