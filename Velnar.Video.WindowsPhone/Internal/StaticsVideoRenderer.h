// "Velnar.Video.Internal.StaticsVideoRenderer": the smallest overlay. It draws "SETTINGS"
// in black, centred over the whole output, through the renderer context it is given.
#pragma once

#include <Velnar/Engine/Contracts.h>
#include <Velnar/Video/VideoInterfaces.h>

#include <platform/D2D1.h>
#include <platform/DWrite.h>
#include <runtime/Factories.h>

#include <string>

namespace Velnar::Video::Internal {

class StaticsVideoRenderer final : public rt::Object<StaticsVideoRenderer, IStaticsVideoRendererPublicNonVirtuals,
                                                     plat::IClosable, Engine::IVNVideoRenderer> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Video.Internal.StaticsVideoRenderer";
    using Factory = rt::PlainFactory<StaticsVideoRenderer>;

    HRESULT SetRendererContext(Engine::IVNVideoRendererContext* context) override {
        return Call([&] { Context = rt::AgileRef<Engine::IVNVideoRendererContext>(context); });
    }
    HRESULT CreateIndependentResources() override {
        return Call([&] { MakeTextFormat(); });
    }
    HRESULT CreateDeviceResources() override {
        return Call([&] { MakeBrush(); });
    }
    HRESULT CreateSizeDependentResources() override {
        return Call([] {});
    }
    HRESULT Render() override {
        return Call([&] { DrawText(); });
    }

    void OnClose() override;

private:
    void MakeTextFormat();
    void MakeBrush();
    void DrawText();

    // Called by the video renderer, one member at a time, under its drawing and device
    // calls; the context carries the native objects for the duration of a call only.
    rt::AgileRef<Engine::IVNVideoRendererContext> Context;
    plat::ComPtr<plat::IDWriteTextFormat> TextFormat;
    plat::ComPtr<plat::ID2D1SolidColorBrush> TextBrush;
    std::u16string Text;
};

}  // namespace Velnar::Video::Internal
