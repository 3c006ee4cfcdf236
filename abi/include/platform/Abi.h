// The component-model ABI: failure codes, interface ids, IUnknown and IInspectable.
// Interfaces are abstract classes whose members return HRESULT and pass their result
// through the last, out parameter.
#pragma once

#include <cstddef>
#include <cstdint>

#define PLAT_API __attribute__((visibility("default")))

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT E_BOUNDS = static_cast<HRESULT>(0x8000000B);
constexpr HRESULT E_CHANGED_STATE = static_cast<HRESULT>(0x8000000C);
constexpr HRESULT E_ILLEGAL_METHOD_CALL = static_cast<HRESULT>(0x8000000E);
constexpr HRESULT RO_E_CLOSED = static_cast<HRESULT>(0x80000013);
constexpr HRESULT E_ILLEGAL_DELEGATE_ASSIGNMENT = static_cast<HRESULT>(0x80000018);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_NOTFOUND = static_cast<HRESULT>(0x80070490);        // ERROR_NOT_FOUND: element not found
constexpr HRESULT E_MOD_NOT_FOUND = static_cast<HRESULT>(0x8007007E);   // library failed to load
constexpr HRESULT E_PROC_NOT_FOUND = static_cast<HRESULT>(0x8007007F);  // export missing
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT RPC_S_SERVER_UNAVAILABLE = static_cast<HRESULT>(0x800706BA);
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108);
constexpr HRESULT RPC_E_WRONG_THREAD = static_cast<HRESULT>(0x8001010E);
constexpr HRESULT JSCRIPT_E_CANTEXECUTE = static_cast<HRESULT>(0x800A1393);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

using REFIID = const GUID&;

namespace plat {

// Signature of a type taking part in a parameterized interface id. Interfaces use
// their own id; value types declare a fixed one beside their declaration.
template <class T>
struct TypeSig;

constexpr uint64_t Fnv1a(uint64_t h, uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 0x100000001B3ull;
    }
    return h;
}

constexpr uint64_t SigOfGuid(const GUID& g) {
    uint64_t lo = uint64_t(g.Data1) << 32 | uint64_t(g.Data2) << 16 | g.Data3;
    uint64_t hi = 0;
    for (int i = 0; i < 8; ++i) hi = hi << 8 | g.Data4[i];
    return Fnv1a(Fnv1a(0xCBF29CE484222325ull, lo), hi);
}

// The id of an instance of a parameterized interface: a fixed mix of the generic
// interface's own id and its arguments' signatures, the same in every module.
template <class... Args>
constexpr GUID ParameterizedIid(const GUID& base) {
    uint64_t h = SigOfGuid(base);
    ((h = Fnv1a(h, TypeSig<Args>::value)), ...);
    uint64_t h2 = Fnv1a(h, 0x9E3779B97F4A7C15ull);
    GUID g{};
    g.Data1 = uint32_t(h >> 32);
    g.Data2 = uint16_t(h >> 16);
    g.Data3 = uint16_t((h & 0x0FFF) | 0x5000);  // version nibble: name-based
    for (int i = 0; i < 8; ++i) g.Data4[i] = uint8_t(h2 >> (8 * i));
    g.Data4[0] = uint8_t((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

template <class T>
    requires requires { T::iid; }
struct TypeSig<T*> {
    static constexpr uint64_t value = SigOfGuid(T::iid);
};

#define PLAT_VALUE_SIG(Type, Value) \
    template <> \
    struct plat::TypeSig<Type> { \
        static constexpr uint64_t value = Value; \
    }

}  // namespace plat

template <class T>
inline constexpr GUID iid_of = T::iid;

struct IUnknown {
    static constexpr GUID iid{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

struct HSTRING__;
using HSTRING = HSTRING__*;

struct EventRegistrationToken {
    int64_t value;
};

enum TrustLevel : int32_t { BaseTrust = 0, PartialTrust = 1, FullTrust = 2 };

struct IInspectable : IUnknown {
    static constexpr GUID iid{0xAF86E2E0, 0xB12D, 0x4C6A, {0x9C, 0x5A, 0xD7, 0xAA, 0x65, 0x10, 0x1E, 0x90}};
    // The array is allocated with CoTaskMemAlloc; the caller frees it with CoTaskMemFree.
    virtual HRESULT GetIids(uint32_t* count, GUID** iids) = 0;
    virtual HRESULT GetRuntimeClassName(HSTRING* className) = 0;
    virtual HRESULT GetTrustLevel(TrustLevel* trustLevel) = 0;

protected:
    ~IInspectable() = default;
};

extern "C" {
PLAT_API void* CoTaskMemAlloc(size_t size);
PLAT_API void CoTaskMemFree(void* block);
}

PLAT_VALUE_SIG(int8_t, 0x01);
PLAT_VALUE_SIG(uint8_t, 0x02);
PLAT_VALUE_SIG(int16_t, 0x03);
PLAT_VALUE_SIG(uint16_t, 0x04);
PLAT_VALUE_SIG(int32_t, 0x05);
PLAT_VALUE_SIG(uint32_t, 0x06);
PLAT_VALUE_SIG(int64_t, 0x07);
PLAT_VALUE_SIG(uint64_t, 0x08);
PLAT_VALUE_SIG(float, 0x09);
PLAT_VALUE_SIG(double, 0x0A);
PLAT_VALUE_SIG(bool, 0x0B);
PLAT_VALUE_SIG(char16_t, 0x0C);
PLAT_VALUE_SIG(HSTRING, 0x0D);
