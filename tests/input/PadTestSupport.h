// The on-screen pad reached as a host and a video renderer reach it: activated by name,
// attached to the simulated window, handed a renderer context over the Direct2D
// stand-in that draws into a texture tests read back, and touched with simulated
// fingers.
#pragma once

#include "InputTestSupport.h"

#include <platform/D2D1.h>
#include <platform/D3D11.h>
#include <platform/sim/Graphics.h>

#include <cmath>
#include <set>

namespace test {

using plat::Point;
using plat::Rect;
using plat::sim::PointerAction;

// A renderer context as the video renderer offers one: sizes, the Direct2D objects as
// carriers of their pointers (made by name each time) and the picture's rectangle.
class TestRendererContext final : public rt::Object<TestRendererContext, IVNVideoRendererContext> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Testing.RendererContext";

    // Answers with the logical size as well, so the pad sees an output and a layout of equal size,
    // a scale of 1.
    HRESULT get_OutputSize(plat::Size* value) override {
        return Call(value, [&] { return Locked(logicalSize_); });
    }
    HRESULT get_LogicalSize(plat::Size* value) override {
        return Call(value, [&] { return Locked(logicalSize_); });
    }
    HRESULT get_Direct2DFactory(IVNObjectContextPublicNonVirtuals** value) override {
        return Call(value, [&] { return Carrier(Locked(factory_)); });
    }
    // The carrier itself is a real object here and only the pointer in it is null; the DirectWrite
    // and imaging getters below do the same.
    HRESULT get_Direct2DDevice(IVNObjectContextPublicNonVirtuals** value) override {
        return Call(value, [&] { return Carrier(nullptr); });
    }
    HRESULT get_Direct2DContext(IVNObjectContextPublicNonVirtuals** value) override {
        return Call(value, [&] { return Carrier(Locked(context_)); });
    }
    HRESULT get_DirectWriteFactory(IVNObjectContextPublicNonVirtuals** value) override {
        return Call(value, [&] { return Carrier(nullptr); });
    }
    HRESULT get_ImagingFactory(IVNObjectContextPublicNonVirtuals** value) override {
        return Call(value, [&] { return Carrier(nullptr); });
    }
    HRESULT get_VideoRect(plat::Rect* value) override {
        return Call(value, [&] { return Locked(videoRect_); });
    }

    // Only stores the value; the overlay is not told. A test that wants a new layout follows this
    // with CreateSizeDependentResources, as PadTest::Relayout does.
    void SetLogicalSize(plat::Size size) { Set(logicalSize_, size); }
    void SetVideoRect(plat::Rect rect) { Set(videoRect_, rect); }
    // Raw pointers, as the renderer hands them out; the test keeps the objects alive.
    void SetDirect2D(plat::ID2D1Factory* factory, plat::ID2D1DeviceContext* context) {
        // Set deduces one T from both arguments, so the pointer has to become void* first. The
        // type is lost with that: what travels on is the address of the ID2D1Factory or
        // ID2D1DeviceContext interface, and it must be cast back to that same type.
        Set(factory_, static_cast<void*>(factory));
        Set(context_, static_cast<void*>(context));
    }

private:
    // Returns a copy made while the mutex is held, so a getter on the drawing side never sees a
    // size or rectangle half written by a setter on the test's thread.
    template <class T>
    T Locked(const T& field) {
        std::lock_guard lock(mutex_);
        return field;
    }
    template <class T>
    void Set(T& field, const T& value) {
        std::lock_guard lock(mutex_);
        field = value;
    }
    // Makes a new carrier for each call and takes no reference on what it points to. A failure
    // throws out of the lambda that the getter passes to Call.
    static ComPtr<IVNObjectContextPublicNonVirtuals> Carrier(void* pointer) {
        ComPtr<IVNObjectContextFactory> factory;
        plat::ThrowIfFailed(GetFactory(u"Velnar.Engine.VNObjectContext", factory));
        ComPtr<IVNObjectContextPublicNonVirtuals> carrier;
        // Goes through intptr_t so the cast is valid for any pointer width. A 32-bit address of
        // 0x80000000 widens to 0xFFFFFFFF80000000 and narrows back to the same address.
        plat::ThrowIfFailed(
            factory->CreateInstance(static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)), carrier.Put()));
        return carrier;
    }

    // Guards the four fields below; Locked and Set are the ways to reach them.
    std::mutex mutex_;
    plat::Size logicalSize_{480, 800};
    plat::Rect videoRect_{0, 0, 0, 0};
    void* factory_ = nullptr;
    void* context_ = nullptr;
};

// A B8G8R8A8 texture drawn through its own Direct2D factory, device and context.
struct Canvas {
    Canvas(uint32_t width, uint32_t height) {
        // Direct2D can only share a Direct3D 11 device made with BGRA support. The checks are
        // EXPECT because ASSERT returns from the function, which a constructor does not allow.
        EXPECT_EQ(
            D3D11CreateDevice(nullptr, plat::D3D_DRIVER_TYPE_HARDWARE, nullptr, plat::D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                              nullptr, 0, plat::D3D11_SDK_VERSION, device.Put(), nullptr, nullptr),
            S_OK);
        // One mip level, one slice, no multisampling, no CPU access. It is bound as a render
        // target only, which decides the bitmap options in MakeDirect2D.
        plat::D3D11_TEXTURE2D_DESC desc{width,
                                        height,
                                        1,
                                        1,
                                        plat::DXGI_FORMAT_B8G8R8A8_UNORM,
                                        {1, 0},
                                        plat::D3D11_USAGE_DEFAULT,
                                        plat::D3D11_BIND_RENDER_TARGET,
                                        0,
                                        0};
        EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, texture.Put()), S_OK);
        MakeDirect2D();
    }

    // A new factory, device and context, as after the device was made again.
    void MakeDirect2D() {
        // The texture stays, so later passes draw into the same pixels. A TestRendererContext
        // still holds the old raw pointers after this; call SetDirect2D again before the overlay
        // uses them.
        factory = nullptr;
        context = nullptr;
        EXPECT_EQ(D2D1CreateFactory(plat::D2D1_FACTORY_TYPE_SINGLE_THREADED, plat::ID2D1Factory2::iid, nullptr,
                                    factory.PutVoid()),
                  S_OK);
        auto dxgi = device.As<plat::IDXGIDevice3>();
        ComPtr<plat::ID2D1Device1> d2dDevice;
        EXPECT_EQ(factory->CreateDevice(dxgi.Get(), d2dDevice.Put()), S_OK);
        EXPECT_EQ(d2dDevice->CreateDeviceContext(plat::D2D1_DEVICE_CONTEXT_OPTIONS_NONE, context.Put()), S_OK);
        auto surface = texture.As<plat::IDXGISurface>();
        // The format matches the texture's. At 96 DPI one Direct2D unit is one pixel, so a layout
        // point such as (85, 700) is read back at pixel (85, 700). CANNOT_DRAW is required because
        // the texture has no shader resource binding.
        plat::D2D1_BITMAP_PROPERTIES1 props{{plat::DXGI_FORMAT_B8G8R8A8_UNORM, plat::D2D1_ALPHA_MODE_PREMULTIPLIED},
                                            96.0f,
                                            96.0f,
                                            plat::D2D1_BITMAP_OPTIONS_TARGET | plat::D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                            nullptr};
        target = nullptr;
        EXPECT_EQ(context->CreateBitmapFromDxgiSurface(surface.Get(), &props, target.Put()), S_OK);
        context->SetTarget(target.Get());
    }

    // One pass: cleared to grey, then what draw draws; the pass's result.
    template <class F>
    HRESULT Pass(F&& draw) {
        const plat::D2D1_COLOR_F grey{0.5f, 0.5f, 0.5f, 1};
        context->BeginDraw();
        context->Clear(&grey);
        draw();
        // Direct2D holds back errors from drawing calls and reports them here. What draw itself
        // returns is dropped, so a caller that needs it captures it, as PadTest::Draw does.
        return context->EndDraw(nullptr, nullptr);
    }

    plat::sim::Image Read() {
        plat::sim::Image image;
        EXPECT_EQ(plat::sim::ReadSurface(texture.Get(), &image), S_OK);
        return image;
    }

    ComPtr<plat::ID3D11Device> device;
    ComPtr<plat::ID3D11Texture2D> texture;
    ComPtr<plat::ID2D1Factory2> factory;
    ComPtr<plat::ID2D1DeviceContext1> context;
    ComPtr<plat::ID2D1Bitmap1> target;
};

inline constexpr char16_t kTouchpad[] = u"Velnar.Inputs.VNInputTouchpad";

// The red channel of 0xAARRGGBB: the level of a grey.
inline int Grey(uint32_t pixel) { return int(pixel >> 16 & 0xFF); }

// Collects the commands a source raises, on whatever thread raises them.
class CommandCollector {
public:
    void Attach(IVNInputSource* source) {
        // The handler keeps a bare this, so the collector must stay alive for as long as the
        // source can raise commands.
        auto handler = rt::MakeDelegate<CommandRaisedHandler>(
            [this](IVNInputSource* sender, IVNInputEventArgsPublicNonVirtuals* args) -> HRESULT {
                IC command{};
                // A command that cannot be read is not recorded, and the source gets the failure
                // back.
                if (HRESULT hr = args->get_Command(&command); FAILED(hr)) return hr;
                std::function<HRESULT(IC)> then;
                {
                    // The callback is copied under the lock but run after it is released. The
                    // mutex is not recursive, so a callback that calls TakeRaised or OnCommand
                    // would otherwise deadlock.
                    std::lock_guard lock(mutex_);
                    raised_.push_back({sender, args, command});
                    then = onCommand_;
                }
                // The command is already recorded by now, even if the callback fails; its result
                // goes back to the source as the handler's own.
                return then ? then(command) : S_OK;
            });
        ASSERT_EQ(source->add_CommandRaised(handler.Get(), &token_), S_OK);
    }
    // Empties the list as it returns it, so each command is reported once and the next call sees
    // only later ones.
    std::vector<RaisedCommand> TakeRaised() {
        std::lock_guard lock(mutex_);
        return std::exchange(raised_, {});
    }
    // Built on TakeRaised, so it empties the list too and the senders and arguments are gone
    // afterwards.
    std::vector<IC> TakeCommands() {
        std::vector<IC> commands;
        for (auto& r : TakeRaised()) commands.push_back(r.command);
        return commands;
    }
    // An empty function switches the callback off. A raise that has already copied the old one
    // still runs it.
    void OnCommand(std::function<HRESULT(IC)> f) {
        std::lock_guard lock(mutex_);
        onCommand_ = std::move(f);
    }

private:
    std::mutex mutex_;
    std::vector<RaisedCommand> raised_;
    std::function<HRESULT(IC)> onCommand_;
    EventRegistrationToken token_{};
};

// A pad laid out on a 480 x 800 portrait area, attached to the application window.
class PadTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::sim::SetViewOrientation(plat::ApplicationViewOrientation::Portrait);
        pad = Activate<IVNInputTouchpadPublicNonVirtuals>(kTouchpad);
        ASSERT_TRUE(pad);
        source = pad.As<IVNInputSource>();
        overlay = pad.As<IVNVideoRenderer>();
        context = rt::Make<TestRendererContext>();
        // Filled in before the overlay gets the context, so none of the Create calls below can
        // read null Direct2D pointers.
        context->SetDirect2D(canvas.factory.Get(), canvas.context.Get());
        ASSERT_EQ(overlay->SetRendererContext(context.Get()), S_OK);
        ASSERT_EQ(overlay->CreateIndependentResources(), S_OK);
        ASSERT_EQ(overlay->CreateDeviceResources(), S_OK);
        ASSERT_EQ(overlay->CreateSizeDependentResources(), S_OK);
        // Subscribed before the window is attached, so commands raised from the attachment on are
        // caught.
        commands.Attach(source.Get());
        Attach(plat::sim::AppWindow().Get());
    }
    void TearDown() override {
        // The simulated platform is shared between tests, so its state is put back first, even
        // when SetUp failed before there was a pad.
        plat::sim::ClearFaults();
        plat::sim::SetWindowVisible(true);
        plat::sim::SetViewOrientation(plat::ApplicationViewOrientation::Portrait);
        // Sent directly and not through Up, which would erase from down_ while this loop walks it.
        // The window is still attached, so the pad can see the fingers lift.
        for (uint32_t id : down_) plat::sim::SendPointer(PointerAction::Released, id, {0, 0});
        if (!pad) return;
        bool attached = false;
        source->AttachWindow(nullptr, &attached);
        pad.As<plat::IClosable>()->Close();
    }

    void Attach(plat::ICoreWindow* window) {
        bool attached = false;
        ASSERT_EQ(source->AttachWindow(window, &attached), S_OK);
        ASSERT_TRUE(attached);
    }
    // Lays the pad out again as the renderer does after a size change.
    void Relayout() { ASSERT_EQ(overlay->CreateSizeDependentResources(), S_OK); }

    plat::sim::EventOutcome Down(uint32_t id, Point p) {
        // Noted before the press is sent, so TearDown lifts the finger even if the test stops
        // early.
        down_.insert(id);
        return plat::sim::SendPointer(PointerAction::Pressed, id, p);
    }
    plat::sim::EventOutcome Move(uint32_t id, Point p) { return plat::sim::SendPointer(PointerAction::Moved, id, p); }
    plat::sim::EventOutcome Up(uint32_t id, Point p = {0, 0}) {
        down_.erase(id);
        return plat::sim::SendPointer(PointerAction::Released, id, p);
    }
    void Frame() { ASSERT_EQ(source->UpdateFrame(), S_OK); }

    int16_t Query(int32_t port, int32_t device, int32_t id) {
        // Starts at -1 so an answer that was never written is not taken for 0. Being nonzero, it
        // also counts as pressed in Pressed and PressedSlots.
        int16_t state = -1;
        EXPECT_EQ(source->GetInputState(port, device, 0, id, &state), S_OK);
        return state;
    }
    // The pressed buttons of a port, as button ids.
    std::vector<GB> Pressed(int32_t port = 0) {
        std::vector<GB> pressed;
        for (int32_t id = 0; id < kButtonSlotsPerPort; ++id)
            if (Query(port, 1, id)) pressed.push_back(static_cast<GB>(id));
        return pressed;
    }
    // The flat slots of both ports that read pressed.
    std::vector<int32_t> PressedSlots() {
        std::vector<int32_t> pressed;
        // Slots run through port 0 and then port 1: slot kButtonSlotsPerPort + 3 is button 3 of
        // port 1.
        for (int32_t slot = 0; slot < kPorts * kButtonSlotsPerPort; ++slot)
            if (Query(slot / kButtonSlotsPerPort, 1, slot % kButtonSlotsPerPort)) pressed.push_back(slot);
        return pressed;
    }

    struct LightGun {
        int32_t x, y;
        bool pressed;
    };
    LightGun Gun() {
        // Starting values that stand out: a getter that writes nothing leaves -1 or a press, not a
        // plausible zero.
        LightGun g{-1, -1, true};
        EXPECT_EQ(pad->get_PointerX(&g.x), S_OK);
        EXPECT_EQ(pad->get_PointerY(&g.y), S_OK);
        EXPECT_EQ(pad->get_IsPointerPressed(&g.pressed), S_OK);
        return g;
    }

    // One drawing pass of the pad over a grey canvas; the pad's Render result.
    HRESULT Draw() {
        // Stays a failure unless the overlay's Render really runs; the pass's own result is
        // checked separately.
        HRESULT rendered = E_UNEXPECTED;
        EXPECT_EQ(canvas.Pass([&] { rendered = overlay->Render(); }), S_OK);
        return rendered;
    }

    // Declared first so it is destroyed last: the context below holds raw pointers to its factory
    // and drawing context. Its size matches the context's default logical size.
    Canvas canvas{480, 800};
    ComPtr<TestRendererContext> context;
    ComPtr<IVNInputTouchpadPublicNonVirtuals> pad;
    ComPtr<IVNInputSource> source;
    ComPtr<IVNVideoRenderer> overlay;
    CommandCollector commands;

private:
    // Fingers pressed through Down and not yet lifted through Up.
    std::set<uint32_t> down_;
};

}  // namespace test
