/*
 * Stands in for both sides of the overlay contract: the drawing steps succeed without doing
 * anything, and the context getters report empty sizes, an empty rectangle and null carriers. With
 * no fields there is no order of calls to keep.
 */
#pragma once

#include <Velnar/Engine/NotUsed.h>
#include <runtime/Factories.h>

namespace Velnar::Engine::NotUsed {

// "Velnar.Engine.NotUsed._VNVideoRenderer": an overlay that draws nothing and a
// renderer context without a device. It has no state and no Close.
class VNVideoRendererPlaceholder final
    : public rt::Object<VNVideoRendererPlaceholder, I_VNVideoRendererPublicNonVirtuals, IVNVideoRenderer,
                        IVNVideoRendererContext> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Engine.NotUsed._VNVideoRenderer";
    using Factory = rt::PlainFactory<VNVideoRendererPlaceholder>;

    // The context is neither stored nor referenced, so its lifetime does not depend on this
    // object. These five methods return S_OK directly, having no result to write and nothing that
    // can throw.
    HRESULT SetRendererContext(IVNVideoRendererContext*) override { return S_OK; }
    HRESULT CreateIndependentResources() override { return S_OK; }
    HRESULT CreateDeviceResources() override { return S_OK; }
    HRESULT CreateSizeDependentResources() override { return S_OK; }
    HRESULT Render() override { return S_OK; }

    HRESULT get_OutputSize(plat::Size* value) override {
        return Call(value, [] { return plat::Size{0, 0}; });
    }
    HRESULT get_LogicalSize(plat::Size* value) override {
        return Call(value, [] { return plat::Size{0, 0}; });
    }
    HRESULT get_Direct2DFactory(IVNObjectContextPublicNonVirtuals** value) override { return NoContext(value); }
    HRESULT get_Direct2DDevice(IVNObjectContextPublicNonVirtuals** value) override { return NoContext(value); }
    HRESULT get_Direct2DContext(IVNObjectContextPublicNonVirtuals** value) override { return NoContext(value); }
    HRESULT get_DirectWriteFactory(IVNObjectContextPublicNonVirtuals** value) override { return NoContext(value); }
    HRESULT get_ImagingFactory(IVNObjectContextPublicNonVirtuals** value) override { return NoContext(value); }
    HRESULT get_VideoRect(plat::Rect* value) override {
        return Call(value, [] { return plat::EmptyRect(); });
    }

private:
    // One body for the five native-object getters. The result is a null carrier, not a carrier
    // holding 0, so a caller must test the pointer before reading its value.
    HRESULT NoContext(IVNObjectContextPublicNonVirtuals** value) {
        return Call(value, [] { return nullptr; });
    }
};

}  // namespace Velnar::Engine::NotUsed
