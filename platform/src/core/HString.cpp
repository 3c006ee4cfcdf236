/*
 * Implements immutable UTF-16 string handles of two sorts: counted ones that own their characters,
 * and references built in a header the caller provides. An empty string is the null handle
 * throughout, so every function that takes a handle accepts null. Duplicating a counted string
 * adds a reference, and each one must be given back through WindowsDeleteString.
 */
#include <platform/HString.h>

#include <atomic>
#include <cstring>
#include <new>

struct HSTRING__ {
    uint32_t length;
    bool reference;  // over the caller's buffer: never freed, never counted
    std::atomic<int32_t> refs;
    const char16_t* chars;  // length characters, then a 0
};

namespace {

// A reference string is constructed inside the caller's header, so it must fit there in size and
// alignment.
static_assert(sizeof(HSTRING__) <= sizeof(HSTRING_HEADER));
static_assert(alignof(HSTRING__) <= alignof(HSTRING_HEADER));

// Longest string this stand-in makes; a larger length is a caller's error.
constexpr uint32_t kMaxLength = 0x3FFFFFFF;

HRESULT MakeOwned(const char16_t* source, uint32_t length, HSTRING* out) {
    // One block holds the record and the characters, so a single delete frees both. A length of 3
    // adds (3 + 1) * 2 = 8 bytes, including the final 0.
    size_t bytes = sizeof(HSTRING__) + (size_t(length) + 1) * sizeof(char16_t);
    void* block = ::operator new(bytes, std::nothrow);
    if (!block) return E_OUTOFMEMORY;
    auto* chars = reinterpret_cast<char16_t*>(static_cast<unsigned char*>(block) + sizeof(HSTRING__));
    std::memcpy(chars, source, size_t(length) * sizeof(char16_t));
    chars[length] = 0;
    *out = new (block) HSTRING__{length, false, {1}, chars};
    return S_OK;
}

}  // namespace

extern "C" {

HRESULT WindowsCreateString(const char16_t* source, uint32_t length, HSTRING* string) {
    if (!string) return E_INVALIDARG;
    *string = nullptr;
    if (length == 0) return S_OK;
    if (!source) return E_POINTER;
    if (length > kMaxLength) return E_INVALIDARG;
    return MakeOwned(source, length, string);
}

HRESULT WindowsCreateStringReference(const char16_t* source, uint32_t length, HSTRING_HEADER* header, HSTRING* string) {
    if (!string || !header) return E_INVALIDARG;
    *string = nullptr;
    if (length == 0) return S_OK;
    if (!source) return E_POINTER;
    // The length is checked before source[length] is read; that read means the caller's buffer
    // must extend one character past length.
    if (length > kMaxLength || source[length] != 0) return E_INVALIDARG;
    *string = new (header->Reserved) HSTRING__{length, true, {0}, source};
    return S_OK;
}

HRESULT WindowsDuplicateString(HSTRING string, HSTRING* newString) {
    if (!newString) return E_INVALIDARG;
    *newString = nullptr;
    if (!string) return S_OK;
    // The caller's buffer may go away after the call that made the reference, so a duplicate needs
    // its own copy.
    if (string->reference) return MakeOwned(string->chars, string->length, newString);
    string->refs.fetch_add(1, std::memory_order_relaxed);
    *newString = string;
    return S_OK;
}

HRESULT WindowsDeleteString(HSTRING string) {
    if (!string || string->reference) return S_OK;
    // fetch_sub returns the count before the decrease, so 1 means this was the last reference.
    if (string->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        string->~HSTRING__();
        ::operator delete(string);
    }
    return S_OK;
}

uint32_t WindowsGetStringLen(HSTRING string) { return string ? string->length : 0; }

const char16_t* WindowsGetStringRawBuffer(HSTRING string, uint32_t* length) {
    if (length) *length = string ? string->length : 0;
    return string ? string->chars : u"";
}

void* CoTaskMemAlloc(size_t size) { return ::operator new(size ? size : 1, std::nothrow); }
void CoTaskMemFree(void* block) { ::operator delete(block); }

}  // extern "C"
