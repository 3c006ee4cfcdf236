// Collection interfaces. T is the ABI element type: a value, an interface pointer or
// HSTRING. Getters hand out new references (interfaces) or duplicates (strings).
#pragma once

#include <platform/Abi.h>

namespace plat {

// Declares the abstract collection interfaces that components pass across the ABI; no storage or
// algorithm lives here. A sequence is walked by asking an IIterable for an IIterator, or read by
// index through IVector and IVectorView, while IMap and IMapView look values up by key. Both
// mutable interfaces hand out their read-only counterpart through GetView. Callers reach these
// methods by vtable slot, so their declaration order is part of the contract.
template <class T>
struct IIterator : IInspectable {
    struct Base {
        static constexpr GUID iid{0x6A79E863, 0x4300, 0x459A, {0x99, 0x66, 0xCB, 0xB6, 0x60, 0x96, 0x3E, 0xE1}};
    };
    // The id is computed at compile time from Base::iid and T, so a QueryInterface names the
    // interface together with its element type. Changing Base::iid changes the id of every
    // instantiation.
    static constexpr GUID iid = ParameterizedIid<T>(Base::iid);
    virtual HRESULT get_Current(T* current) = 0;
    virtual HRESULT get_HasCurrent(bool* hasCurrent) = 0;
    virtual HRESULT MoveNext(bool* hasCurrent) = 0;
    // capacity is the room in items; actual reports how many were written, so read only that many.
    virtual HRESULT GetMany(uint32_t capacity, T* items, uint32_t* actual) = 0;
};

template <class T>
struct IIterable : IInspectable {
    struct Base {
        static constexpr GUID iid{0xFAA585EA, 0x6214, 0x4217, {0xAF, 0xDA, 0x7F, 0x46, 0xDE, 0x58, 0x69, 0xB3}};
    };
    static constexpr GUID iid = ParameterizedIid<T>(Base::iid);
    virtual HRESULT First(IIterator<T>** first) = 0;
};

template <class T>
struct IVectorView : IInspectable {
    struct Base {
        static constexpr GUID iid{0xBBE1FA4C, 0xB0E3, 0x4583, {0xBA, 0xEF, 0x1F, 0x1B, 0x2E, 0x48, 0x3E, 0x56}};
    };
    static constexpr GUID iid = ParameterizedIid<T>(Base::iid);
    virtual HRESULT GetAt(uint32_t index, T* item) = 0;
    virtual HRESULT get_Size(uint32_t* size) = 0;
    // found is separate because index 0 is a valid position and cannot double as "not there".
    virtual HRESULT IndexOf(T value, uint32_t* index, bool* found) = 0;
    virtual HRESULT GetMany(uint32_t startIndex, uint32_t capacity, T* items, uint32_t* actual) = 0;
};

template <class T>
struct IVector : IInspectable {
    struct Base {
        static constexpr GUID iid{0x913337E9, 0x11A1, 0x4345, {0xA3, 0xA2, 0x4E, 0x7F, 0x95, 0x6E, 0x22, 0x2D}};
    };
    static constexpr GUID iid = ParameterizedIid<T>(Base::iid);
    virtual HRESULT GetAt(uint32_t index, T* item) = 0;
    virtual HRESULT get_Size(uint32_t* size) = 0;
    // This slot sits between get_Size and IndexOf, so the layout differs from IVectorView from
    // here on. The two interfaces are unrelated types: get a view from this call, never by casting
    // the pointer.
    virtual HRESULT GetView(IVectorView<T>** view) = 0;
    virtual HRESULT IndexOf(T value, uint32_t* index, bool* found) = 0;
    virtual HRESULT SetAt(uint32_t index, T item) = 0;
    virtual HRESULT InsertAt(uint32_t index, T item) = 0;
    virtual HRESULT RemoveAt(uint32_t index) = 0;
    virtual HRESULT Append(T item) = 0;
    virtual HRESULT RemoveAtEnd() = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT GetMany(uint32_t startIndex, uint32_t capacity, T* items, uint32_t* actual) = 0;
    virtual HRESULT ReplaceAll(uint32_t count, T* items) = 0;
};

template <class K, class V>
struct IKeyValuePair : IInspectable {
    struct Base {
        static constexpr GUID iid{0x02B51929, 0xC1C4, 0x4A7E, {0x89, 0x40, 0x03, 0x12, 0xB5, 0xC1, 0x85, 0x00}};
    };
    // Both K and V enter the id, in that order, so swapping them asks for a different interface.
    static constexpr GUID iid = ParameterizedIid<K, V>(Base::iid);
    virtual HRESULT get_Key(K* key) = 0;
    virtual HRESULT get_Value(V* value) = 0;
};

template <class K, class V>
struct IMapView : IInspectable {
    struct Base {
        static constexpr GUID iid{0xE480CE40, 0xA338, 0x4ADA, {0xAD, 0xCF, 0x27, 0x22, 0x72, 0xE4, 0x8C, 0xB9}};
    };
    static constexpr GUID iid = ParameterizedIid<K, V>(Base::iid);
    virtual HRESULT Lookup(K key, V* value) = 0;
    virtual HRESULT get_Size(uint32_t* size) = 0;
    virtual HRESULT HasKey(K key, bool* found) = 0;
    virtual HRESULT Split(IMapView<K, V>** first, IMapView<K, V>** second) = 0;
};

template <class K, class V>
struct IMap : IInspectable {
    struct Base {
        static constexpr GUID iid{0x3C2925FE, 0x8519, 0x45C1, {0xAA, 0x79, 0x19, 0x7B, 0x67, 0x18, 0xC1, 0xC1}};
    };
    static constexpr GUID iid = ParameterizedIid<K, V>(Base::iid);
    // A missing key fails with E_BOUNDS.
    virtual HRESULT Lookup(K key, V* value) = 0;
    virtual HRESULT get_Size(uint32_t* size) = 0;
    // Lets a caller test for a key without Lookup's E_BOUNDS failure.
    virtual HRESULT HasKey(K key, bool* found) = 0;
    virtual HRESULT GetView(IMapView<K, V>** view) = 0;
    // replaced tells an overwritten entry from a newly added one.
    virtual HRESULT Insert(K key, V value, bool* replaced) = 0;
    virtual HRESULT Remove(K key) = 0;
    virtual HRESULT Clear() = 0;
};

}  // namespace plat
