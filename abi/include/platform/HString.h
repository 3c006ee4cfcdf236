// Immutable, reference-counted UTF-16 strings. A null HSTRING is the empty string.
#pragma once

#include <platform/Abi.h>
#include <platform/Errors.h>

#include <string>
#include <string_view>
#include <utility>

// Room for a reference string's bookkeeping, owned by the caller; no allocation.
struct HSTRING_HEADER {
    alignas(void*) unsigned char Reserved[32];
};

extern "C" {
PLAT_API HRESULT WindowsCreateString(const char16_t* source, uint32_t length, HSTRING* string);
// source[length] must be 0; the string refers to source, which must outlive it.
PLAT_API HRESULT WindowsCreateStringReference(const char16_t* source, uint32_t length, HSTRING_HEADER* header,
                                              HSTRING* string);
PLAT_API HRESULT WindowsDuplicateString(HSTRING string, HSTRING* newString);
PLAT_API HRESULT WindowsDeleteString(HSTRING string);
PLAT_API uint32_t WindowsGetStringLen(HSTRING string);
PLAT_API const char16_t* WindowsGetStringRawBuffer(HSTRING string, uint32_t* length);
}

namespace plat {

inline std::u16string_view View(HSTRING s) {
    uint32_t n = 0;
    const char16_t* p = WindowsGetStringRawBuffer(s, &n);
    return {p, n};
}

// Owning handle.
class HString {
public:
    HString() = default;
    explicit HString(std::u16string_view text);
    HString(const HString& other) { WindowsDuplicateString(other.h_, &h_); }
    HString(HString&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    HString& operator=(HString other) noexcept {
        std::swap(h_, other.h_);
        return *this;
    }
    ~HString() { WindowsDeleteString(h_); }

    static HString Attach(HSTRING s) {
        HString r;
        r.h_ = s;
        return r;
    }
    static HString Duplicate(HSTRING s) {
        HString r;
        WindowsDuplicateString(s, &r.h_);
        return r;
    }
    HSTRING Get() const { return h_; }
    HSTRING* Put() {
        WindowsDeleteString(std::exchange(h_, nullptr));
        return &h_;
    }
    HSTRING Detach() { return std::exchange(h_, nullptr); }
    std::u16string_view View() const { return plat::View(h_); }
    friend bool operator==(const HString& a, const HString& b) { return a.View() == b.View(); }

private:
    HSTRING h_ = nullptr;
};

// A non-owning string over a literal (or any buffer ending in 0 that outlives it).
class HStringReference {
public:
    template <size_t N>
    HStringReference(const char16_t (&literal)[N]) : HStringReference(literal, N - 1) {}
    HStringReference(const char16_t* text, size_t length);
    HStringReference(const HStringReference&) = delete;
    HStringReference& operator=(const HStringReference&) = delete;
    HSTRING Get() const { return h_; }

private:
    HSTRING_HEADER header_{};
    HSTRING h_ = nullptr;
};

inline HString::HString(std::u16string_view text) {
    if (text.size() > UINT32_MAX) Throw(E_INVALIDARG);
    ThrowIfFailed(WindowsCreateString(text.data(), static_cast<uint32_t>(text.size()), &h_));
}

inline HStringReference::HStringReference(const char16_t* text, size_t length) {
    if (length > UINT32_MAX) Throw(E_INVALIDARG);
    ThrowIfFailed(WindowsCreateStringReference(text, static_cast<uint32_t>(length), &header_, &h_));
}

}  // namespace plat
