#pragma once

#include "PadLayout.h"
#include "PointerInfo.h"
#include "VNInputSource.h"

#include <platform/D2D1.h>
#include <platform/GestureRecognizer.h>

#include <array>
#include <map>

namespace Velnar::Inputs {

// The on-screen gamepad: an input source whose buttons are drawn over the picture as an
// overlay of the video renderer and pressed by touching them. Fingers are followed
// through the window's pointer events and turned into one port's buttons once per frame
// (the hit test in UpdateFrame); in light-gun mode a press also aims at the picture, and
// a pinch of two fingers raises QuickLoad (spread) or QuickSave (pinched together).
//
// Locks: StateLock guards the contacts, the light gun, the layout, the renderer context
// and the Direct2D objects. The renderer calls the overlay members holding its device
// lock, which comes first. Commands are raised with no lock of the pad held.
class VNInputTouchpad final
    : public rt::Extends<VNInputTouchpad, VNInputSource, IVNInputTouchpadPublicNonVirtuals, Engine::IVNVideoRenderer> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Inputs.VNInputTouchpad";
    using Factory = rt::StaticsFactory<VNInputTouchpad, IVNInputTouchpadStatics>;

    VNInputTouchpad();

    HRESULT get_Port(int32_t* value) override { return Get(value, port_.load(std::memory_order_relaxed)); }
    HRESULT put_Port(int32_t value) override {
        return Call([&] { port_.store(value, std::memory_order_relaxed); });
    }
    HRESULT get_ExtraButtonPlacement(int32_t* value) override {
        return Get(value, extraButtonPlacement_.load(std::memory_order_relaxed));
    }
    HRESULT put_ExtraButtonPlacement(int32_t value) override {
        return Call([&] { extraButtonPlacement_.store(value, std::memory_order_relaxed); });
    }
    HRESULT get_FaceButtonStyle(int32_t* value) override {
        return Get(value, faceButtonStyle_.load(std::memory_order_relaxed));
    }
    HRESULT put_FaceButtonStyle(int32_t value) override {
        return Call([&] { faceButtonStyle_.store(value, std::memory_order_relaxed); });
    }
    HRESULT get_FaceButtonCount(int32_t* value) override {
        return Get(value, faceButtonCount_.load(std::memory_order_relaxed));
    }
    HRESULT put_FaceButtonCount(int32_t value) override {
        return Call([&] { faceButtonCount_.store(value, std::memory_order_relaxed); });
    }
    HRESULT get_ExtraButtonCount(int32_t* value) override {
        return Get(value, extraButtonCount_.load(std::memory_order_relaxed));
    }
    HRESULT put_ExtraButtonCount(int32_t value) override {
        return Call([&] { extraButtonCount_.store(value, std::memory_order_relaxed); });
    }
    HRESULT get_ShoulderMode(int32_t* value) override {
        return Get(value, shoulderMode_.load(std::memory_order_relaxed));
    }
    HRESULT put_ShoulderMode(int32_t value) override {
        return Call([&] { shoulderMode_.store(value, std::memory_order_relaxed); });
    }
    HRESULT get_VerticalOffsetPercent(int32_t* value) override {
        return Get(value, verticalOffsetPercent_.load(std::memory_order_relaxed));
    }
    HRESULT put_VerticalOffsetPercent(int32_t value) override {
        return Call([&] { verticalOffsetPercent_.store(ClampPercent(value), std::memory_order_relaxed); });
    }
    HRESULT get_ControlScale(float* value) override {
        return Get(value, controlScale_.load(std::memory_order_relaxed));
    }
    HRESULT put_ControlScale(float value) override {
        return Call([&] { controlScale_.store(ClampScale(value), std::memory_order_relaxed); });
    }
    HRESULT get_VerticalOffsetPercent2(int32_t* value) override {
        return Get(value, verticalOffsetPercent2_.load(std::memory_order_relaxed));
    }
    HRESULT put_VerticalOffsetPercent2(int32_t value) override {
        return Call([&] { verticalOffsetPercent2_.store(ClampPercent(value), std::memory_order_relaxed); });
    }
    HRESULT get_ControlScale2(float* value) override {
        return Get(value, controlScale2_.load(std::memory_order_relaxed));
    }
    HRESULT put_ControlScale2(float value) override {
        return Call([&] { controlScale2_.store(ClampScale(value), std::memory_order_relaxed); });
    }
    HRESULT get_Mirrored(bool* value) override { return Get(value, mirrored_.load(std::memory_order_relaxed)); }
    HRESULT put_Mirrored(bool value) override {
        return Call([&] { mirrored_.store(value, std::memory_order_relaxed); });
    }
    HRESULT get_LightGunMode(bool* value) override { return Get(value, lightGunMode_.load(std::memory_order_relaxed)); }
    HRESULT put_LightGunMode(bool value) override {
        return Call([&] { lightGunMode_.store(value, std::memory_order_relaxed); });
    }
    HRESULT get_PointerX(int32_t* value) override {
        return Get(value, Truncate(lightGunX_.load(std::memory_order_relaxed)));
    }
    HRESULT get_PointerY(int32_t* value) override {
        return Get(value, Truncate(lightGunY_.load(std::memory_order_relaxed)));
    }
    HRESULT get_IsPointerPressed(bool* value) override {
        return Get(value, lightGunPressed_.load(std::memory_order_relaxed));
    }
    HRESULT get_ScreenRect(plat::Rect* value) override {
        return Call(value, [&] { return Locked(screenRect_); });
    }
    HRESULT put_ScreenRect(plat::Rect value) override {
        return Call([&] { Store(screenRect_, value); });
    }
    HRESULT get_TouchOffset(plat::Point* value) override {
        return Call(value, [&] { return Locked(touchOffset_); });
    }
    HRESULT put_TouchOffset(plat::Point value) override {
        return Call([&] { Store(touchOffset_, ValidOffset(value)); });
    }

    // IVNVideoRenderer
    HRESULT SetRendererContext(Engine::IVNVideoRendererContext* context) override {
        return Call([&] { SetContext(context); });
    }
    HRESULT CreateIndependentResources() override {
        return Call([] {});
    }
    HRESULT CreateDeviceResources() override {
        return Call([&] { MakeBrushes(); });
    }
    HRESULT CreateSizeDependentResources() override {
        return Call([&] { LayOutForRenderer(); });
    }
    HRESULT Render() override {
        return Call([&] { Draw(); });
    }

    void OnClose() override;

    // The light gun's coordinates as the getters answer them: toward zero, saturated to
    // the Int32 range, NaN as 0.
    static int32_t Truncate(float value) noexcept;

protected:
    bool Attach(plat::ICoreWindow* window) override;
    void Reapply() override;
    void OnAttaching(plat::ICoreWindow* window) override;
    void OnAttached() override;
    void OnStateReset() override;
    void OnFrameUpdate() override;

private:
    static int32_t ClampPercent(int32_t v) noexcept { return v < 0 ? 0 : v > 100 ? 100 : v; }
    static float ClampScale(float v) noexcept;
    static plat::Point ValidOffset(plat::Point p) noexcept;
    template <class T>
    T Locked(const T& field) const {
        std::lock_guard lock(StateLock());
        return field;
    }
    template <class T>
    void Store(T& field, const T& value) {
        std::lock_guard lock(StateLock());
        field = value;
    }

    // The layout; StateLock held. withGeometry: also build the Direct2D geometry (on the
    // renderer's calls only); otherwise it follows at the renderer's next size step or
    // draw, so the renderer's Direct2D objects are used only on its own calls.
    void LayOut(bool withGeometry);
    void LayOutForRenderer();
    PadSettings ReadSettings() const;
    bool InLandscape();
    // StateLock held, on the renderer's calls.
    void BuildGeometry(plat::ID2D1DeviceContext* context);
    void DropGeometry() noexcept;
    void MakeBrushes();
    void Draw();
    void SetContext(Engine::IVNVideoRendererContext* context);

    void RemoveHandlers(plat::ICoreWindow* window, bool quiet);
    bool FromTarget(plat::ICoreWindow* sender) const;
    ComPtr<plat::IGestureRecognizer> Gestures() const;
    // A failed feed ends the gesture under way and goes on.
    static void Fed(plat::IGestureRecognizer* gestures, HRESULT fed);
    void OnPointerPressed(plat::ICoreWindow* sender, plat::IPointerEventArgs* args);
    void OnPointerMoved(plat::ICoreWindow* sender, plat::IPointerEventArgs* args);
    void OnPointerReleased(plat::ICoreWindow* sender, plat::IPointerEventArgs* args);
    void OnManipulationCompleted(plat::IGestureRecognizer* sender, plat::IManipulationCompletedEventArgs* args);
    void UpdateLightGun(plat::Point position);

    // Properties.
    std::atomic<int32_t> port_{0};
    std::atomic<int32_t> extraButtonPlacement_{0};
    std::atomic<int32_t> faceButtonStyle_{0};
    std::atomic<int32_t> faceButtonCount_{2};
    std::atomic<int32_t> extraButtonCount_{2};
    std::atomic<int32_t> shoulderMode_{0};
    std::atomic<int32_t> verticalOffsetPercent_{0};
    std::atomic<float> controlScale_{1.0f};
    std::atomic<int32_t> verticalOffsetPercent2_{0};
    std::atomic<float> controlScale2_{1.0f};
    std::atomic<bool> mirrored_{false};
    std::atomic<bool> lightGunMode_{false};
    plat::Rect screenRect_{0, 0, 256, 232};  // StateLock
    plat::Point touchOffset_{0, 0};          // StateLock

    // The overlay side, under StateLock.
    rt::AgileRef<Engine::IVNVideoRendererContext> context_;
    PadLayout layout_;  // not valid before the first layout and after a failed one
    // The view's orientation as last seen on a thread that has a view; unknown counts as
    // portrait.
    bool landscapeSeen_ = false;
    ComPtr<plat::ID2D1PathGeometry> controlGeometry_;  // the union of every shape
    std::array<ComPtr<plat::ID2D1EllipseGeometry>, PadLayout::kMaxSubAreas> faceGeometries_;
    ComPtr<plat::ID2D1Factory> geometryFactory_;  // the factory the geometry belongs to
    bool geometryStale_ = true;                   // the layout changed since it was built
    ComPtr<plat::ID2D1SolidColorBrush> fillBrush_;
    ComPtr<plat::ID2D1SolidColorBrush> outlineBrush_;
    std::array<ComPtr<plat::ID2D1SolidColorBrush>, 4> faceBrushes_;

    // The touch side.
    std::map<uint32_t, ComPtr<PointerInfo>> contacts_;  // StateLock; by pointer id
    bool touchSeen_ = false;                            // StateLock
    ComPtr<plat::IGestureRecognizer> gestures_;         // StateLock
    std::atomic<bool> lightGunPressed_{false};
    std::atomic<float> lightGunX_{0};
    std::atomic<float> lightGunY_{0};
    EventRegistrationToken pressedToken_{};
    EventRegistrationToken releasedToken_{};
    EventRegistrationToken movedToken_{};
    EventRegistrationToken exitedToken_{};
    EventRegistrationToken captureLostToken_{};
    EventRegistrationToken manipulationToken_{};
};

}  // namespace Velnar::Inputs
