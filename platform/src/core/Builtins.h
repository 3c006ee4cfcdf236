// Factories of the platform's own runtime classes.
#pragma once

#include <platform/Foundation.h>

namespace plat::detail {

HRESULT MakeDependencyObjectFactory(IActivationFactory** factory);  // "Windows.UI.Xaml.DependencyObject"
HRESULT MakeBufferFactory(IActivationFactory** factory);            // "Windows.Storage.Streams.Buffer"
HRESULT MakeDisplayInformationFactory(IActivationFactory** factory);  // "Windows.Graphics.Display.DisplayInformation"
HRESULT MakeMediaDeviceFactory(IActivationFactory** factory);       // "Windows.Media.Devices.MediaDevice"

}  // namespace plat::detail
