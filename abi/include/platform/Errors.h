// Failures inside a component are exceptions carrying an HRESULT and the place they
// arose; the component boundary turns them back into codes and reports each one.
#pragma once

#include <platform/Abi.h>

#include <exception>
#include <source_location>

namespace plat {

class hresult_error : public std::exception {
public:
    explicit hresult_error(HRESULT code, std::source_location where = std::source_location::current()) noexcept
        : code_(code), where_(where) {}
    HRESULT code() const noexcept { return code_; }
    const std::source_location& where() const noexcept { return where_; }
    const char* what() const noexcept override { return "platform failure"; }

private:
    HRESULT code_;
    std::source_location where_;
};

[[noreturn]] inline void Throw(HRESULT hr, std::source_location where = std::source_location::current()) {
    throw hresult_error(hr, where);
}

inline void ThrowIfFailed(HRESULT hr, std::source_location where = std::source_location::current()) {
    if (FAILED(hr)) throw hresult_error(hr, where);
}

// One failure as the boundary saw it. The strings are static (source locations) or live
// only for the duration of the report.
struct FailureInfo {
    HRESULT code;
    const char* file;      // where the failure arose; empty when unknown
    uint32_t line;
    const char* function;
    const char* message;   // what kind of failure: "hresult", "std::exception", "unknown exception", ...
};

// Hands a failure to the observer that simulation control set (sim::SetFailureObserver);
// does nothing without one. Safe on any thread.
PLAT_API void ReportFailure(const FailureInfo& failure) noexcept;

}  // namespace plat
