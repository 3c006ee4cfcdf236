#pragma once

#include "Answers.h"

#include <runtime/Factories.h>

namespace Velnar::Engine::NotUsed {

// "Velnar.Engine.NotUsed._VNMachine": a machine that is not there, with the four
// interfaces IVNMachine requires. No Close: its event sources end at destruction,
// Event1's first, then the audio one, then the video one.
class VNMachinePlaceholder final
    : public rt::Object<VNMachinePlaceholder, IVNMachine, MachineControlAnswers<VNMachinePlaceholder>,
                        VideoSourceProducer<VNMachinePlaceholder>, AudioSourceProducer<VNMachinePlaceholder>,
                        IVNInputSink>,
      public NoVideo,
      public NoAudio {
public:
    static constexpr std::u16string_view kName = u"Velnar.Engine.NotUsed._VNMachine";
    using Factory = rt::PlainFactory<VNMachinePlaceholder>;

    // One body for IVNInputSink::Method1 and IVNMachineControl::Method1: both do nothing.
    HRESULT Method1() override {
        return Call([] {});
    }

    void RaiseVideoFormatChanged(IVNVideoSource* sender, IInspectable* args) {
        videoFormatChanged_.Raise(sender, args);
    }
    void RaiseAudioFormatChanged(IVNAudioSource* sender, IInspectable* args) {
        audioFormatChanged_.Raise(sender, args);
    }
    void RaiseEvent1(IInspectable* sender, plat::IMap<HSTRING, HSTRING>* args) { event1_.Raise(sender, args); }

private:
    friend class MachineControlAnswers<VNMachinePlaceholder>;
    friend class VideoSourceProducer<VNMachinePlaceholder>;
    friend class AudioSourceProducer<VNMachinePlaceholder>;
    auto& VideoFormatChanged() { return videoFormatChanged_; }
    auto& AudioFormatChanged() { return audioFormatChanged_; }
    // Declaration order fixes the order of ending (the reverse).
    rt::EventSource<VideoFormatChangedHandler> videoFormatChanged_{this};
    rt::EventSource<AudioFormatChangedHandler> audioFormatChanged_{this};
    rt::EventSource<MachineEventHandler> event1_{this};
};

}  // namespace Velnar::Engine::NotUsed
