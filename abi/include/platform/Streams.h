// Byte buffers ("Windows.Storage.Streams.Buffer").
#pragma once

#include <platform/Foundation.h>

namespace plat {

// Runtime class names: the one place each is spelled.
inline constexpr char16_t kBufferClass[] = u"Windows.Storage.Streams.Buffer";

struct IBuffer : IInspectable {
    static constexpr GUID iid{0x905A0FE0, 0xBC53, 0x11DF, {0x8C, 0x49, 0x00, 0x1E, 0x4F, 0xC6, 0x86, 0xDA}};
    virtual HRESULT get_Capacity(uint32_t* value) = 0;
    virtual HRESULT get_Length(uint32_t* value) = 0;
    // A length beyond the capacity fails with E_INVALIDARG and changes nothing.
    virtual HRESULT put_Length(uint32_t value) = 0;
};

struct IBufferFactory : IInspectable {
    static constexpr GUID iid{0x71AF914D, 0xC10F, 0x484B, {0xBC, 0x50, 0x14, 0xBC, 0x62, 0x3B, 0x3A, 0x27}};
    // A buffer of the given capacity, zero-filled, length 0. Fault point "Buffer.Create".
    virtual HRESULT Create(uint32_t capacity, IBuffer** value) = 0;
};

struct IBufferByteAccess : IUnknown {
    static constexpr GUID iid{0x905A0FEF, 0xBC53, 0x11DF, {0x8C, 0x49, 0x00, 0x1E, 0x4F, 0xC6, 0x86, 0xDA}};
    virtual HRESULT Buffer(uint8_t** value) = 0;
};

}  // namespace plat
