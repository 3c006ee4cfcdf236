#pragma once

#include <Velnar/Engine/Contracts.h>
#include <runtime/Factories.h>

namespace Velnar::Engine {

// Carries one command through IVNInputSource::CommandRaised.
class VNInputEventArgs final
    : public rt::Object<VNInputEventArgs, IVNInputEventArgsPublicNonVirtuals, plat::IClosable> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Engine.VNInputEventArgs";
    using Factory = rt::PlainFactory<VNInputEventArgs>;

    HRESULT get_Command(VNInputCommands* value) override {
        return Call(value, [&] { return command_; });
    }
    // Any 32-bit value is kept as it is.
    HRESULT put_Command(VNInputCommands value) override {
        return Call([&] { command_ = value; });
    }

private:
    VNInputCommands command_ = VNInputCommands::Unknown;
};

}  // namespace Velnar::Engine
