/*
 * Answers the audio contract through AudioSourceProducer, which takes zero format fields, a null
 * buffer and a refusal of every format from NoAudio.
 */
#pragma once

#include "Answers.h"

#include <runtime/Factories.h>

namespace Velnar::Engine::NotUsed {

// "Velnar.Engine.NotUsed._VNAudioSource": a sample source without samples; no Close.
class VNAudioSourcePlaceholder final
    : public rt::Object<VNAudioSourcePlaceholder, AudioSourceProducer<VNAudioSourcePlaceholder>>,
      public NoAudio {
public:
    static constexpr std::u16string_view kName = u"Velnar.Engine.NotUsed._VNAudioSource";
    using Factory = rt::PlainFactory<VNAudioSourcePlaceholder>;

    void RaiseFormatChanged(IVNAudioSource* sender, IInspectable* args) { audioFormatChanged_.Raise(sender, args); }

private:
    // The producer calls AudioFormatChanged(), which is private here.
    friend class AudioSourceProducer<VNAudioSourcePlaceholder>;
    auto& AudioFormatChanged() { return audioFormatChanged_; }
    // Handlers added through the producer are the ones RaiseFormatChanged reaches.
    rt::EventSource<AudioFormatChangedHandler> audioFormatChanged_{this};
};

}  // namespace Velnar::Engine::NotUsed
