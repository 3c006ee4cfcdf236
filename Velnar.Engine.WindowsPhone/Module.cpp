// The class table of Velnar.Engine.WindowsPhone, in its fixed order, and the exports.
#include "NotUsed/_VNAudioSource.h"
#include "NotUsed/_VNMachine.h"
#include "NotUsed/_VNMachineControl.h"
#include "NotUsed/_VNVideoRenderer.h"
#include "NotUsed/_VNVideoSource.h"
#include "VNInputEventArgs.h"
#include "VNObjectContext.h"
#include "VNTimer.h"

namespace {

using namespace Velnar::Engine;

// The unnamed namespace keeps the table private to this file, yet its name stays visible to the
// export macro below.
constexpr rt::ClassEntry kClasses[] = {
    rt::Entry<VNInputEventArgs>(),
    rt::Entry<NotUsed::VNMachinePlaceholder>(),
    rt::Entry<NotUsed::VNVideoRendererPlaceholder>(),
    rt::Entry<NotUsed::VNAudioSourcePlaceholder>(),
    rt::Entry<NotUsed::VNMachineControlPlaceholder>(),
    rt::Entry<NotUsed::VNVideoSourcePlaceholder>(),
    rt::Entry<VNObjectContext>(),
    rt::Entry<VNTimer>(),
};

}  // namespace

// Expanded at global scope, after the namespaces have closed; a class with no entry in kClasses is
// not in the table handed over here.
VELNAR_COMPONENT_EXPORTS(kClasses)
