// The platform's own runtime classes: the registry is built from this table, as a
// component's export is from its class table.
#pragma once

#include <platform/ApplicationView.h>
#include <platform/Audio.h>
#include <platform/DeviceEnumeration.h>
#include <platform/DisplayInformation.h>
#include <platform/Foundation.h>
#include <platform/GestureRecognizer.h>
#include <platform/Hid.h>
#include <platform/Streams.h>
#include <platform/Xaml.h>
#include <runtime/Factories.h>

namespace plat::detail {

// These makers are declared ahead of the table because it takes their addresses. Each has the same
// signature, which lets one entry type hold them all.
HRESULT MakeDependencyObjectFactory(IActivationFactory** factory);
HRESULT MakeBufferFactory(IActivationFactory** factory);
HRESULT MakeDisplayInformationFactory(IActivationFactory** factory);
HRESULT MakeMediaDeviceFactory(IActivationFactory** factory);
HRESULT MakeApplicationViewFactory(IActivationFactory** factory);
HRESULT MakeGestureRecognizerFactory(IActivationFactory** factory);
HRESULT MakeHidDeviceFactory(IActivationFactory** factory);
HRESULT MakeDeviceInformationFactory(IActivationFactory** factory);

// Pairs a class name with the function that makes its factory. A new class needs both a maker
// declared above and a row here, or a registry built from the table will not know it. Being
// inline, the table is one object however many source files include the header.
inline constexpr rt::ClassEntry kBuiltinClasses[] = {
    {kDependencyObjectClass, &MakeDependencyObjectFactory},
    {kBufferClass, &MakeBufferFactory},
    {kDisplayInformationClass, &MakeDisplayInformationFactory},
    {kMediaDeviceClass, &MakeMediaDeviceFactory},
    {kApplicationViewClass, &MakeApplicationViewFactory},
    {kGestureRecognizerClass, &MakeGestureRecognizerFactory},
    {kHidDeviceClass, &MakeHidDeviceFactory},
    {kDeviceInformationClass, &MakeDeviceInformationFactory},
};

}  // namespace plat::detail
