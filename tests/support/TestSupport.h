// What every test binary shares: the manifest registered once, and activation by name
// the way a host does it.
#pragma once

#include <AppManifest.h>
#include <platform/ComPtr.h>
#include <platform/HString.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace test {

using plat::ComPtr;

// Registers the application's components (and the test component) before any test.
class ManifestEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
};

inline std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

inline std::u16string ClassName(IInspectable* object) {
    plat::HString name;
    if (FAILED(object->GetRuntimeClassName(name.Put()))) return u"<failed>";
    return std::u16string(name.View());
}

template <class I = plat::IActivationFactory>
HRESULT GetFactory(std::u16string_view className, ComPtr<I>& out) {
    plat::HString name(className);
    return RoGetActivationFactory(name.Get(), iid_of<I>, out.PutVoid());
}

// Activates className through its factory and asks for I; fails the test on error.
template <class I>
ComPtr<I> Activate(std::u16string_view className) {
    ComPtr<plat::IActivationFactory> factory;
    HRESULT hr = GetFactory(className, factory);
    EXPECT_EQ(hr, S_OK) << Narrow(className);
    if (FAILED(hr)) return nullptr;
    ComPtr<IInspectable> object;
    hr = factory->ActivateInstance(object.Put());
    EXPECT_EQ(hr, S_OK) << Narrow(className);
    if (FAILED(hr)) return nullptr;
    return object.TryAs<I>();
}

// DllCanUnloadNow of a loaded component, found the way the platform found it.
inline HRESULT CanUnloadNow(const char* library) {
    void* h = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (!h) return E_FAIL;
    auto fn = reinterpret_cast<DllCanUnloadNowFn>(dlsym(h, "DllCanUnloadNow"));
    HRESULT hr = fn ? fn() : E_FAIL;
    dlclose(h);
    return hr;
}

}  // namespace test
