// Failures inside a component are exceptions carrying an HRESULT and the place they
// arose; the component boundary turns them back into codes and reports each one.
#pragma once

#include <platform/Abi.h>

#include <cstdint>
#include <exception>
#include <source_location>

namespace plat {

// std::source_location where the library offers it. Clang before 15 lacks the builtin
// libstdc++ builds it on; the older builtins give the same place, that of the caller.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), uint_least32_t line = __builtin_LINE(),
                                            const char* function = __builtin_FUNCTION()) noexcept {
        SourceLocation where;
        where.file_ = file;
        where.line_ = line;
        where.function_ = function;
        return where;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr uint_least32_t line() const noexcept { return line_; }
    constexpr uint_least32_t column() const noexcept { return 0; }
    constexpr const char* function_name() const noexcept { return function_; }

private:
    const char* file_ = "";
    uint_least32_t line_ = 0;
    const char* function_ = "";
};
#endif

class hresult_error : public std::exception {
public:
    explicit hresult_error(HRESULT code, SourceLocation where = SourceLocation::current()) noexcept
        : code_(code), where_(where) {}
    HRESULT code() const noexcept { return code_; }
    const SourceLocation& where() const noexcept { return where_; }
    const char* what() const noexcept override { return "platform failure"; }

private:
    HRESULT code_;
    SourceLocation where_;
};

[[noreturn]] inline void Throw(HRESULT hr, SourceLocation where = SourceLocation::current()) {
    throw hresult_error(hr, where);
}

inline void ThrowIfFailed(HRESULT hr, SourceLocation where = SourceLocation::current()) {
    if (FAILED(hr)) throw hresult_error(hr, where);
}

// One failure as the boundary saw it. The strings are static (source locations) or live
// only for the duration of the report.
struct FailureInfo {
    HRESULT code;
    const char* file;  // where the failure arose; empty when unknown
    uint32_t line;
    const char* function;
    const char* message;  // what kind of failure: "hresult", "std::exception", "unknown exception", ...
};

// Hands a failure to the observer that simulation control set (sim::SetFailureObserver);
// does nothing without one. Safe on any thread.
PLAT_API void ReportFailure(const FailureInfo& failure) noexcept;

}  // namespace plat
