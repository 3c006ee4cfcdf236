// Foundation interfaces: closing, activation factories, delegates and events, weak
// references, agility, geometry values and asynchronous operations.
#pragma once

#include <platform/Abi.h>

#include <limits>

namespace plat {

struct IClosable : IInspectable {
    static constexpr GUID iid{0x30D5A829, 0x7FA4, 0x4026, {0x83, 0xBB, 0xD7, 0x5B, 0xAE, 0x4E, 0xA9, 0x9E}};
    virtual HRESULT Close() = 0;
};

struct IActivationFactory : IInspectable {
    static constexpr GUID iid{0x00000035, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT ActivateInstance(IInspectable** instance) = 0;
};

struct IWeakReference : IUnknown {
    static constexpr GUID iid{0x00000037, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    // Answers null (and S_OK) once the object is gone.
    virtual HRESULT Resolve(REFIID riid, IInspectable** object) = 0;
};

struct IWeakReferenceSource : IUnknown {
    static constexpr GUID iid{0x00000038, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT GetWeakReference(IWeakReference** weakReference) = 0;
};

// Marker: the object may be used from any thread.
struct IAgileObject : IUnknown {
    static constexpr GUID iid{0x94EA2B94, 0xE9CC, 0x49E0, {0xC0, 0xFF, 0xEE, 0x64, 0xCA, 0x8F, 0x5B, 0x90}};
};

// There are no apartments here, so marshaling never crosses one: the free-threaded
// marshaler answers the interface and refuses every marshaling request.
struct IMarshal : IUnknown {
    static constexpr GUID iid{0x00000003, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT GetMarshalSizeMax(REFIID iid, void* object, uint32_t context, void* reserved, uint32_t flags,
                                      uint32_t* size) = 0;
    virtual HRESULT ReleaseMarshalData(void* stream) = 0;
    virtual HRESULT DisconnectObject(uint32_t reserved) = 0;
};

// A delegate: an IUnknown with one Invoke. Args are the ABI types of Invoke.
template <class... Args>
struct IDelegate : IUnknown {
    using Signature = void(Args...);
    virtual HRESULT Invoke(Args... args) = 0;
};

struct ITypedEventHandlerBase {
    static constexpr GUID iid{0x9DE1C535, 0x6AE1, 0x11E0, {0x84, 0xE1, 0x18, 0xA9, 0x05, 0xBC, 0xC5, 0x3F}};
};

// TSender and TArgs are ABI types (interface pointers or values).
template <class TSender, class TArgs>
struct TypedEventHandler : IDelegate<TSender, TArgs> {
    static constexpr GUID iid = ParameterizedIid<TSender, TArgs>(ITypedEventHandlerBase::iid);
};

struct Size {
    float Width;
    float Height;
};

struct Rect {
    float X;
    float Y;
    float Width;
    float Height;
};

struct Point {
    float X;
    float Y;
};

// Sizes and rectangles refuse a negative extent, as the platform's constructors do.
inline HRESULT MakeSize(float width, float height, Size* out) {
    if (!out) return E_POINTER;
    if (width < 0 || height < 0) return E_INVALIDARG;
    *out = {width, height};
    return S_OK;
}

inline HRESULT MakeRect(float x, float y, float width, float height, Rect* out) {
    if (!out) return E_POINTER;
    if (width < 0 || height < 0) return E_INVALIDARG;
    *out = {x, y, width, height};
    return S_OK;
}

// Rect.Empty: an origin at +infinity and a negative infinite extent.
constexpr Rect EmptyRect() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {inf, inf, -inf, -inf};
}

enum class AsyncStatus : int32_t { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

struct IAsyncInfo : IInspectable {
    static constexpr GUID iid{0x00000036, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT get_Id(uint32_t* id) = 0;
    virtual HRESULT get_Status(AsyncStatus* status) = 0;
    virtual HRESULT get_ErrorCode(HRESULT* errorCode) = 0;
    virtual HRESULT Cancel() = 0;
    virtual HRESULT Close() = 0;
};

struct IAsyncAction;

struct AsyncActionCompletedHandler : IDelegate<IAsyncAction*, AsyncStatus> {
    static constexpr GUID iid{0xA4ED5C81, 0x76C9, 0x40BD, {0x8B, 0xE6, 0xB1, 0xD9, 0x0F, 0xB2, 0x0A, 0xE7}};
};

struct IAsyncAction : IInspectable {
    static constexpr GUID iid{0x5A648006, 0x843A, 0x4DA9, {0x86, 0x5B, 0x9D, 0x26, 0xE5, 0xDF, 0xAD, 0x7B}};
    // Set once; set after completion, the handler runs at once on the caller's thread.
    virtual HRESULT put_Completed(AsyncActionCompletedHandler* handler) = 0;
    virtual HRESULT get_Completed(AsyncActionCompletedHandler** handler) = 0;
    virtual HRESULT GetResults() = 0;
};

template <class T>
struct IAsyncOperation;

struct IAsyncOperationCompletedHandlerBase {
    static constexpr GUID iid{0xFCDCF02C, 0xE5D8, 0x4478, {0x91, 0x5A, 0x4D, 0x90, 0xB7, 0x4B, 0x83, 0xA5}};
};

template <class T>
struct AsyncOperationCompletedHandler : IDelegate<IAsyncOperation<T>*, AsyncStatus> {
    static constexpr GUID iid = ParameterizedIid<T>(IAsyncOperationCompletedHandlerBase::iid);
};

struct IAsyncOperationBase {
    static constexpr GUID iid{0x9FC2B0BB, 0xE446, 0x44E2, {0xAA, 0x61, 0x9C, 0xAB, 0x8F, 0x63, 0x6A, 0xF2}};
};

template <class T>
struct IAsyncOperation : IInspectable {
    static constexpr GUID iid = ParameterizedIid<T>(IAsyncOperationBase::iid);
    virtual HRESULT put_Completed(AsyncOperationCompletedHandler<T>* handler) = 0;
    virtual HRESULT get_Completed(AsyncOperationCompletedHandler<T>** handler) = 0;
    virtual HRESULT GetResults(T* results) = 0;
};

}  // namespace plat

PLAT_VALUE_SIG(plat::AsyncStatus, 0x1001);
