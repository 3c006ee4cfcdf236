// Interfaces of the test component, a small library built on the same machinery as the
// deliverables, so tests can reach machinery cases the deliverables don't show.
#pragma once

#include <platform/Foundation.h>

namespace Velnar::Testing {

struct IWidget;
using WidgetChangedHandler = plat::TypedEventHandler<IWidget*, IInspectable*>;

struct IWidget : IInspectable {
    static constexpr GUID iid{0x7E57A001, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
    virtual HRESULT get_Value(int32_t* value) = 0;
    virtual HRESULT put_Value(int32_t value) = 0;
    virtual HRESULT add_Changed(WidgetChangedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_Changed(EventRegistrationToken token) = 0;
    virtual HRESULT RaiseChanged() = 0;
    virtual HRESULT get_HandlerCount(int32_t* count) = 0;
    // Registers a handler bound to this widget's own member on other's Changed.
    virtual HRESULT Watch(IWidget* other) = 0;
    virtual HRESULT get_Seen(int32_t* count) = 0;  // calls of that handler
    virtual HRESULT Fail(HRESULT code) = 0;        // throws an exception carrying code
                                                   // (kFailUnknown: one of no known kind)
    virtual HRESULT put_RaiseOnClose(bool value) = 0;
};

inline constexpr HRESULT kFailUnknown = 0x7E57FFFF;

struct IWidgetStatics : IInspectable {
    static constexpr GUID iid{0x7E57A002, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
    using InstanceType = IWidget;
    virtual HRESULT get_Instance(IWidget** value) = 0;
};

// Memberless composable-factory interface of the abstract class.
struct IAbstractFactory : IInspectable {
    static constexpr GUID iid{0x7E57A003, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}};
};

struct IComposed : IInspectable {
    static constexpr GUID iid{0x7E57A004, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}};
    virtual HRESULT get_Tag(int32_t* value) = 0;
};

struct ILevel : IInspectable {
    static constexpr GUID iid{0x7E57A005, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}};
    virtual HRESULT get_Level(int32_t* value) = 0;
};

// Closes the probe from its close body, so a test sees the body run after the object
// itself is gone.
struct IProbed : IInspectable {
    static constexpr GUID iid{0x7E57A006, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06}};
    virtual HRESULT put_Probe(plat::IClosable* probe) = 0;
};

}  // namespace Velnar::Testing
