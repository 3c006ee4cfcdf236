// XAML: the composable DependencyObject base class.
#pragma once

#include <platform/Dispatcher.h>

#include <string_view>

namespace plat {

// Runtime class names: the one place each is spelled.
inline constexpr char16_t kDependencyObjectClass[] = u"Windows.UI.Xaml.DependencyObject";

struct IDependencyObject : IInspectable {
    static constexpr GUID iid{0x5C526665, 0xF60E, 0x4912, {0xAF, 0x59, 0x5F, 0xE0, 0x68, 0x0F, 0x08, 0x9D}};
    virtual HRESULT get_Dispatcher(ICoreDispatcher** dispatcher) = 0;
};

// Factory of "Windows.UI.Xaml.DependencyObject". The inner object answers the base
// class's interfaces for the outer one; the composed instance is the outer's view of
// IDependencyObject (its references count on the outer object). Fault point
// "DependencyObject.CreateInstance".
struct IDependencyObjectFactory : IInspectable {
    static constexpr GUID iid{0x9A9D0EBE, 0x0E8C, 0x4E1C, {0x8A, 0xA5, 0x03, 0x8D, 0xE2, 0x26, 0x14, 0x52}};
    virtual HRESULT CreateInstance(IInspectable* outer, IInspectable** inner, IDependencyObject** instance) = 0;
};

}  // namespace plat
