// The graphics stand-in's member boundary, reached as a user of the platform reaches it:
// a null out answers its code with nothing written, and a failing member leaves its outs
// as the platform's do.
#include "VideoTestSupport.h"

#include <cfloat>
#include <functional>

namespace {

using namespace plat;
using namespace video_test;

// One object of each kind behind the members below; the path is left open.
class GraphicsBoundary : public ::testing::Test {
protected:
    // Leftover faults are cleared before anything is made, so that none can fail the calls below.
    // The order follows the dependencies: the adapter comes from the device's DXGI interface, the
    // chain and both contexts from the device, the sink from the path.
    void SetUp() override {
        sim::ClearFaults();
        sim::ResetGraphics();
        device = NewDevice();
        dxgi = device.As<IDXGIDevice3>();
        ASSERT_EQ(dxgi->GetAdapter(adapter.Put()), S_OK);
        chain = NewSwapChain(device.Get(), 16, 16);
        ASSERT_EQ(device->GetImmediateContext(immediate.Put()), S_OK);
        d2d = std::make_unique<Direct2D>(device.Get());
        const D2D1_BITMAP_PROPERTIES props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96};
        ASSERT_EQ(d2d->context->CreateBitmap({4, 4}, nullptr, 0, &props, bitmap.Put()), S_OK);
        ASSERT_EQ(d2d->factory->CreatePathGeometry(path.Put()), S_OK);
        // Opening without closing the sink leaves the path unfinished, the state in which its
        // queries answer D2DERR_WRONG_STATE further down.
        ASSERT_EQ(path->Open(sink.Put()), S_OK);
        // A bitmap source takes no effect inputs, which is why asking it for input 0 is expected
        // to fail.
        ASSERT_EQ(d2d->context->CreateEffect(CLSID_D2D1BitmapSource, effect.Put()), S_OK);
        ASSERT_EQ(
            NewWriteFactory()->CreateTextFormat(u"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                                DWRITE_FONT_STRETCH_NORMAL, 12, u"", format.Put()),
            S_OK);
    }
    void TearDown() override { sim::ClearFaults(); }

public:  // the cases' lambdas reach them
    // The lambdas receive a GraphicsBoundary reference, and a derived test class can't reach
    // protected members through a reference to its base.
    ComPtr<ID3D11Device> device;
    ComPtr<IDXGIDevice3> dxgi;
    ComPtr<IDXGIAdapter> adapter;
    ComPtr<IDXGISwapChain1> chain;
    ComPtr<ID3D11DeviceContext> immediate;
    std::unique_ptr<Direct2D> d2d;
    ComPtr<ID2D1Bitmap> bitmap;
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    ComPtr<ID2D1Effect> effect;
    ComPtr<IDWriteTextFormat> format;
};

// Each case passes null for one out and compares the code. Where a member has two outs, the lambda
// hands in the other one, which must still hold 7 afterwards. GetDesc is the exception among the
// codes: it answers E_INVALIDARG, the others E_POINTER.
TEST_F(GraphicsBoundary, NullOutsAnswerTheirCodeAndWriteNothing) {
    struct Case {
        const char* member;
        std::function<HRESULT(GraphicsBoundary&, float& other)> call;  // other: a second out, given
        HRESULT expected;
    };
    const Case cases[] = {
        {"ID3D11Device.GetImmediateContext", [](auto& t, float&) { return t.device->GetImmediateContext(nullptr); },
         E_POINTER},
        {"IDXGIDevice.GetParent", [](auto& t, float&) { return t.dxgi->GetParent(IDXGIAdapter::iid, nullptr); },
         E_POINTER},
        {"IDXGIAdapter.GetDesc", [](auto& t, float&) { return t.adapter->GetDesc(nullptr); }, E_INVALIDARG},
        {"IDXGISwapChain.GetBuffer",
         [](auto& t, float&) { return t.chain->GetBuffer(0, ID3D11Texture2D::iid, nullptr); }, E_POINTER},
        {"ID3D11DeviceContext.RSGetViewports",
         [](auto& t, float&) { return t.immediate->RSGetViewports(nullptr, nullptr); }, E_POINTER},
        {"ID2D1Factory.CreatePathGeometry", [](auto& t, float&) { return t.d2d->factory->CreatePathGeometry(nullptr); },
         E_POINTER},
        {"ID2D1Factory.CreateDevice (first version)",
         [](auto& t, float&) {
             // The cast selects the overload that takes an ID2D1Device**; a bare nullptr does not
             // say which version of the out is meant.
             return t.d2d->factory->CreateDevice(t.dxgi.Get(), static_cast<ID2D1Device**>(nullptr));
         },
         E_POINTER},
        {"ID2D1Bitmap.GetDpi, y missing", [](auto& t, float& x) { return t.bitmap->GetDpi(&x, nullptr); }, E_POINTER},
        {"ID2D1DeviceContext.GetDpi, x missing", [](auto& t, float& y) { return t.d2d->context->GetDpi(nullptr, &y); },
         E_POINTER},
        {"ID2D1Geometry.GetBounds", [](auto& t, float&) { return t.path->GetBounds(nullptr, nullptr); }, E_POINTER},
        {"ID2D1GeometrySink.AddBezier", [](auto& t, float&) { return t.sink->AddBezier(nullptr); }, E_POINTER},
        {"ID2D1Effect.GetOutput", [](auto& t, float&) { return t.effect->GetOutput(nullptr); }, E_POINTER},
        {"IDWriteTextFormat.GetFontFamilyName",
         [](auto& t, float&) { return t.format->GetFontFamilyName(nullptr, 64); }, E_POINTER},
        {"D2D1CreateFactory",
         [](auto&, float&) {
             return D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory::iid, nullptr, nullptr);
         },
         E_POINTER},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so a stray write is reported under the member that made it and
        // does not carry over.
        float other = 7.0f;
        EXPECT_EQ(c.call(*this, other), c.expected) << c.member;
        EXPECT_EQ(other, 7.0f) << c.member << ": the given out was written";
    }
}

// The opposite side of the boundary: outs that are given and a call that fails. Each out starts
// with a value other than the expected one, so the check proves that the member wrote it. The
// lambda checks its outs and returns the code for the loop to compare.
TEST_F(GraphicsBoundary, FailuresLeaveTheOutsTheyAnswerWith) {
    struct Case {
        const char* member;
        std::function<HRESULT(GraphicsBoundary&)> call;  // checks its own outs
        HRESULT expected;
    };
    const Case cases[] = {
        {"ID2D1Geometry.GetBounds of an open path: the empty rectangle",
         [](auto& t) {
             // Empty is expressed as an inverted rectangle: left goes from 1 to FLT_MAX and right
             // from 3 to -FLT_MAX.
             D2D1_RECT_F bounds{1, 2, 3, 4};
             HRESULT hr = t.path->GetBounds(nullptr, &bounds);
             EXPECT_EQ(bounds.left, FLT_MAX);
             EXPECT_EQ(bounds.right, -FLT_MAX);
             return hr;
         },
         D2DERR_WRONG_STATE},
        {"ID2D1PathGeometry.GetFigureCount of an open path",
         [](auto& t) {
             uint32_t count = 7;
             HRESULT hr = t.path->GetFigureCount(&count);
             EXPECT_EQ(count, 0u);
             return hr;
         },
         D2DERR_WRONG_STATE},
        {"ID2D1Geometry.FillContainsPoint of an open path",
         [](auto& t) {
             bool inside = true;
             HRESULT hr = t.path->FillContainsPoint({0, 0}, nullptr, 0, &inside);
             EXPECT_FALSE(inside);
             return hr;
         },
         D2DERR_WRONG_STATE},
        {"ID2D1Bitmap1.GetSurface of a bitmap without one",
         [](auto& t) {
             // The pointer only has to be non-null, so that null afterwards shows the member
             // cleared it; the test never reads through it.
             auto surface = reinterpret_cast<IDXGISurface*>(&t);
             // The word template is needed because t has a deduced type; without it the < after As
             // would parse as less-than.
             HRESULT hr = t.bitmap.template As<ID2D1Bitmap1>()->GetSurface(&surface);
             EXPECT_EQ(surface, nullptr);
             return hr;
         },
         D2DERR_UNSUPPORTED_OPERATION},
        {"ID2D1Effect.GetInput of a source",
         [](auto& t) {
             auto input = reinterpret_cast<ID2D1Image*>(&t);
             HRESULT hr = t.effect->GetInput(0, &input);
             EXPECT_EQ(input, nullptr);
             return hr;
         },
         E_INVALIDARG},
        {"IDXGIFactory.EnumAdapters1 past the last",
         [](auto& t) {
             ComPtr<IDXGIFactory2> factory;
             EXPECT_EQ(t.adapter->GetParent(IDXGIFactory2::iid, factory.PutVoid()), S_OK);
             auto none = reinterpret_cast<IDXGIAdapter1*>(&t);
             HRESULT hr = factory->EnumAdapters1(64, &none);
             EXPECT_EQ(none, nullptr);
             return hr;
         },
         DXGI_ERROR_NOT_FOUND},
        {"IDXGISwapChain.GetBuffer past the back buffer",
         [](auto& t) {
             void* surface = &t;
             // Index 0 is the back buffer, so 1 is the first index to be refused.
             HRESULT hr = t.chain->GetBuffer(1, ID3D11Texture2D::iid, &surface);
             EXPECT_EQ(surface, nullptr);
             return hr;
         },
         DXGI_ERROR_INVALID_CALL},
    };
    for (const Case& c : cases) {
        // The trace puts the member's name on failures raised inside the lambda too, where c is
        // out of reach.
        SCOPED_TRACE(c.member);
        EXPECT_EQ(c.call(*this), c.expected);
    }
}

}  // namespace
