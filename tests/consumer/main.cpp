// Activates "Velnar.Engine.VNTimer" by name from an installed Velnar and reads its clock.
#include <Velnar/Engine/Contracts.h>

#include <platform/Activation.h>
#include <platform/ComPtr.h>
#include <platform/HString.h>

#include <cstdio>

int main() {
    static constexpr char16_t kTimer[] = u"Velnar.Engine.VNTimer";
    // The program does not sit beside the components, so the manifest names them absolutely.
    if (HRESULT hr = RoRegisterActivatableClass(kTimer, VELNAR_ENGINE_LIBRARY); FAILED(hr)) {
        std::printf("registering failed: 0x%08X\n", static_cast<unsigned>(hr));
        return 1;
    }
    plat::HStringReference name(kTimer);
    plat::ComPtr<IInspectable> object;
    if (HRESULT hr = RoActivateInstance(name.Get(), object.Put()); FAILED(hr)) {
        std::printf("activating %s failed: 0x%08X\n", VELNAR_ENGINE_LIBRARY, static_cast<unsigned>(hr));
        return 1;
    }
    auto timer = object.TryAs<Velnar::Engine::IVNTimerPublicNonVirtuals>();
    int64_t frequency = 0;
    if (!timer || FAILED(timer->get_Frequency(&frequency)) || frequency <= 0) {
        std::printf("the timer answered no frequency\n");
        return 1;
    }
    std::printf("activated Velnar.Engine.VNTimer from %s: %lld Hz\n", VELNAR_ENGINE_LIBRARY,
                static_cast<long long>(frequency));
    return 0;
}
