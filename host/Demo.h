// The demo host's parts: each shows one area of the system working, driven by name,
// and registers itself here so the parts stay in files of their own.
#pragma once

#include <platform/Activation.h>
#include <platform/ComPtr.h>
#include <platform/HString.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

inline std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// Activates className and asks for I; prints the failure and answers null on error.
template <class I>
plat::ComPtr<I> Activate(std::u16string_view className) {
    plat::HString name(className);
    plat::ComPtr<IInspectable> object;
    if (HRESULT hr = RoActivateInstance(name.Get(), object.Put()); FAILED(hr)) {
        std::printf("  activating %s failed: 0x%08X\n", Narrow(className).c_str(), static_cast<unsigned>(hr));
        return nullptr;
    }
    return object.TryAs<I>();
}

using DemoFn = int (*)();
struct DemoPart {
    const char* name;
    int order;  // parts run in this order
    DemoFn run;
};

inline std::vector<DemoPart>& Parts() {
    static std::vector<DemoPart> parts;
    return parts;
}

struct RegisterPart {
    RegisterPart(const char* name, int order, DemoFn run) { Parts().push_back({name, order, run}); }
};

}  // namespace demo
