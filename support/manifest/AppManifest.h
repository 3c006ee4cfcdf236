// The application's manifest: which library serves each activatable class. Libraries
// are named relative to the program's directory, where the build puts them.
#pragma once

#include <platform/Activation.h>

#include <initializer_list>

namespace app {

struct Component {
    const char* library;
    std::initializer_list<const char16_t*> classes;
};

inline const std::initializer_list<Component>& Components() {
    static const std::initializer_list<Component> components = {
        {"libVelnar.Engine.WindowsPhone.so",
         {u"Velnar.Engine.VNInputEventArgs", u"Velnar.Engine.NotUsed._VNMachine",
          u"Velnar.Engine.NotUsed._VNVideoRenderer", u"Velnar.Engine.NotUsed._VNAudioSource",
          u"Velnar.Engine.NotUsed._VNMachineControl", u"Velnar.Engine.NotUsed._VNVideoSource",
          u"Velnar.Engine.VNObjectContext", u"Velnar.Engine.VNTimer"}},
        {"libVelnar.Video.WindowsPhone.so",
         {u"Velnar.Video.DeviceResources", u"Velnar.Video.Internal.StaticsVideoRenderer",
          u"Velnar.Video.Internal.StaticsVideoSource", u"Velnar.Video.VideoRenderer"}},
        {"libVelnar.Inputs.WindowsPhone.so",
         {u"Velnar.Inputs.VNInputGamepad", u"Velnar.Inputs.VNInputSource", u"Velnar.Inputs.VNGamepadEventArgs",
          u"Velnar.Inputs.VNInputHIDGamepad", u"Velnar.Inputs.VNInputHIDGamepadInfo", u"Velnar.Inputs.PointerInfo",
          u"Velnar.Inputs.VNInputTouchpad", u"Velnar.Inputs.VNInputKeyboard", u"Velnar.Inputs.VNInputController"}},
        {"libVelnar.Audio.WindowsPhone.so",
         {u"Velnar.Audio.AudioRenderer", u"Velnar.Audio.Internal.WhiteNoiseAudioSource"}},
    };
    return components;
}

inline HRESULT RegisterComponents() {
    for (const Component& c : Components())
        for (const char16_t* name : c.classes)
            if (HRESULT hr = RoRegisterActivatableClass(name, c.library); FAILED(hr)) return hr;
    return S_OK;
}

}  // namespace app
