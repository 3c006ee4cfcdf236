#pragma once

#include <Velnar/Engine/Contracts.h>
#include <runtime/Factories.h>

namespace Velnar::Engine {

// Carries an opaque 64-bit value (a native pointer, sign-extended) across components.
// It never interprets or releases what the value stands for.
class VNObjectContext final : public rt::Object<VNObjectContext, IVNObjectContextPublicNonVirtuals, plat::IClosable> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Engine.VNObjectContext";
    class Factory;

    VNObjectContext() = default;
    explicit VNObjectContext(int64_t value) : value_(value) {}

    HRESULT get_Value(int64_t* value) override {
        return Call(value, [&] { return value_; });
    }
    HRESULT put_Value(int64_t value) override {
        return Call([&] { value_ = value; });
    }

private:
    int64_t value_ = 0;
};

class VNObjectContext::Factory final
    : public rt::ActivationFactory<VNObjectContext::Factory, VNObjectContext, IVNObjectContextFactory> {
public:
    HRESULT CreateInstance(int64_t value, IVNObjectContextPublicNonVirtuals** instance) override {
        return Call(instance, [&] { return rt::Make<VNObjectContext>(value); });
    }
};

}  // namespace Velnar::Engine
