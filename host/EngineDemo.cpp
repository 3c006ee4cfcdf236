// The engine contracts: a stopwatch, an object context and a placeholder machine.
#include "Demo.h"

#include <Velnar/Engine/Contracts.h>

#include <chrono>
#include <thread>

namespace {

using namespace Velnar::Engine;

// Exercises three engine classes in turn and prints what each answers. A timer is read around a
// short sleep, a context is made through its factory to carry a pointer value, and a machine is
// asked for several of its interfaces. A failed activation or factory lookup ends the part with 1,
// which main counts as a failure. Results of the other calls are just printed, so a wrong number
// shows in the output, not in the return code.
int Run() {
    auto timer = demo::Activate<IVNTimerPublicNonVirtuals>(u"Velnar.Engine.VNTimer");
    if (!timer) return 1;
    int64_t frequency = 0, start = 0;
    timer->get_Frequency(&frequency);
    timer->get_ElapsedTicks(&start);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int32_t ms = 0;
    timer->MillisecondsSince(start, &ms);
    std::printf("  VNTimer: frequency %lld counts/s, ~20 ms sleep measured as %d ms\n",
                static_cast<long long>(frequency), ms);

    plat::ComPtr<IVNObjectContextFactory> contexts;
    plat::HString name(u"Velnar.Engine.VNObjectContext");
    if (FAILED(RoGetActivationFactory(name.Get(), IVNObjectContextFactory::iid, contexts.PutVoid()))) return 1;
    plat::ComPtr<IVNObjectContextPublicNonVirtuals> context;
    contexts->CreateInstance(reinterpret_cast<intptr_t>(&frequency), context.Put());
    int64_t value = 0;
    context->get_Value(&value);
    std::printf("  VNObjectContext: carries 0x%llx (a pointer, not owned)\n", static_cast<unsigned long long>(value));

    auto machine = demo::Activate<IVNMachine>(u"Velnar.Engine.NotUsed._VNMachine");
    if (!machine) return 1;
    // Starting at -1 lets a getter that writes nothing show up in the output instead of passing
    // for a real 0.
    int32_t width = -1, rate = -1;
    machine.As<IVNVideoSource>()->get_Width(&width);
    machine.As<IVNAudioSource>()->get_SampleRate(&rate);
    bool accepted = true;
    machine.As<IVNAudioSource>()->SetFormat(1, 2, 48000, 16, 4, &accepted);
    std::printf("  _VNMachine placeholder: width %d, sample rate %d, SetFormat %s, input sink %s\n", width, rate,
                accepted ? "accepted" : "refused", machine.TryAs<IVNInputSink>() ? "answers" : "missing");
    return 0;
}

demo::RegisterPart part("engine", 0, &Run);

}  // namespace
