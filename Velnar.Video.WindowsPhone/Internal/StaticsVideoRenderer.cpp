/*
 * Prepares a text format and a brush from the native objects carried by the renderer context, then
 * draws one fixed string over the logical output area. The format comes from the DirectWrite
 * factory and the brush from the Direct2D context, so they are made in separate steps. Drawing
 * needs both and silently does nothing until they exist.
 */
#include "StaticsVideoRenderer.h"

namespace Velnar::Video::Internal {

using namespace plat;

namespace {

// The native object a context value carries; no reference is taken for it.
template <class I>
I* Native(Engine::IVNObjectContextPublicNonVirtuals* carrier) {
    int64_t value = 0;
    ThrowIfFailed(carrier->get_Value(&value));
    return reinterpret_cast<I*>(static_cast<intptr_t>(value));
}

}  // namespace

void StaticsVideoRenderer::MakeTextFormat() {
    if (!Context) return;
    Text = u"SETTINGS";
    ComPtr<Engine::IVNObjectContextPublicNonVirtuals> carrier;
    ThrowIfFailed(Context->get_DirectWriteFactory(carrier.Put()));
    auto* factory = Native<IDWriteFactory>(carrier.Get());
    if (!factory) return;
    // Cleared first, so that a failed creation leaves null for the check below and not the format
    // of an earlier call.
    TextFormat = nullptr;
    factory->CreateTextFormat(u"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                              DWRITE_FONT_STRETCH_NORMAL, 100.0f, u"en-US", TextFormat.Put());
    if (!TextFormat) return;
    TextFormat->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    TextFormat->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
}

void StaticsVideoRenderer::MakeBrush() {
    if (!Context) return;
    ComPtr<Engine::IVNObjectContextPublicNonVirtuals> carrier;
    ThrowIfFailed(Context->get_Direct2DContext(carrier.Put()));
    auto* context = Native<ID2D1DeviceContext>(carrier.Get());
    if (!context) return;
    TextBrush = nullptr;
    const D2D1_COLOR_F black{0, 0, 0, 1.0f};
    context->CreateSolidColorBrush(&black, nullptr, TextBrush.Put());
}

void StaticsVideoRenderer::DrawText() {
    if (!Context || !TextFormat || !TextBrush) return;
    ComPtr<Engine::IVNObjectContextPublicNonVirtuals> carrier;
    ThrowIfFailed(Context->get_Direct2DContext(carrier.Put()));
    auto* context = Native<ID2D1DeviceContext>(carrier.Get());
    if (!context) return;
    Size size{};
    ThrowIfFailed(Context->get_LogicalSize(&size));
    // The box spans the whole logical size, and the format's two centre alignments place the text
    // inside it: at 800 by 480 it is centred on (400, 240).
    const D2D1_RECT_F box{0, 0, size.Width, size.Height};
    context->DrawText(Text.data(), uint32_t(Text.size()), TextFormat.Get(), &box, TextBrush.Get(),
                      D2D1_DRAW_TEXT_OPTIONS_NONE, DWRITE_MEASURING_MODE_NATURAL);
}

// With Context empty, a later make or draw stops at its first check.
void StaticsVideoRenderer::OnClose() {
    Text.clear();
    TextBrush = nullptr;
    TextFormat = nullptr;
    Context = nullptr;
}

}  // namespace Velnar::Video::Internal
