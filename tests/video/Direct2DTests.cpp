// The Direct2D stand-in's pixels: bitmaps with both interpolations, transforms and DPI,
// the effect chain, geometry union and text.
#include "VideoTestSupport.h"

#include <cmath>

namespace {

using namespace plat;
using namespace video_test;

// Colours are float RGBA components, while the pixels read back are 0xAARRGGBB words, so kRed
// drawn opaque reads as 0xFFFF0000.
constexpr D2D1_COLOR_F kWhite{1, 1, 1, 1};
constexpr D2D1_COLOR_F kBlack{0, 0, 0, 1};
constexpr D2D1_COLOR_F kRed{1, 0, 0, 1};

// A B8G8R8A8 texture as the target of a Direct2D context.
class Canvas : public ::testing::Test {
protected:
    // SetUp calls this first, and a test calls it again when it needs another size or DPI. Each
    // call replaces the device, texture, context and target, so brushes and effects must be
    // created after the last call: resources of one device's context are refused by another's. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void Make(uint32_t width, uint32_t height, float dpi = 96.0f) {
        device_ = NewDevice();
        D3D11_TEXTURE2D_DESC desc{
            width, height, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET,
            0,     0};
        ASSERT_EQ(device_->CreateTexture2D(&desc, nullptr, texture_.Put()), S_OK);
        d2d_ = std::make_unique<Direct2D>(device_.Get());
        // The tests draw without setting a target themselves, so the context must come out of this
        // call already aimed at the texture.
        target_ = d2d_->TargetOver(texture_.Get(), dpi);
    }
    void SetUp() override { Make(16, 16); }

    ID2D1DeviceContext1* Context() { return d2d_->context.Get(); }
    // The clear belongs inside the pass and covers the whole target whatever transform is set. Its
    // default black is the background that the "outside" probes compare with.
    void Begin(D2D1_COLOR_F clear = kBlack) {
        Context()->BeginDraw();
        Context()->Clear(&clear);
    }
    // The result matters beyond the call itself: it carries the first failure of any drawing call
    // made since BeginDraw.
    HRESULT End() { return Context()->EndDraw(nullptr, nullptr); }
    // Call it after End, when the drawing has reached the texture. The read is checked with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    sim::Image Read() {
        sim::Image image;
        EXPECT_EQ(sim::ReadSurface(texture_.Get(), &image), S_OK);
        return image;
    }
    // Rows are tightly packed (pitch width * 4), so pixels must hold width * height words. Alpha
    // is ignored, and at 96 DPI one bitmap pixel is one DIP.
    ComPtr<ID2D1Bitmap> Bitmap(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
        D2D1_BITMAP_PROPERTIES props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE}, 96.0f, 96.0f};
        ComPtr<ID2D1Bitmap> bitmap;
        EXPECT_EQ(Context()->CreateBitmap({width, height}, pixels.data(), width * 4, &props, bitmap.Put()), S_OK);
        return bitmap;
    }

    // Created in this order by Make, each from the one before. The target is kept as a member
    // because one test also tries to draw it as a source.
    ComPtr<ID3D11Device> device_;
    ComPtr<ID3D11Texture2D> texture_;
    std::unique_ptr<Direct2D> d2d_;
    ComPtr<ID2D1Bitmap1> target_;
};

TEST_F(Canvas, DrawBitmapNearestAndLinear) {
    // Black then white, stretched from 2 to 8 pixels: nearest keeps hard halves, linear
    // ramps between the pixel centres and clamps at the edges.
    auto bitmap = Bitmap(2, 1, {0xFF000000u, 0xFFFFFFFFu});
    struct Case {
        const char* what;
        D2D1_BITMAP_INTERPOLATION_MODE mode;
        // Red channel of the eight destination pixels, x = 4 to 11 on the target.
        int expected[8];
    };
    // Linear, traced: destination pixel 2 has its centre at 2.5 / 4 = 0.625 in the source, 0.125
    // past the black pixel's centre at 0.5, giving 0.125 * 255 = 32. Pixels 0 and 1 fall before
    // that centre and clamp to 0; 6 and 7 fall past 1.5 and clamp to 255.
    const Case cases[] = {
        {"nearest", D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, {0, 0, 0, 0, 255, 255, 255, 255}},
        {"linear", D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, {0, 0, 32, 96, 159, 223, 255, 255}},
    };
    for (const Case& c : cases) {
        Begin();
        // Right and bottom are exclusive, so columns 4 to 11 and rows 2 to 5 are painted. The
        // probes at x = 3 and y = 6 are the first pixels beyond the edge.
        D2D1_RECT_F dest{4, 2, 12, 6};
        ASSERT_EQ(Context()->DrawBitmap(bitmap.Get(), &dest, 1.0f, c.mode, nullptr), S_OK) << c.what;
        ASSERT_EQ(End(), S_OK) << c.what;
        sim::Image image = Read();
        for (int x = 0; x < 8; ++x) EXPECT_NEAR(Red(image.Pixel(4 + x, 3)), c.expected[x], 3) << c.what << " at " << x;
        EXPECT_EQ(image.Pixel(3, 3), 0xFF000000u) << c.what << ": outside the destination";
        EXPECT_EQ(image.Pixel(8, 6), 0xFF000000u) << c.what << ": below the destination";
    }

    // The bitmap holds its own copy; CopyFromMemory replaces it.
    const uint32_t red[2] = {0xFFFF0000u, 0xFFFF0000u};
    // A null rectangle means the whole bitmap; the pitch of 8 is two 4-byte pixels.
    ASSERT_EQ(bitmap->CopyFromMemory(nullptr, red, 8), S_OK);
    Begin();
    // With no destination the bitmap is drawn at the origin in its own size, so (1, 0) is its
    // second pixel.
    Context()->DrawBitmap(bitmap.Get(), nullptr, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
    End();
    EXPECT_EQ(Read().Pixel(1, 0), 0xFFFF0000u);
    // Columns 1 to 2 of a bitmap whose last column is 1: a rectangle that is only partly inside is
    // refused, not clipped.
    D2D1_RECT_U outside{1, 0, 3, 1};
    EXPECT_EQ(bitmap->CopyFromMemory(&outside, red, 8), E_INVALIDARG);
}

TEST_F(Canvas, TransformsAndDpiMapDips) {
    struct Case {
        const char* what;
        float dpi;
        D2D1_MATRIX_3X2_F transform;
        // Probes are in target pixels, not DIPs.
        uint32_t insideX, insideY, outsideX, outsideY;
    };
    // With y pointing down, a quarter turn about (8, 8) sends (x, y) to (16 - y, x), so the square
    // lands on x 12 to 16, y 0 to 4.
    D2D1_MATRIX_3X2_F quarter;
    D2D1MakeRotateMatrix(90.0f, {8, 8}, &quarter);
    // In a matrix product the left factor applies first: the scaled square spans 0 to 8, then
    // moves to x 4 to 12. At 192 DPI a DIP is two pixels, so the 4-DIP square ends at pixel 8,
    // between the probes 7 and 9.
    const Case cases[] = {
        // The square (0, 0)-(4, 4) in DIPs.
        {"identity", 96, D2D1IdentityMatrix(), 1, 1, 5, 5},
        {"translated", 96, {1, 0, 0, 1, 10, 2}, 11, 3, 1, 1},
        {"turned a quarter about the centre (clockwise)", 96, quarter, 14, 1, 1, 1},
        {"scaled then translated", 96, D2D1_MATRIX_3X2_F{2, 0, 0, 2, 0, 0} * D2D1_MATRIX_3X2_F{1, 0, 0, 1, 4, 0}, 11, 7,
         2, 2},
        {"at twice the DPI", 192, D2D1IdentityMatrix(), 7, 7, 9, 9},
    };
    auto red = d2d_->Brush(kRed);
    for (const Case& c : cases) {
        // DPI and transform stay on the context from one pass to the next, so every case sets
        // both.
        Context()->SetDpi(c.dpi, c.dpi);
        Context()->SetTransform(&c.transform);
        Begin();
        D2D1_RECT_F square{0, 0, 4, 4};
        ASSERT_EQ(Context()->FillRectangle(&square, red.Get()), S_OK) << c.what;
        ASSERT_EQ(End(), S_OK) << c.what;
        sim::Image image = Read();
        EXPECT_EQ(image.Pixel(c.insideX, c.insideY), 0xFFFF0000u) << c.what;
        EXPECT_EQ(image.Pixel(c.outsideX, c.outsideY), 0xFF000000u) << c.what;
    }
    // Sine and cosine of a float angle leave tiny residues where zero is meant. Multiples of 90
    // degrees must give exact entries, hence EXPECT_EQ and not EXPECT_NEAR.
    D2D1_MATRIX_3X2_F exact;
    D2D1MakeRotateMatrix(270.0f, {0, 0}, &exact);
    EXPECT_EQ(exact._11, 0.0f);
    EXPECT_EQ(exact._12, -1.0f);
    EXPECT_EQ(exact._21, 1.0f);
    D2D1MakeRotateMatrix(-90.0f, {0, 0}, &exact);
    EXPECT_EQ(exact._12, -1.0f) << "negative multiples are exact too";
}

TEST_F(Canvas, EffectChainColoursAndScales) {
    Make(16, 16, 144.0f);  // effect images are target pixels: the offset is DIPs, the scale pixels
    ComPtr<IWICImagingFactory2> imaging = NewImagingFactory();
    const uint32_t red[2] = {0xFFFF0000u, 0xFF0000FFu};  // red, blue
    ComPtr<IWICBitmap> picture;
    ASSERT_EQ(imaging->CreateBitmapFromMemory(2, 1, GUID_WICPixelFormat32bppBGR, 8, 8,
                                              reinterpret_cast<const uint8_t*>(red), picture.Put()),
              S_OK);
    // The chain runs source, then colour, then scale; only the last effect's output is drawn.
    ComPtr<ID2D1Effect> source, colour, scale;
    ASSERT_EQ(Context()->CreateEffect(CLSID_D2D1BitmapSource, source.Put()), S_OK);
    ASSERT_EQ(Context()->CreateEffect(CLSID_D2D1ColorMatrix, colour.Put()), S_OK);
    ASSERT_EQ(Context()->CreateEffect(CLSID_D2D1Scale, scale.Put()), S_OK);
    // The property holds an IUnknown pointer, so the bitmap is converted first and SetValue sees
    // that type.
    IUnknown* pictureSource = picture.Get();
    ASSERT_EQ(source->SetValue(D2D1_BITMAPSOURCE_PROP_WIC_BITMAP_SOURCE, pictureSource), S_OK);
    EXPECT_EQ(source->SetValue(D2D1_BITMAPSOURCE_PROP_INTERPOLATION_MODE, uint8_t(0)), E_INVALIDARG) << "wrong size";
    ASSERT_EQ(scale->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{3, 2}), S_OK);
    // The enum is passed as a four-byte value, since a value of another size is refused. Nearest
    // keeps the boundary between the two enlarged pixels hard, so the probes can expect pure
    // colours.
    ASSERT_EQ(
        scale->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, uint32_t(D2D1_SCALE_INTERPOLATION_MODE_NEAREST_NEIGHBOR)),
        S_OK);

    struct Case {
        const char* what;
        D2D1_MATRIX_5X4_F matrix;
        uint32_t red, blue;  // what a red and a blue pixel become
    };
    // Each matrix row is what one input channel adds to the outputs. A pure red pixel therefore
    // yields row one and a pure blue one row three: sepia red is 0.393, 0.349, 0.272 times 255, or
    // 100, 89, 69, which is 0x645945.
    const Case cases[] = {
        {"grey",
         {{{0.299f, 0.299f, 0.299f, 0},
           {0.587f, 0.587f, 0.587f, 0},
           {0.114f, 0.114f, 0.114f, 0},
           {0, 0, 0, 1},
           {0, 0, 0, 0}}},
         0xFF4C4C4Cu,
         0xFF1D1D1Du},
        {"sepia",
         {{{0.393f, 0.349f, 0.272f, 0},
           {0.769f, 0.686f, 0.534f, 0},
           {0.189f, 0.168f, 0.131f, 0},
           {0, 0, 0, 1},
           {0, 0, 0, 0}}},
         0xFF645945u,
         0xFF302B21u},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(colour->SetValue(D2D1_COLORMATRIX_PROP_COLOR_MATRIX, c.matrix), S_OK) << c.what;
        ASSERT_EQ(colour->SetInputEffect(0, source.Get()), S_OK);
        ASSERT_EQ(scale->SetInputEffect(0, colour.Get()), S_OK);
        ComPtr<ID2D1Image> output;
        ASSERT_EQ(scale->GetOutput(output.Put()), S_OK);
        Begin();
        D2D1_POINT_2F offset{2, 2};  // 3 pixels at 144 DPI
        ASSERT_EQ(Context()->DrawImage(output.Get(), &offset, nullptr, D2D1_INTERPOLATION_MODE_LINEAR,
                                       D2D1_COMPOSITE_MODE_SOURCE_OVER),
                  S_OK);
        ASSERT_EQ(End(), S_OK);
        sim::Image image = Read();
        // The 2 x 1 picture scaled (3, 2) covers pixels 3..8 by 3..4.
        EXPECT_TRUE(Near(image.Pixel(3, 3), c.red, 1)) << c.what << std::hex << " red became " << image.Pixel(3, 3);
        // Each source pixel becomes three columns and two rows: red in columns 3 to 5, blue in 6
        // to 8. These probes take the last column and row of each.
        EXPECT_TRUE(Near(image.Pixel(5, 4), c.red, 1)) << c.what;
        EXPECT_TRUE(Near(image.Pixel(8, 4), c.blue, 1)) << c.what << std::hex << " blue became " << image.Pixel(8, 4);
        EXPECT_EQ(image.Pixel(9, 3), 0xFF000000u) << c.what;
        EXPECT_EQ(image.Pixel(3, 5), 0xFF000000u) << c.what;
        EXPECT_EQ(image.Pixel(2, 3), 0xFF000000u) << c.what;
    }
    EXPECT_EQ(source->SetInputEffect(0, scale.Get()), E_INVALIDARG) << "a bitmap source has no input";
    // The scale effect already takes its input from colour, so this link would close a loop.
    EXPECT_EQ(colour->SetInputEffect(0, scale.Get()), D2DERR_CYCLIC_GRAPH);
}

TEST_F(Canvas, UnionOfRoundedRectangleAndEllipseFillsAsOneShape) {
    Make(100, 60);
    ID2D1Factory2* factory = d2d_->factory.Get();
    // The bar spans (10, 10) to (60, 40) and the circle (40, 5) to (80, 45), so they overlap and
    // the union's bounds are (10, 5) to (80, 45).
    D2D1_ROUNDED_RECT bar{{10, 10, 60, 40}, 6, 6};
    D2D1_ELLIPSE circle{{60, 25}, 20, 20};
    ComPtr<ID2D1RoundedRectangleGeometry> rounded;
    ComPtr<ID2D1EllipseGeometry> ellipse;
    ASSERT_EQ(factory->CreateRoundedRectangleGeometry(&bar, rounded.Put()), S_OK);
    ASSERT_EQ(factory->CreateEllipseGeometry(&circle, ellipse.Put()), S_OK);
    // The path receives the union through its sink, and must be closed before it can be queried or
    // filled.
    ComPtr<ID2D1PathGeometry> path;
    ASSERT_EQ(factory->CreatePathGeometry(path.Put()), S_OK);
    ComPtr<ID2D1GeometrySink> sink;
    ASSERT_EQ(path->Open(sink.Put()), S_OK);
    ASSERT_EQ(rounded->CombineWithGeometry(ellipse.Get(), D2D1_COMBINE_MODE_UNION, nullptr, 0, sink.Get()), S_OK);
    ASSERT_EQ(sink->Close(), S_OK);
    uint32_t figures = 0;
    path->GetFigureCount(&figures);
    EXPECT_EQ(figures, 1u) << "overlapping shapes merge into one outline";
    D2D1_RECT_F bounds{};
    path->GetBounds(nullptr, &bounds);
    EXPECT_NEAR(bounds.left, 10, 0.01);
    EXPECT_NEAR(bounds.right, 80, 0.01);
    EXPECT_NEAR(bounds.top, 5, 0.01);
    EXPECT_NEAR(bounds.bottom, 45, 0.01);

    // Filled half-transparent with the default (alternate) fill: the overlap is neither a
    // hole nor darker than the rest.
    auto brush = d2d_->Brush({0, 0, 0, 0.5f});
    Begin(kWhite);
    ASSERT_EQ(Context()->FillGeometry(path.Get(), brush.Get(), nullptr), S_OK);
    ASSERT_EQ(End(), S_OK);
    sim::Image image = Read();
    struct Probe {
        const char* what;
        uint32_t x, y;
        bool filled;
    };
    // The corner probe has its centre at (10.5, 10.5), about 7.8 from the corner arc's centre (16,
    // 16) and so outside its radius of 6.
    const Probe probes[] = {
        {"bar only", 20, 25, true},
        {"overlap", 55, 25, true},
        {"circle only", 75, 25, true},
        {"circle top", 60, 8, true},
        {"rounded corner cut", 10, 10, false},
        {"outside right", 85, 25, false},
        {"above the bar", 30, 5, false},
        {"below the circle", 60, 50, false},
    };
    for (const Probe& p : probes) {
        uint32_t pixel = image.Pixel(p.x, p.y);
        // Comparing the match with the flag covers both kinds of probe; unfilled ones must also be
        // exactly white.
        EXPECT_EQ(Near(pixel, 0xFF7F7F7Fu, 2), p.filled) << p.what << std::hex << " " << pixel;
        if (!p.filled) {
            EXPECT_EQ(pixel, 0xFFFFFFFFu) << p.what;
        }
        bool contains = false;
        // Half a pixel is added to ask about the pixel's centre, so the geometry query and the
        // rasterised result are judged at the same point.
        path->FillContainsPoint({float(p.x) + 0.5f, float(p.y) + 0.5f}, nullptr, 0, &contains);
        EXPECT_EQ(contains, p.filled) << p.what;
    }

    // The outline stroked 2 DIPs wide on top.
    auto white = d2d_->Brush(kWhite);
    // Half-transparent black on black changes nothing, so any white that appears comes from the
    // stroke.
    Begin(kBlack);
    Context()->FillGeometry(path.Get(), brush.Get(), nullptr);
    ASSERT_EQ(Context()->DrawGeometry(path.Get(), white.Get(), 2.0f, nullptr), S_OK);
    ASSERT_EQ(End(), S_OK);
    // The stroke reaches 1 DIP to each side of the outline, here y = 9 to 11, so row 10 is fully
    // covered.
    EXPECT_EQ(Read().Pixel(30, 10), 0xFFFFFFFFu) << "the bar's top edge";
    EXPECT_EQ(Read().Pixel(52, 10), 0xFF000000u) << "the bar's edge inside the circle is no edge of the union";
}

TEST_F(Canvas, PathSinkRefusesCallsOutOfOrder) {
    ComPtr<ID2D1PathGeometry> path;
    d2d_->factory->CreatePathGeometry(path.Put());
    ComPtr<ID2D1GeometrySink> sink, again;
    ASSERT_EQ(path->Open(sink.Put()), S_OK);
    // A path has one sink at a time; asking again while the first is open is refused.
    EXPECT_EQ(path->Open(again.Put()), D2DERR_WRONG_STATE);
    D2D1_POINT_2F points[] = {{4, 0}, {4, 4}};
    EXPECT_EQ(sink->AddLines(points, 2), D2DERR_WRONG_STATE) << "before BeginFigure";
    auto red = d2d_->Brush(kRed);
    Begin();
    EXPECT_EQ(Context()->FillGeometry(path.Get(), red.Get(), nullptr), D2DERR_WRONG_STATE) << "an open path";
    End();
    // The refused calls above leave the sink usable. The start point, two lines and the closing
    // edge give the triangle (0, 0), (4, 0), (4, 4), whose diagonal separates the two probes.
    ASSERT_EQ(sink->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED), S_OK);
    ASSERT_EQ(sink->AddLines(points, 2), S_OK);
    ASSERT_EQ(sink->EndFigure(D2D1_FIGURE_END_CLOSED), S_OK);
    ASSERT_EQ(sink->Close(), S_OK);
    EXPECT_EQ(sink->Close(), D2DERR_WRONG_STATE);
    Begin();
    ASSERT_EQ(Context()->FillGeometry(path.Get(), red.Get(), nullptr), S_OK);
    ASSERT_EQ(End(), S_OK);
    sim::Image image = Read();
    EXPECT_EQ(image.Pixel(3, 1), 0xFFFF0000u) << "inside the triangle";
    EXPECT_EQ(image.Pixel(0, 3), 0xFF000000u) << "outside it";
}

TEST_F(Canvas, DrawingStateAndResourceDomainsAreChecked) {
    auto red = d2d_->Brush(kRed);
    D2D1_RECT_F r{0, 0, 2, 2};
    // These failures happen outside a pass and must not leak into the next one, whose End reports
    // a different code.
    EXPECT_EQ(Context()->FillRectangle(&r, red.Get()), D2DERR_WRONG_STATE) << "outside a pass";
    EXPECT_EQ(Context()->EndDraw(nullptr, nullptr), D2DERR_WRONG_STATE);

    // A brush and a bitmap of another device's context.
    ComPtr<ID3D11Device> otherDevice = NewDevice();
    Direct2D other(otherDevice.Get());
    auto foreignBrush = other.Brush(kRed);
    D2D1_BITMAP_PROPERTIES props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE}, 96, 96};
    ComPtr<ID2D1Bitmap> foreignBitmap;
    ASSERT_EQ(other.context->CreateBitmap({1, 1}, nullptr, 0, &props, foreignBitmap.Put()), S_OK);
    Begin();
    EXPECT_EQ(Context()->FillRectangle(&r, foreignBrush.Get()), D2DERR_WRONG_RESOURCE_DOMAIN);
    EXPECT_EQ(Context()->DrawBitmap(foreignBitmap.Get(), nullptr, 1, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr),
              D2DERR_WRONG_RESOURCE_DOMAIN);
    // This bitmap belongs to the right context, so the domain check passes and the refusal is
    // E_INVALIDARG.
    EXPECT_EQ(Context()->DrawBitmap(target_.Get(), nullptr, 1, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr),
              E_INVALIDARG)
        << "a target that cannot be drawn";
    // The last failure was E_INVALIDARG, so this result shows that later errors do not overwrite
    // the first.
    EXPECT_EQ(End(), D2DERR_WRONG_RESOURCE_DOMAIN) << "the pass reports its first failure";
    EXPECT_EQ(Read().Pixel(0, 0), 0xFF000000u);

    // BeginDraw returns nothing to check here, so the absent target shows up at EndDraw.
    Context()->SetTarget(nullptr);
    Context()->BeginDraw();
    EXPECT_EQ(Context()->EndDraw(nullptr, nullptr), D2DERR_WRONG_STATE) << "a pass without a target";
    EXPECT_EQ(Context()->SetDpi(-1.0f, -1.0f), E_INVALIDARG);
    // The same pixel format is accepted elsewhere with ignored alpha; only the straight alpha mode
    // makes it unsupported.
    D2D1_BITMAP_PROPERTIES straight{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_STRAIGHT}, 96, 96};
    ComPtr<ID2D1Bitmap> bitmap;
    EXPECT_EQ(Context()->CreateBitmap({1, 1}, nullptr, 0, &straight, bitmap.Put()), D2DERR_UNSUPPORTED_PIXEL_FORMAT);
}

TEST_F(Canvas, SettingsInArialIsInsideItsBoxAndCentred) {
    // At the default 96 DPI a DIP is a pixel, so ink positions compare directly with the box.
    Make(800, 480);
    ComPtr<IDWriteFactory2> write = NewWriteFactory();
    ComPtr<IDWriteTextFormat> format;
    ASSERT_EQ(write->CreateTextFormat(u"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                      DWRITE_FONT_STRETCH_NORMAL, 100.0f, u"en-US", format.Put()),
              S_OK);
    EXPECT_EQ(sim::ResolvedFontFamily(format.Get()), u"Liberation Sans");
    ASSERT_EQ(format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER), S_OK);
    ASSERT_EQ(format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER), S_OK);
    // The refused value must leave the earlier centring in place, as the position checks below
    // rely on it.
    EXPECT_EQ(format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT(9)), E_INVALIDARG);

    struct Case {
        const char* what;
        D2D1_RECT_F box;
    };
    const Case cases[] = {
        {"the whole output", {0, 0, 800, 480}},
        {"an offset box", {100, 200, 700, 460}},
    };
    auto black = d2d_->Brush(kBlack);
    for (const Case& c : cases) {
        Begin(kWhite);
        ASSERT_EQ(Context()->DrawText(u"SETTINGS", 8, format.Get(), &c.box, black.Get(), D2D1_DRAW_TEXT_OPTIONS_NONE,
                                      DWRITE_MEASURING_MODE_NATURAL),
                  S_OK);
        ASSERT_EQ(End(), S_OK);
        sim::Image image = Read();
        // The bounds start inverted, so the first dark pixel sets all four. With no ink left stays
        // at 800 and right at 0, which the ASSERT_LT catches.
        uint32_t left = image.width, right = 0, top = image.height, bottom = 0;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x)
                if (Red(image.Pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_LT(left, right) << c.what << ": no ink";
        EXPECT_GE(float(left), c.box.left) << c.what;
        EXPECT_LE(float(right), c.box.right) << c.what;
        EXPECT_GE(float(top), c.box.top) << c.what;
        EXPECT_LE(float(bottom), c.box.bottom) << c.what;
        // Capitals of a 100-DIP face: about 72 tall, "SETTINGS" about 480 wide.
        EXPECT_NEAR(double(bottom - top), 72, 6) << c.what;
        EXPECT_NEAR(double(right - left), 480, 40) << c.what;
        const double boxX = (c.box.left + c.box.right) / 2, boxY = (c.box.top + c.box.bottom) / 2;
        // The right and bottom bounds are inclusive pixel indices, so 1 is added to get the far
        // edge: ink from 160 to 639 centres on 400.
        EXPECT_NEAR((left + right + 1) / 2.0, boxX, 5) << c.what;
        // Paragraph alignment centres the line's box, not the capitals within it, so a few pixels
        // of offset are allowed.
        EXPECT_NEAR((top + bottom + 1) / 2.0, boxY, 5) << c.what;
    }
}

}  // namespace
