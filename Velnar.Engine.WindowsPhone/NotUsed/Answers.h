// Empty answers of the contract interfaces, shared by the placeholder classes. The
// sources' answers are the engine's producers over empty plain members; the machine
// control's are written here, listed in a class's interface list in place of its
// interface (D is the class, which gives the boundary and owns the event source).
#pragma once

#include <Velnar/Engine/Contracts.h>
#include <Velnar/Engine/Producers.h>
#include <runtime/Events.h>

namespace Velnar::Engine::NotUsed {

// The empty plain members of the source producers: nothing to show or play.
struct NoVideo {
    int32_t Width() const { return 0; }
    int32_t Height() const { return 0; }
    std::nullptr_t FrameBuffer() const { return nullptr; }
};

struct NoAudio {
    int32_t FormatTag() const { return 0; }
    int32_t Channels() const { return 0; }
    int32_t SampleRate() const { return 0; }
    int32_t BlockAlign() const { return 0; }
    int32_t BitsPerSample() const { return 0; }
    std::nullptr_t SampleBuffer() const { return nullptr; }
    bool AcceptFormat(int32_t, int32_t, int32_t, int32_t, int32_t) const { return false; }
};

template <class D>
class MachineControlAnswers : public IVNMachineControl {
public:
    HRESULT get_Property1(bool* value) override {
        return Self().Call(value, [] { return false; });
    }
    HRESULT Method1() override {
        return Self().Call([] {});
    }
    HRESULT Method2() override {
        return Self().Call([] {});
    }
    HRESULT Method3(int32_t, int32_t, bool* result) override {
        return Self().Call(result, [] { return false; });
    }
    HRESULT Method4() override {
        return Self().Call([] {});
    }
    HRESULT get_Property2(int32_t* value) override {
        return Self().Call(value, [] { return 0; });
    }
    HRESULT Method5() override {
        return Self().Call([] {});
    }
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
