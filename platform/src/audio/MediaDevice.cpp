// "Windows.Media.Devices.MediaDevice": a static class; its factory answers the statics.
#include "Device.h"

#include "core/Builtins.h"
#include "core/Faults.h"

#include <platform/sim/Audio.h>
#include <runtime/Factories.h>

namespace plat::detail {
namespace {

// Answers queries for the default render device from the state of the simulated device, and makes
// no instances.
class MediaDeviceFactory final : public rt::Object<MediaDeviceFactory, IActivationFactory, IMediaDeviceStatics> {
public:
    static std::u16string RuntimeClassName() { return rt::FactoryName(kMediaDeviceClass); }

    HRESULT GetDefaultAudioRenderId(AudioDeviceRole role, HSTRING* deviceId) override {
        return Call(deviceId, [&] {
            // An unknown role is refused before the fault point and the lock; both accepted roles
            // get the same id.
            if (role != AudioDeviceRole::Default && role != AudioDeviceRole::Communications) Throw(E_INVALIDARG);
            FaultPoint("MediaDevice.GetDefaultAudioRenderId");
            audio::Device& d = audio::TheDevice();
            std::lock_guard lock(d.mutex);
            // Once the device is removed there is no default to name, until a reset brings it
            // back.
            if (d.removed) Throw(E_NOTFOUND);
            return HString(sim::kDefaultAudioRenderId);
        });
    }
    HRESULT ActivateInstance(IInspectable** out) override {
        // The return type is written out because a body that only throws would deduce void.
        return Call(out, []() -> ComPtr<IInspectable> { Throw(E_NOTIMPL); });
    }
};

}  // namespace

HRESULT MakeMediaDeviceFactory(IActivationFactory** factory) { return rt::MakeFactory<MediaDeviceFactory>(factory); }

}  // namespace plat::detail
