/*
 * Answers machine control with false, zero or no action through MachineControlAnswers, and adds
 * only the event source those answers work on.
 */
#pragma once

#include "Answers.h"

#include <runtime/Factories.h>

namespace Velnar::Engine::NotUsed {

// "Velnar.Engine.NotUsed._VNMachineControl".
class VNMachineControlPlaceholder final
    : public rt::Object<VNMachineControlPlaceholder, MachineControlAnswers<VNMachineControlPlaceholder>,
                        plat::IClosable> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Engine.NotUsed._VNMachineControl";
    using Factory = rt::PlainFactory<VNMachineControlPlaceholder>;

    void RaiseEvent1(IInspectable* sender, plat::IMap<HSTRING, HSTRING>* args) { event1_.Raise(sender, args); }

private:
    // The answers use event1_ directly, so renaming the field or dropping this friendship breaks
    // them.
    friend class MachineControlAnswers<VNMachineControlPlaceholder>;
    rt::EventSource<MachineEventHandler> event1_{this};
};

}  // namespace Velnar::Engine::NotUsed
