// Activation by runtime class name.
#pragma once

#include <platform/Abi.h>
#include <platform/Foundation.h>

extern "C" {
// The application's manifest: each activatable class name is served by the component
// library at libraryPath (a path relative to the running program's directory, or
// absolute). Registering a name again replaces its library.
PLAT_API HRESULT RoRegisterActivatableClass(const char16_t* className, const char* libraryPath);

// Loads the library on first use and asks its DllGetActivationFactory. A null or empty
// name fails with E_INVALIDARG, an unregistered one with REGDB_E_CLASSNOTREG.
// Fault point "RoGetActivationFactory".
PLAT_API HRESULT RoGetActivationFactory(HSTRING className, REFIID riid, void** factory);
PLAT_API HRESULT RoActivateInstance(HSTRING className, IInspectable** instance);

PLAT_API HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler);
}

// What every component library exports.
using DllGetActivationFactoryFn = HRESULT (*)(HSTRING activatableClassId, plat::IActivationFactory** factory);
using DllCanUnloadNowFn = HRESULT (*)();
