/*
 * Answers the video contract through VideoSourceProducer, which takes a 0 x 0 size and a null
 * frame buffer from NoVideo.
 */
#pragma once

#include "Answers.h"

#include <runtime/Factories.h>

namespace Velnar::Engine::NotUsed {

// "Velnar.Engine.NotUsed._VNVideoSource": a video source without frames.
class VNVideoSourcePlaceholder final
    : public rt::Object<VNVideoSourcePlaceholder, VideoSourceProducer<VNVideoSourcePlaceholder>, plat::IClosable>,
      public NoVideo {
public:
    static constexpr std::u16string_view kName = u"Velnar.Engine.NotUsed._VNVideoSource";
    using Factory = rt::PlainFactory<VNVideoSourcePlaceholder>;

    void RaiseFormatChanged(IVNVideoSource* sender, IInspectable* args) { videoFormatChanged_.Raise(sender, args); }

private:
    // Lets the producer call the private VideoFormatChanged().
    friend class VideoSourceProducer<VNVideoSourcePlaceholder>;
    auto& VideoFormatChanged() { return videoFormatChanged_; }
    // Shared by the producer's add and remove and by RaiseFormatChanged, so only handlers still
    // registered are meant to hear a raise.
    rt::EventSource<VideoFormatChangedHandler> videoFormatChanged_{this};
};

}  // namespace Velnar::Engine::NotUsed
