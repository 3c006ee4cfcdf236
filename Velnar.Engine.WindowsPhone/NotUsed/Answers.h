// Empty answers of the contract interfaces, shared by the placeholder classes. Each is
// listed in a class's interface list in place of its interface; D is the class, which
// gives the boundary and owns the event sources the answers name.
#pragma once

#include <Velnar/Engine/Contracts.h>
#include <runtime/Events.h>

namespace Velnar::Engine::NotUsed {

template <class D>
class VideoSourceAnswers : public IVNVideoSource {
public:
    HRESULT get_Width(int32_t* value) override { return Self().Call(value, [] { return 0; }); }
    HRESULT get_Height(int32_t* value) override { return Self().Call(value, [] { return 0; }); }
    HRESULT get_FrameBuffer(plat::IBuffer** value) override { return Self().Call(value, [] { return nullptr; }); }
    HRESULT add_FormatChanged(VideoFormatChangedHandler* handler, EventRegistrationToken* token) override {
        return Self().Call(token, [&] { return Self().videoFormatChanged_.Add(handler); });
    }
    HRESULT remove_FormatChanged(EventRegistrationToken token) override {
        return Self().Call([&] { Self().videoFormatChanged_.Remove(token); });
    }

private:
    D& Self() { return static_cast<D&>(*this); }
};

template <class D>
class AudioSourceAnswers : public IVNAudioSource {
public:
    HRESULT get_FormatTag(int32_t* value) override { return Self().Call(value, [] { return 0; }); }
    HRESULT get_Channels(int32_t* value) override { return Self().Call(value, [] { return 0; }); }
    HRESULT get_SampleRate(int32_t* value) override { return Self().Call(value, [] { return 0; }); }
    HRESULT get_BlockAlign(int32_t* value) override { return Self().Call(value, [] { return 0; }); }
    HRESULT get_BitsPerSample(int32_t* value) override { return Self().Call(value, [] { return 0; }); }
    HRESULT get_SampleBuffer(plat::IBuffer** value) override { return Self().Call(value, [] { return nullptr; }); }
    HRESULT add_FormatChanged(AudioFormatChangedHandler* handler, EventRegistrationToken* token) override {
        return Self().Call(token, [&] { return Self().audioFormatChanged_.Add(handler); });
    }
    HRESULT remove_FormatChanged(EventRegistrationToken token) override {
        return Self().Call([&] { Self().audioFormatChanged_.Remove(token); });
    }
    HRESULT SetFormat(int32_t, int32_t, int32_t, int32_t, int32_t, bool* accepted) override {
        return Self().Call(accepted, [] { return false; });
    }

private:
    D& Self() { return static_cast<D&>(*this); }
};

template <class D>
class MachineControlAnswers : public IVNMachineControl {
public:
    HRESULT get_Property1(bool* value) override { return Self().Call(value, [] { return false; }); }
    HRESULT Method1() override { return Self().Call([] {}); }
    HRESULT Method2() override { return Self().Call([] {}); }
    HRESULT Method3(int32_t, int32_t, bool* result) override { return Self().Call(result, [] { return false; }); }
    HRESULT Method4() override { return Self().Call([] {}); }
    HRESULT get_Property2(int32_t* value) override { return Self().Call(value, [] { return 0; }); }
    HRESULT Method5() override { return Self().Call([] {}); }
    HRESULT add_Event1(MachineEventHandler* handler, EventRegistrationToken* token) override {
        return Self().Call(token, [&] { return Self().event1_.Add(handler); });
    }
    HRESULT remove_Event1(EventRegistrationToken token) override {
        return Self().Call([&] { Self().event1_.Remove(token); });
    }

private:
    D& Self() { return static_cast<D&>(*this); }
};

}  // namespace Velnar::Engine::NotUsed
