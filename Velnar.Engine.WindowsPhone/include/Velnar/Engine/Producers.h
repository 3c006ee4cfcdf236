// The boundary of the source contracts, written once. A class lists a producer in place
// of the interface and writes plain members that throw on failure:
//   video: Width(), Height(), FrameBuffer(), VideoFormatChanged() (its event source);
//   audio: FormatTag(), Channels(), SampleRate(), BlockAlign(), BitsPerSample(),
//          SampleBuffer(), AcceptFormat(tag, channels, rate, bits, align), AudioFormatChanged().
// D is the class; it gives the boundary (rt::Object) and befriends the producer when its
// members are private.
#pragma once

#include <Velnar/Engine/Contracts.h>
#include <runtime/Events.h>

namespace Velnar::Engine {

template <class D>
class VideoSourceProducer : public IVNVideoSource {
public:
    HRESULT get_Width(int32_t* value) override {
        return Self().Call(value, [&] { return Self().Width(); });
    }
    HRESULT get_Height(int32_t* value) override {
        return Self().Call(value, [&] { return Self().Height(); });
    }
    HRESULT get_FrameBuffer(plat::IBuffer** value) override {
        return Self().Call(value, [&] { return Self().FrameBuffer(); });
    }
    HRESULT add_FormatChanged(VideoFormatChangedHandler* handler, EventRegistrationToken* token) override {
        return Self().Call(token, [&] { return Self().VideoFormatChanged().Add(handler); });
    }
    HRESULT remove_FormatChanged(EventRegistrationToken token) override {
        return Self().Call([&] { Self().VideoFormatChanged().Remove(token); });
    }

private:
    D& Self() { return static_cast<D&>(*this); }
};

template <class D>
class AudioSourceProducer : public IVNAudioSource {
public:
    HRESULT get_FormatTag(int32_t* value) override {
        return Self().Call(value, [&] { return Self().FormatTag(); });
    }
    HRESULT get_Channels(int32_t* value) override {
        return Self().Call(value, [&] { return Self().Channels(); });
    }
    HRESULT get_SampleRate(int32_t* value) override {
        return Self().Call(value, [&] { return Self().SampleRate(); });
    }
    HRESULT get_BlockAlign(int32_t* value) override {
        return Self().Call(value, [&] { return Self().BlockAlign(); });
    }
    HRESULT get_BitsPerSample(int32_t* value) override {
        return Self().Call(value, [&] { return Self().BitsPerSample(); });
    }
    HRESULT get_SampleBuffer(plat::IBuffer** value) override {
        return Self().Call(value, [&] { return Self().SampleBuffer(); });
    }
    HRESULT add_FormatChanged(AudioFormatChangedHandler* handler, EventRegistrationToken* token) override {
        return Self().Call(token, [&] { return Self().AudioFormatChanged().Add(handler); });
    }
    HRESULT remove_FormatChanged(EventRegistrationToken token) override {
        return Self().Call([&] { Self().AudioFormatChanged().Remove(token); });
    }
    HRESULT SetFormat(int32_t formatTag, int32_t channels, int32_t sampleRate, int32_t bitsPerSample,
                      int32_t blockAlign, bool* accepted) override {
        return Self().Call(
            accepted, [&] { return Self().AcceptFormat(formatTag, channels, sampleRate, bitsPerSample, blockAlign); });
    }

private:
    D& Self() { return static_cast<D&>(*this); }
};

}  // namespace Velnar::Engine
