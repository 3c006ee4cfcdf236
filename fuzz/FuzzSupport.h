// What the fuzz targets share: a broken expectation says what broke and aborts, so
// libFuzzer keeps the input that broke it.
#pragma once

#include <platform/Abi.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace fuzz {

inline void Expect(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz: broken: %s\n", what);
    std::abort();
}

// A call answers one of the codes it documents, nothing else.
inline HRESULT ExpectCode(HRESULT hr, std::initializer_list<HRESULT> allowed, const char* call) {
    for (HRESULT a : allowed)
        if (hr == a) return hr;
    std::fprintf(stderr, "fuzz: %s answered 0x%08X\n", call, static_cast<unsigned>(hr));
    std::abort();
}

}  // namespace fuzz
