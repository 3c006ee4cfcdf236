/*
 * Turns touches on a core window into button slots, light gun state and quick save or load
 * commands, and draws the matching pad with Direct2D. The pointer handlers record where each
 * finger is in contacts_, and once a frame OnFrameUpdate tests those positions against layout_ and
 * writes the buttons. BuildGeometry draws from the same layout_, so the picture and the hit zones
 * come from one computation. Contacts, layout, geometry, brushes and renderer context are shared
 * under StateLock, while the handlers feed the gesture recognizer outside it. A context must be
 * set and laid out before a pad button can be pressed or drawn.
 */
#include "VNInputTouchpad.h"

#include <platform/Activation.h>
#include <platform/ApplicationView.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace Velnar::Inputs {

namespace {

using Engine::IVNObjectContextPublicNonVirtuals;
using Engine::IVNVideoRendererContext;

// What the handlers need from one pointer event. The point object is kept beside its id and
// position because the recognizer is fed the object itself.
struct PointerSample {
    ComPtr<plat::IPointerPoint> point;
    uint32_t id;
    plat::Point position;
};

// Missing args or a missing point throws E_POINTER. The handlers call this before they take
// StateLock, so a failed read leaves contacts_ as it was.
PointerSample ReadCurrent(plat::IPointerEventArgs* args) {
    if (!args) plat::Throw(E_POINTER);
    PointerSample s{};
    plat::ThrowIfFailed(args->get_CurrentPoint(s.point.Put()));
    if (!s.point) plat::Throw(E_POINTER);
    plat::ThrowIfFailed(s.point->get_PointerId(&s.id));
    plat::ThrowIfFailed(s.point->get_Position(&s.position));
    return s;
}

plat::Point Less(plat::Point p, plat::Point offset) { return {p.X - offset.X, p.Y - offset.Y}; }

bool Finite(plat::Point p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// The native pointer a context carries; null for none.
template <class T>
T* NativeOf(HRESULT (IVNVideoRendererContext::*get)(IVNObjectContextPublicNonVirtuals**),
            IVNVideoRendererContext* context) {
    // The pointer travels as a 64-bit integer inside the carrier. No reference is added to it
    // here, so the result is borrowed: callers must not release it or keep it past the call.
    ComPtr<IVNObjectContextPublicNonVirtuals> carrier;
    plat::ThrowIfFailed((context->*get)(carrier.Put()));
    if (!carrier) return nullptr;
    int64_t value = 0;
    plat::ThrowIfFailed(carrier->get_Value(&value));
    return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
}

// The integer is read back as ID2D1DeviceContext1, the type it has to have been stored as, and
// only then converted to the base interface.
plat::ID2D1DeviceContext* DeviceContextOf(IVNVideoRendererContext* context) {
    return NativeOf<plat::ID2D1DeviceContext1>(&IVNVideoRendererContext::get_Direct2DContext, context);
}

ComPtr<plat::ID2D1Factory> FactoryOf(plat::ID2D1DeviceContext* context) {
    ComPtr<plat::ID2D1Factory> factory;
    plat::ThrowIfFailed(context->GetFactory(factory.Put()));
    return factory;
}

// The union of a path so far with one more shape, written into a new path.
ComPtr<plat::ID2D1PathGeometry> Unite(plat::ID2D1Factory* factory, plat::ID2D1Geometry* so,
                                      plat::ID2D1Geometry* shape) {
    // A Direct2D path can be opened for writing only once, so a growing union needs a new path at
    // each step. The sink has to be closed before the path can be used.
    ComPtr<plat::ID2D1PathGeometry> path;
    plat::ThrowIfFailed(factory->CreatePathGeometry(path.Put()));
    ComPtr<plat::ID2D1GeometrySink> sink;
    plat::ThrowIfFailed(path->Open(sink.Put()));
    plat::ThrowIfFailed(so->CombineWithGeometry(shape, plat::D2D1_COMBINE_MODE_UNION, nullptr, 0.0f, sink.Get()));
    plat::ThrowIfFailed(sink->Close());
    return path;
}

ComPtr<plat::ID2D1PathGeometry> MakeCross(plat::ID2D1Factory* factory, const PadLayout& layout) {
    ComPtr<plat::ID2D1PathGeometry> path;
    plat::ThrowIfFailed(factory->CreatePathGeometry(path.Put()));
    ComPtr<plat::ID2D1GeometrySink> sink;
    plat::ThrowIfFailed(path->Open(sink.Put()));
    const auto& corners = layout.Cross();
    // The first corner starts the figure and AddLines gets the rest, so n corners give n - 1
    // lines. The closed end draws the last edge back to the first corner.
    plat::ThrowIfFailed(sink->BeginFigure(corners[0], plat::D2D1_FIGURE_BEGIN_FILLED));
    plat::ThrowIfFailed(sink->AddLines(corners.data() + 1, static_cast<uint32_t>(corners.size() - 1)));
    plat::ThrowIfFailed(sink->EndFigure(plat::D2D1_FIGURE_END_CLOSED));
    plat::ThrowIfFailed(sink->Close());
    return path;
}

}  // namespace

// Only pinch scaling is switched on in the recognizer. Its completion event is not subscribed here
// but in OnAttached, together with the window's pointer events.
VNInputTouchpad::VNInputTouchpad() {
    ComPtr<plat::IActivationFactory> factory;
    plat::ThrowIfFailed(RoGetActivationFactory(plat::HStringReference(plat::kGestureRecognizerClass).Get(),
                                               plat::IActivationFactory::iid, factory.PutVoid()));
    ComPtr<IInspectable> recognizer;
    plat::ThrowIfFailed(factory->ActivateInstance(recognizer.Put()));
    gestures_ = recognizer.As<plat::IGestureRecognizer>();
    plat::ThrowIfFailed(gestures_->put_GestureSettings(plat::GestureSettings::ManipulationScale));
}

void VNInputTouchpad::OnClose() {
    // No handler reaches the pad after this: the registrations go, and a dispatch that
    // took its handlers before finds the pad closed.
    RemoveHandlers(TargetWindow().Get(), true);
    // RemoveHandlers had to run first, as it still needs gestures_. These locals take the members
    // over under the lock and let go of them when the function returns, after this function has
    // given the lock up.
    rt::AgileRef<Engine::IVNVideoRendererContext> context;
    ComPtr<plat::IGestureRecognizer> gestures;
    std::map<uint32_t, ComPtr<PointerInfo>> contacts;
    {
        std::lock_guard lock(StateLock());
        context = std::move(context_);
        gestures = std::move(gestures_);
        contacts.swap(contacts_);
        DropGeometry();
        fillBrush_ = nullptr;
        outlineBrush_ = nullptr;
        for (auto& brush : faceBrushes_) brush = nullptr;
        layout_ = PadLayout();
    }
    VNInputSource::OnClose();
}

// Casting a float outside the int32_t range is undefined, so the ends are handled first. The upper
// bound is written as 2^31 because INT32_MAX has no exact float value. Fractions drop toward zero:
// 3.9 gives 3 and -3.9 gives -3.
int32_t VNInputTouchpad::Truncate(float value) noexcept {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

float VNInputTouchpad::ClampScale(float v) noexcept {
    if (std::isnan(v)) return 1.0f;
    return v < 0.75f ? 0.75f : v > 1.25f ? 1.25f : v;
}

// Each axis is judged by itself: (NaN, 12) becomes (0, 12). Infinity passes through; a contact
// position that ends up infinite is skipped by OnFrameUpdate.
plat::Point VNInputTouchpad::ValidOffset(plat::Point p) noexcept {
    return {std::isnan(p.X) ? 0.0f : p.X, std::isnan(p.Y) ? 0.0f : p.Y};
}

// ---- layout and drawing ----

PadSettings VNInputTouchpad::ReadSettings() const {
    // Each setting is loaded once into the copy, so one layout works from a single value of each
    // even if a setter runs meanwhile.
    PadSettings s;
    s.controlScale = controlScale_.load(std::memory_order_relaxed);
    s.verticalOffsetPercent = verticalOffsetPercent_.load(std::memory_order_relaxed);
    s.mirrored = mirrored_.load(std::memory_order_relaxed);
    s.shoulderMode = shoulderMode_.load(std::memory_order_relaxed);
    s.faceButtonCount = faceButtonCount_.load(std::memory_order_relaxed);
    s.faceButtonStyle = faceButtonStyle_.load(std::memory_order_relaxed);
    s.extraButtonCount = extraButtonCount_.load(std::memory_order_relaxed);
    s.extraButtonPlacement = extraButtonPlacement_.load(std::memory_order_relaxed);
    s.rotation = Rotation();
    auto ids = ButtonIds();
    plat::ThrowIfFailed(ids->get_Size(&s.buttonIdCount));
    // The vector may hold more ids than the array has room for. The extra ones are not copied, yet
    // buttonIdCount keeps the full size unless a read fails; a failure at index 3 makes it 3.
    for (uint32_t i = 0; i < s.buttonIdCount && i < s.buttonIds.size(); ++i) {
        VNGamepadButtons id{};
        // The vector may shrink meanwhile: the entries read are all the layout uses.
        if (FAILED(ids->GetAt(i, &id))) {
            s.buttonIdCount = i;
            break;
        }
        s.buttonIds[i] = static_cast<int32_t>(id);
    }
    return s;
}

// Writes landscapeSeen_ as well as reading it, so it relies on the StateLock that the callers of
// LayOut hold.
bool VNInputTouchpad::InLandscape() {
    ComPtr<plat::IApplicationViewStatics> statics;
    plat::ThrowIfFailed(RoGetActivationFactory(plat::HStringReference(plat::kApplicationViewClass).Get(),
                                               plat::IApplicationViewStatics::iid, statics.PutVoid()));
    ComPtr<plat::IApplicationView> view;
    plat::ThrowIfFailed(statics->GetForCurrentView(view.Put()));
    // A thread without a view (the host's) lays out as the view was last seen, so the
    // margin does not depend on which thread asks.
    if (view) {
        plat::ApplicationViewOrientation orientation{};
        plat::ThrowIfFailed(view->get_Orientation(&orientation));
        landscapeSeen_ = orientation == plat::ApplicationViewOrientation::Landscape;
    }
    return landscapeSeen_;
}

void VNInputTouchpad::LayOut(bool withGeometry) {
    // Whatever fails below leaves no layout: the hit test presses nothing and nothing is
    // drawn until a layout succeeds.
    layout_ = PadLayout();
    // Set before anything can fail or return. Geometry of the previous layout may still exist, and
    // this flag makes the next Draw replace it.
    geometryStale_ = true;
    auto context = context_;
    if (!context) return;
    plat::Size size{};
    plat::ThrowIfFailed(context->get_LogicalSize(&size));
    const bool landscape = InLandscape();
    layout_ = PadLayout::Make(ReadSettings(), size.Width, size.Height, landscape);
    // Without geometry the layout already serves the hit test, and Draw makes the shapes later.
    // With it, a context that carries no device context yet is no error; building is just left to
    // Draw.
    if (withGeometry)
        if (plat::ID2D1DeviceContext* target = DeviceContextOf(context.Get())) BuildGeometry(target);
}

void VNInputTouchpad::LayOutForRenderer() {
    std::lock_guard lock(StateLock());
    LayOut(true);
}

// Clearing the factory matters as much as clearing the shapes: a null geometryFactory_ never
// equals the target's factory, so the next Draw builds again.
void VNInputTouchpad::DropGeometry() noexcept {
    controlGeometry_ = nullptr;
    for (auto& g : faceGeometries_) g = nullptr;
    geometryFactory_ = nullptr;
}

// Made with the factory of the context it is drawn in: geometry of another factory does
// not draw there.
void VNInputTouchpad::BuildGeometry(plat::ID2D1DeviceContext* target) {
    DropGeometry();
    geometryStale_ = false;
    // An invalid layout returns with geometryFactory_ still null. Draw therefore comes back here
    // each frame, at little cost, until a layout is valid.
    if (!layout_.Valid()) return;
    auto factory = FactoryOf(target);
    // Collected locally and moved into the member only after every shape succeeded, so a failure
    // halfway cannot leave some faces drawable and others not.
    std::array<ComPtr<plat::ID2D1EllipseGeometry>, PadLayout::kMaxSubAreas> faces;
    // A creation that fails leaves no geometry at all, until the next layout or device.
    const HRESULT built = rt::Guard([&] {
        ComPtr<plat::ID2D1PathGeometry> so = MakeCross(factory.Get(), layout_);
        for (int32_t i = 0; i < layout_.ShapeCount(); ++i) {
            const PadLayout::Shape& s = layout_.ShapeAt(i);
            ComPtr<plat::ID2D1Geometry> shape;
            if (s.circle) {
                ComPtr<plat::ID2D1EllipseGeometry> circle;
                plat::ThrowIfFailed(factory->CreateEllipseGeometry(&s.ellipse, circle.Put()));
                // A circle is used twice: merged into the whole outline, and kept under its
                // sub-area index so that Draw can colour it separately.
                faces[static_cast<size_t>(s.subArea)] = circle;
                shape = circle;
            } else {
                ComPtr<plat::ID2D1RoundedRectangleGeometry> bar;
                plat::ThrowIfFailed(factory->CreateRoundedRectangleGeometry(&s.bar, bar.Put()));
                shape = bar;
            }
            // All shapes are merged into one path because the fill is half transparent. Filled one
            // by one, overlapping shapes would come out darker where they meet and show outlines
            // inside each other.
            so = Unite(factory.Get(), so.Get(), shape.Get());
        }
        controlGeometry_ = std::move(so);
    });
    // Tried for this factory either way: a failure is not tried again every frame.
    geometryFactory_ = std::move(factory);
    if (FAILED(built)) {
        controlGeometry_ = nullptr;
        return;
    }
    faceGeometries_ = std::move(faces);
}

// Brushes belong to the device they were made on, so this has to run again whenever the renderer
// gets a new one. Each call that finds a device context replaces all six.
void VNInputTouchpad::MakeBrushes() {
    std::lock_guard lock(StateLock());
    auto context = context_;
    if (!context) return;
    plat::ID2D1DeviceContext* target = DeviceContextOf(context.Get());
    if (!target) return;
    // A brush that cannot be made stays empty, and what it would paint is not painted.
    auto make = [&](plat::D2D1_COLOR_F colour, ComPtr<plat::ID2D1SolidColorBrush>& brush) {
        // The old brush goes first, so a failed creation leaves the slot empty and not holding a
        // brush of an earlier device.
        brush = nullptr;
        ComPtr<plat::ID2D1SolidColorBrush> made;
        if (SUCCEEDED(target->CreateSolidColorBrush(&colour, nullptr, made.Put()))) brush = std::move(made);
    };
    make({0, 0, 0, 0.5f}, fillBrush_);
    make({1, 1, 1, 0.8f}, outlineBrush_);
    // Green, yellow, blue and red, in the order that the index returned by FaceColour selects
    // them.
    make({0, 1, 0, 0.5f}, faceBrushes_[0]);
    make({1, 1, 0, 0.5f}, faceBrushes_[1]);
    make({0, 0, 1, 0.5f}, faceBrushes_[2]);
    make({1, 0, 0, 0.5f}, faceBrushes_[3]);
}

// Issues drawing calls only, with no BeginDraw or EndDraw, so the caller must have a drawing pass
// open on the context. A disabled pad is not drawn, just as OnFrameUpdate presses nothing for it.
void VNInputTouchpad::Draw() {
    if (!IsEnabled()) return;
    std::lock_guard lock(StateLock());
    auto context = context_;
    if (!context) return;
    plat::ID2D1DeviceContext* target = DeviceContextOf(context.Get());
    if (!target) return;
    // Laid out again by ReapplyMapping, or drawn into a context of another factory: the
    // geometry is made again here, on the renderer's own call.
    if (geometryStale_ || geometryFactory_ != FactoryOf(target)) BuildGeometry(target);
    if (!controlGeometry_) return;
    if (fillBrush_) target->FillGeometry(controlGeometry_.Get(), fillBrush_.Get(), nullptr);
    if (outlineBrush_) target->DrawGeometry(controlGeometry_.Get(), outlineBrush_.Get(), 1.0f, nullptr);
    if (!layout_.ColourFaces()) return;
    // The coloured faces are the first four sub-areas of region 1. If that region starts at 6,
    // they are 6 to 9; indices outside the array are skipped.
    const int32_t first = layout_.RegionAt(1).first;
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t index = first + k;
        if (index < 0 || index >= PadLayout::kMaxSubAreas) continue;
        auto* face = faceGeometries_[static_cast<size_t>(index)].Get();
        auto* brush = faceBrushes_[static_cast<size_t>(layout_.FaceColour(k))].Get();
        // A sub-area that was not laid out as a circle has no entry here and keeps only the common
        // fill.
        if (!face) continue;
        if (brush) target->FillGeometry(face, brush, nullptr);
        if (outlineBrush_) target->DrawGeometry(face, outlineBrush_.Get(), 2.0f, nullptr);
    }
}

// Only the reference is exchanged; nothing is laid out or painted again here. With a null context
// LayOut, MakeBrushes, Draw and UpdateLightGun return before they touch the renderer.
void VNInputTouchpad::SetContext(Engine::IVNVideoRendererContext* context) {
    rt::AgileRef<Engine::IVNVideoRendererContext> previous(context);  // released outside the lock
    std::lock_guard lock(StateLock());
    std::swap(previous, context_);
}

// ---- attachment ----

bool VNInputTouchpad::Attach(plat::ICoreWindow* window) {
    // The order is fixed: OnAttaching finds the old window through TargetWindow to unregister from
    // it, and OnAttached finds the new one the same way. A null window therefore simply detaches.
    OnAttaching(window);
    SetTargetWindow(window);
    OnAttached();
    return true;
}

void VNInputTouchpad::Reapply() {
    std::lock_guard lock(StateLock());
    auto window = TargetWindow();
    if (!window) return;
    bool visible = false;
    plat::ThrowIfFailed(window->get_Visible(&visible));
    // A hidden window keeps its present layout. Geometry is left to Draw, since this call need not
    // come from the renderer.
    if (visible) LayOut(false);
}

void VNInputTouchpad::OnAttaching(plat::ICoreWindow*) {
    auto window = TargetWindow();
    if (!window) return;
    // A removal that fails throws from here, before Attach has changed the target, so the old
    // window stays recorded along with the tokens not yet removed.
    RemoveHandlers(window.Get(), false);
    // Fingers on the old window will send no more events to this pad, so the buttons and contacts
    // they left are cleared.
    Reset();
}

void VNInputTouchpad::OnAttached() {
    auto window = TargetWindow();
    if (!window) return;
    using Add = HRESULT (plat::ICoreWindow::*)(plat::PointerEventHandler*, EventRegistrationToken*);
    using Handler = void (VNInputTouchpad::*)(plat::ICoreWindow*, plat::IPointerEventArgs*);
    // Exit and capture loss share the release handler, because a finger may end that way without a
    // release and would otherwise stay in contacts_ and keep its button down.
    const std::tuple<Add, Handler, EventRegistrationToken*> registrations[] = {
        {&plat::ICoreWindow::add_PointerPressed, &VNInputTouchpad::OnPointerPressed, &pressedToken_},
        {&plat::ICoreWindow::add_PointerReleased, &VNInputTouchpad::OnPointerReleased, &releasedToken_},
        {&plat::ICoreWindow::add_PointerMoved, &VNInputTouchpad::OnPointerMoved, &movedToken_},
        {&plat::ICoreWindow::add_PointerExited, &VNInputTouchpad::OnPointerReleased, &exitedToken_},
        {&plat::ICoreWindow::add_PointerCaptureLost, &VNInputTouchpad::OnPointerReleased, &captureLostToken_},
    };
    // Each token is stored as soon as its registration succeeds. If a later one throws,
    // RemoveHandlers can still undo those already made.
    for (const auto& [add, handler, token] : registrations) {
        EventRegistrationToken added{};
        plat::ThrowIfFailed(
            (window.Get()->*add)(rt::WeakHandler<plat::PointerEventHandler>(this, handler).Get(), &added));
        *token = added;
    }
    if (auto gestures = Gestures()) {
        EventRegistrationToken added{};
        plat::ThrowIfFailed(gestures->add_ManipulationCompleted(
            rt::WeakHandler<plat::ManipulationCompletedHandler>(this, &VNInputTouchpad::OnManipulationCompleted).Get(),
            &added));
        manipulationToken_ = added;
    }
}

// In this order; a failure ends the removal and is thrown, unless quiet (Close), which
// goes on past it. A removed registration's token is zeroed.
void VNInputTouchpad::RemoveHandlers(plat::ICoreWindow* window, bool quiet) {
    using Remove = HRESULT (plat::ICoreWindow::*)(EventRegistrationToken);
    const std::pair<EventRegistrationToken*, Remove> registrations[] = {
        {&captureLostToken_, &plat::ICoreWindow::remove_PointerCaptureLost},
        {&exitedToken_, &plat::ICoreWindow::remove_PointerExited},
        {&movedToken_, &plat::ICoreWindow::remove_PointerMoved},
        {&releasedToken_, &plat::ICoreWindow::remove_PointerReleased},
        {&pressedToken_, &plat::ICoreWindow::remove_PointerPressed},
    };
    // A zero token means not registered, which makes a second removal harmless. In quiet mode the
    // token is zeroed even when the call failed.
    auto remove = [&](EventRegistrationToken& token, auto&& call) {
        if (token.value == 0) return;
        const HRESULT hr = call(token);
        if (FAILED(hr) && !quiet) plat::Throw(hr);
        token = {};
    };
    // Without a window the pointer tokens stay as they are, and only the recognizer's registration
    // is removed.
    if (window)
        for (const auto& registration : registrations)
            remove(*registration.first, [&](EventRegistrationToken t) { return (window->*registration.second)(t); });
    if (auto gestures = Gestures())
        remove(manipulationToken_, [&](EventRegistrationToken t) { return gestures->remove_ManipulationCompleted(t); });
}

void VNInputTouchpad::OnStateReset() {
    // Reset calls this hook without the lock, so it is taken here. A finger still down after the
    // clearing is ignored, moves included, until it is pressed anew.
    std::lock_guard lock(StateLock());
    lightGunPressed_.store(false, std::memory_order_relaxed);
    contacts_.clear();
}

// ---- touches ----

bool VNInputTouchpad::FromTarget(plat::ICoreWindow* sender) const {
    // Drops events from a window that is no longer the target, such as one already on its way when
    // Attach switched.
    auto window = TargetWindow();
    return window && plat::SameObject(window.Get(), sender);
}

// The caller gets a reference of its own, so the recognizer outlives the call even if OnClose runs
// meanwhile. After OnClose the result is null, which callers test for.
ComPtr<plat::IGestureRecognizer> VNInputTouchpad::Gestures() const { return Locked(gestures_); }

// A rejected event ends the gesture in progress, so the recognizer does not carry on from a broken
// sequence. The feed error itself is swallowed; only a failing CompleteGesture throws.
void VNInputTouchpad::Fed(plat::IGestureRecognizer* gestures, HRESULT fed) {
    if (FAILED(fed)) plat::ThrowIfFailed(gestures->CompleteGesture());
}

// The recognizer is fed without StateLock: a pinch it completes raises its command at
// once, and the command's handlers may call back into the pad.
void VNInputTouchpad::OnPointerPressed(plat::ICoreWindow* sender, plat::IPointerEventArgs* args) {
    if (IsClosed() || !FromTarget(sender)) return;
    const PointerSample p = ReadCurrent(args);
    if (auto gestures = Gestures()) Fed(gestures.Get(), gestures->ProcessDownEvent(p.point.Get()));
    std::lock_guard lock(StateLock());
    // Asked again because the pad may have been closed while the recognizer ran without the lock.
    // Adding a contact then would refill what OnClose emptied.
    if (IsClosed()) return;
    // Comes before the known-pointer test, so a repeated press still moves the aim. The finger is
    // also recorded as a contact below and can press pad buttons as well.
    if (lightGunMode_.load(std::memory_order_relaxed)) UpdateLightGun(p.position);
    // A second press of a known pointer changes nothing.
    if (contacts_.contains(p.id)) return;
    auto info = rt::Make<PointerInfo>();
    info->PointerId = p.id;
    // Positions are stored in layout coordinates: a press at (110, 60) with an offset of (10, 20)
    // is kept as (100, 40).
    info->Position = Less(p.position, touchOffset_);
    // -1 means not bound yet; OnFrameUpdate looks for the region.
    info->RegionIndex = -1;
    contacts_.emplace(p.id, std::move(info));
    touchSeen_ = true;
}

void VNInputTouchpad::OnPointerMoved(plat::ICoreWindow* sender, plat::IPointerEventArgs* args) {
    if (IsClosed() || !FromTarget(sender)) return;
    if (!args) plat::Throw(E_POINTER);
    if (auto gestures = Gestures()) {
        ComPtr<plat::IVector<plat::IPointerPoint*>> points;
        // The recognizer gets every point since the last event, so a fast pinch is measured fully.
        // The pad needs only the latest position, read below.
        plat::ThrowIfFailed(args->GetIntermediatePoints(points.Put()));
        Fed(gestures.Get(), gestures->ProcessMoveEvents(points.Get()));
    }
    const PointerSample p = ReadCurrent(args);
    std::lock_guard lock(StateLock());
    if (IsClosed()) return;
    auto it = contacts_.find(p.id);
    // A move never creates a contact; only a press does.
    if (it == contacts_.end()) return;
    it->second->Position = Less(p.position, touchOffset_);
    touchSeen_ = true;
}

// Serves PointerReleased, PointerExited and PointerCaptureLost.
void VNInputTouchpad::OnPointerReleased(plat::ICoreWindow* sender, plat::IPointerEventArgs* args) {
    if (IsClosed() || !FromTarget(sender)) return;
    const PointerSample p = ReadCurrent(args);
    if (auto gestures = Gestures()) Fed(gestures.Get(), gestures->ProcessUpEvent(p.point.Get()));
    std::lock_guard lock(StateLock());
    if (IsClosed()) return;
    // There is one trigger for the whole pad, so any finger that lifts releases it, not just the
    // one that aimed.
    if (lightGunMode_.load(std::memory_order_relaxed)) lightGunPressed_.store(false, std::memory_order_relaxed);
    // One finger may report both a release and an exit. The second finds nothing to erase and
    // changes nothing.
    if (contacts_.erase(p.id) != 0) touchSeen_ = true;
}

void VNInputTouchpad::OnManipulationCompleted(plat::IGestureRecognizer*, plat::IManipulationCompletedEventArgs* args) {
    if (IsClosed()) return;
    if (!args) plat::Throw(E_POINTER);
    plat::ManipulationDelta c{};
    plat::ThrowIfFailed(args->get_Cumulative(&c));
    // Distance and ratio must both pass, so small or slow pinches do nothing. Fingers going from
    // 50 to 200 apart give expansion 150 and scale 4, a QuickLoad; from 300 to 100 gives -200 and
    // about 0.33, a QuickSave. From 300 to 180 gives -120 but 0.6, so no command.
    if (c.Expansion > 100 && c.Scale > 3.5f)
        RaiseNewCommand(VNInputCommands::QuickLoad);
    else if (c.Expansion < -100 && c.Scale < 0.5f)
        RaiseNewCommand(VNInputCommands::QuickSave);
}

// StateLock held.
void VNInputTouchpad::UpdateLightGun(plat::Point position) {
    auto context = context_;
    if (!context) return;
    plat::Rect r{};
    plat::ThrowIfFailed(context->get_VideoRect(&r));
    const plat::Point q = Less(position, touchOffset_);
    // An empty or unusable picture has no point to aim at.
    if (!(r.Width > 0) || !(r.Height > 0) || !std::isfinite(r.Width) || !std::isfinite(r.Height)) {
        lightGunPressed_.store(false, std::memory_order_relaxed);
        lightGunX_.store(0, std::memory_order_relaxed);
        lightGunY_.store(0, std::memory_order_relaxed);
        return;
    }
    lightGunPressed_.store(PadLayout::Contains(r, q), std::memory_order_relaxed);
    // Scales from the picture's size to that of screenRect_. With the picture at X 100 and 400
    // wide, and a screenRect_ 256 wide, a touch at 300 gives 200 * 256 / 400 = 128. A touch
    // outside still stores its coordinates, here -32 for X 50, with the trigger off.
    lightGunX_.store((q.X - r.X) * screenRect_.Width / r.Width, std::memory_order_relaxed);
    lightGunY_.store((q.Y - r.Y) * screenRect_.Height / r.Height, std::memory_order_relaxed);
}

// The hit test, StateLock held: the buttons are rebuilt from the fingers every frame. A
// finger is bound to a region in the first frame it lies in one and presses from the
// next; once bound it presses only its region's zones.
void VNInputTouchpad::OnFrameUpdate() {
    // Clears the slots of both ports before any early return, so disabling the pad, lifting the
    // last finger or changing the port releases whatever was held.
    for (int32_t slot = 0; slot < kSlots; ++slot) SetButton(slot, 0);
    if (!IsEnabled() || !touchSeen_ || contacts_.empty() || !layout_.Valid()) return;
    const int32_t port = port_.load(std::memory_order_relaxed) != 0 ? 1 : 0;
    for (auto& [id, info] : contacts_) {
        const plat::Point p = info->Position;
        if (!Finite(p)) continue;
        const int32_t r = info->RegionIndex;
        if (r < 0 || r >= PadLayout::kRegions) {
            // A finger outside all regions is looked up again each frame, so it binds when it
            // slides into one. The binding then lasts until the contact is removed.
            info->RegionIndex = layout_.FindRegion(p);
            continue;
        }
        const PadLayout::Region& region = layout_.RegionAt(r);
        // last is inclusive, and both ends are cut to the sub-areas that exist. The loop does not
        // stop at the first hit, so a point in two overlapping zones presses both.
        for (int32_t j = std::max(region.first, 0); j <= region.last && j < layout_.SubAreaCount(); ++j) {
            const PadLayout::SubArea& zone = layout_.SubAreaAt(j);
            if (zone.buttonId < 0 || zone.buttonId >= Engine::kButtonSlotsPerPort) continue;
            if (!PadLayout::Contains(zone.rect, p)) continue;
            // The same flat numbering as the state block: id 3 on port 1 is slot 1 * 20 + 3 = 23.
            // The id check above keeps a zone from reaching into the other port's slots.
            const int32_t slot = port * Engine::kButtonSlotsPerPort + zone.buttonId;
            SetButton(slot, 1);
            // Unlike the buttons, these marks are not cleared each frame here, so they gather the
            // slots this finger has pressed since it went down.
            info->PressedSlots[static_cast<size_t>(slot)] = true;
        }
    }
}

}  // namespace Velnar::Inputs
