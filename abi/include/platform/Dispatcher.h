// The core dispatcher of the UI thread that the platform runs.
#pragma once

#include <platform/Foundation.h>

namespace plat {

// Runtime class names: the one place each is spelled.
inline constexpr char16_t kCoreDispatcherClass[] = u"Windows.UI.Core.CoreDispatcher";

enum class CoreDispatcherPriority : int32_t { Idle = -2, Low = -1, Normal = 0, High = 1 };

struct IDispatchedHandler : IDelegate<> {
    static constexpr GUID iid{0xD1F276C4, 0x98D8, 0x4636, {0xBF, 0x49, 0xEB, 0x79, 0x50, 0x75, 0x48, 0xE9}};
};

struct ICoreDispatcher : IInspectable {
    static constexpr GUID iid{0x60DB2FA8, 0xB705, 0x4FDE, {0xA7, 0xD6, 0xEB, 0xBB, 0x18, 0x91, 0xB3, 0x9E}};
    virtual HRESULT get_HasThreadAccess(bool* value) = 0;
    // Queues the handler for a later turn of the UI thread, never inline; higher
    // priorities run first, equal ones in order. The action completes after it ran.
    // Fault point "CoreDispatcher.RunAsync".
    virtual HRESULT RunAsync(CoreDispatcherPriority priority, IDispatchedHandler* handler, IAsyncAction** action) = 0;
};

}  // namespace plat

extern "C" {
// The dispatcher of the platform's UI thread (started on first use).
PLAT_API HRESULT PlatGetUiDispatcher(plat::ICoreDispatcher** dispatcher);
}
