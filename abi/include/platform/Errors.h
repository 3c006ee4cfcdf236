// Failures inside a component are exceptions carrying an HRESULT; the component
// boundary turns them back into codes.
#pragma once

#include <platform/Abi.h>

#include <exception>

namespace plat {

class hresult_error : public std::exception {
public:
    explicit hresult_error(HRESULT code) noexcept : code_(code) {}
    HRESULT code() const noexcept { return code_; }
    const char* what() const noexcept override { return "platform failure"; }

private:
    HRESULT code_;
};

[[noreturn]] inline void Throw(HRESULT hr) { throw hresult_error(hr); }

inline void ThrowIfFailed(HRESULT hr) {
    if (FAILED(hr)) throw hresult_error(hr);
}

}  // namespace plat
