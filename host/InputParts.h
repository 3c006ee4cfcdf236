// What the input parts of the demo share: the pressed buttons of a port and the
// commands raised since the last frame, as printable text.
#pragma once

#include "Demo.h"

#include <Velnar/Engine/Contracts.h>
#include <Velnar/Inputs/InputInterfaces.h>

#include <mutex>
#include <string>

namespace demo {

// The button names of a port that read pressed ("-" for none).
inline std::string PortButtons(Velnar::Engine::IVNInputSource* source, int32_t port) {
    std::string pressed;
    for (int32_t id = 0; id < Velnar::Engine::kButtonSlotsPerPort; ++id) {
        int16_t state = 0;
        source->GetInputState(port, 1, 0, id, &state);
        if (!state) continue;
        std::string name = Narrow(ToText(static_cast<Velnar::Engine::VNGamepadButtons>(id)));
        if (name.rfind("JOYPAD_", 0) == 0) name.erase(0, 7);
        if (!pressed.empty()) pressed += ' ';
        pressed += name;
    }
    return pressed.empty() ? "-" : pressed;
}

// Commands raised on any thread, taken once per frame.
class CommandLog {
public:
    HRESULT Record(Velnar::Engine::IVNInputEventArgsPublicNonVirtuals* args) {
        Velnar::Engine::VNInputCommands command{};
        if (HRESULT hr = args->get_Command(&command); FAILED(hr)) return hr;
        std::lock_guard lock(mutex_);
        if (!commands_.empty()) commands_ += ' ';
        commands_ += Narrow(ToText(command));
        return S_OK;
    }
    std::string Take() {
        std::lock_guard lock(mutex_);
        std::string taken = commands_.empty() ? "-" : commands_;
        commands_.clear();
        return taken;
    }

private:
    std::mutex mutex_;
    std::string commands_;
};

}  // namespace demo
