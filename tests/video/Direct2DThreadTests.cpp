// Direct2D factories and threads: the objects of a single-threaded factory used from
// two threads at once are reported to the failure observer; used in turn from several
// threads, or made by a multi-threaded factory, they are not.
#include "VideoTestSupport.h"

#include <runtime/Object.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace plat;
using namespace video_test;
using namespace std::chrono_literals;

// Makes two threads call into objects of the same Direct2D factory and counts the failure reports
// that carry this text. The fixture's observer filters by it and stores the code and place of a
// report under a mutex, since reports arrive on the misusing threads. Objects builds a factory
// with its offspring, and CallbackSink holds one thread inside CombineWithGeometry until a second
// call has had its chance to collide. The first test runs a table of calls against both factory
// types; the second moves the objects from thread to thread, finishing one use before the next,
// and expects no report.
constexpr std::string_view kOverlap = "single-threaded Direct2D factory used from two threads at once";

// A caller's sink: the first figure runs onFirstFigure, inside CombineWithGeometry on the
// combining thread.
class CallbackSink final : public rt::Object<CallbackSink, ID2D1SimplifiedGeometrySink> {
public:
    explicit CallbackSink(std::function<void()> onFirstFigure) : onFirstFigure_(std::move(onFirstFigure)) {}
    HRESULT SetFillMode(D2D1_FILL_MODE) override { return S_OK; }
    HRESULT BeginFigure(D2D1_POINT_2F, D2D1_FIGURE_BEGIN) override {
        // The callback is swapped for null before it runs, so it runs at most once, however many
        // figures the combined outline has.
        if (auto first = std::exchange(onFirstFigure_, nullptr)) first();
        return S_OK;
    }
    HRESULT AddLines(const D2D1_POINT_2F*, uint32_t) override { return S_OK; }
    HRESULT AddBeziers(const D2D1_BEZIER_SEGMENT*, uint32_t) override { return S_OK; }
    HRESULT EndFigure(D2D1_FIGURE_END) override { return S_OK; }
    HRESULT Close() override { return S_OK; }

private:
    std::function<void()> onFirstFigure_;
};

// One factory and something of every kind it makes.
struct Objects {
    // The order of the steps matters: the Direct2D device needs the D3D device, the context needs
    // the Direct2D device, and the brush needs the context.
    explicit Objects(D2D1_FACTORY_TYPE type) {
        EXPECT_EQ(D2D1CreateFactory(type, ID2D1Factory2::iid, nullptr, factory.PutVoid()), S_OK);
        d3d = NewDevice();
        EXPECT_EQ(factory->CreateDevice(d3d.As<IDXGIDevice3>().Get(), device.Put()), S_OK);
        EXPECT_EQ(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, context.Put()), S_OK);
        D2D1_COLOR_F red{1, 0, 0, 1};
        EXPECT_EQ(context->CreateSolidColorBrush(&red, nullptr, brush.Put()), S_OK);
        // The bar covers x 0 to 40 and the circle x 30 to 50, both within y 0 to 20. They overlap,
        // so their union is a single outline.
        D2D1_ROUNDED_RECT bar{{0, 0, 40, 20}, 4, 4};
        D2D1_ELLIPSE circle{{40, 10}, 10, 10};
        EXPECT_EQ(factory->CreateRoundedRectangleGeometry(&bar, rounded.Put()), S_OK);
        EXPECT_EQ(factory->CreateEllipseGeometry(&circle, ellipse.Put()), S_OK);
        EXPECT_EQ(factory->CreatePathGeometry(path.Put()), S_OK);
        // The sink stays open here, so a test can still call it or write a combined outline into
        // it.
        EXPECT_EQ(path->Open(pathSink.Put()), S_OK);
    }

    ComPtr<ID3D11Device> d3d;
    ComPtr<ID2D1Factory2> factory;
    ComPtr<ID2D1Device1> device;
    ComPtr<ID2D1DeviceContext1> context;
    ComPtr<ID2D1SolidColorBrush> brush;
    ComPtr<ID2D1RoundedRectangleGeometry> rounded;
    ComPtr<ID2D1EllipseGeometry> ellipse;
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> pathSink;
};

class FactoryThreads : public ::testing::Test {
protected:
    void SetUp() override {
        sim::SetFailureObserver([this](const FailureInfo& failure) {
            // Failures with other messages are ignored. The null check comes first because the
            // comparison reads the text.
            if (!failure.message || failure.message != kOverlap) return;
            std::lock_guard lock(mutex_);
            // Count, code and place change under one lock, so a thread that sees the new count
            // also finds the code and place that belong to it.
            ++reports_;
            codes_.push_back(failure.code);
            // Building a std::string from a null pointer is undefined, so a report without a
            // function name is stored as an empty string.
            places_.push_back(failure.function ? failure.function : "");
        });
    }
    // The observer captures this fixture, so it is replaced before the fixture is destroyed.
    void TearDown() override { sim::SetFailureObserver({}); }

    int Reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    std::string LastPlace() {
        std::lock_guard lock(mutex_);
        // Returns a copy made under the lock; a reference into the vector could dangle after the
        // next push_back.
        return places_.empty() ? "" : places_.back();
    }
    HRESULT LastCode() {
        std::lock_guard lock(mutex_);
        // With no report yet this gives S_OK, which fails a comparison with the expected error.
        return codes_.empty() ? S_OK : codes_.back();
    }

private:
    std::mutex mutex_;  // reports arrive on the threads that misuse
    int reports_ = 0;
    std::vector<HRESULT> codes_;
    std::vector<std::string> places_;
};

// Waits for done, but no longer than limit (a broken guard must fail, not hang).
template <class F>
bool WaitUntil(F done, std::chrono::milliseconds limit) {
    // The steady clock is used so that a change of the system time can't shorten or stretch the
    // wait.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Seven calls against two factory types make fourteen rounds. In a round the combining thread
// stops inside the sink, the test then starts the other thread, and the sink lets go after a
// report or a timeout.
TEST_F(FactoryThreads, OverlapIsReportedForASingleThreadedFactoryOnly) {
    struct Call {
        const char* what;
        const char* member;  // the place the report names
        std::function<HRESULT(Objects&)> call;
    };
    const Call calls[] = {
        {"the combining geometry", "GetBounds",
         [](Objects& o) {
             D2D1_RECT_F bounds{};
             return o.rounded->GetBounds(nullptr, &bounds);
         }},
        {"another geometry", "FillContainsPoint",
         [](Objects& o) {
             bool inside = false;
             return o.ellipse->FillContainsPoint({40, 10}, nullptr, 0, &inside);
         }},
        {"the factory", "CreatePathGeometry",
         [](Objects& o) {
             ComPtr<ID2D1PathGeometry> another;
             return o.factory->CreatePathGeometry(another.Put());
         }},
        {"its device", "CreateDeviceContext",
         [](Objects& o) {
             ComPtr<ID2D1DeviceContext1> another;
             return o.device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, another.Put());
         }},
        {"a context", "SetDpi", [](Objects& o) { return o.context->SetDpi(120, 120); }},
        {"a brush", "SetOpacity", [](Objects& o) { return o.brush->SetOpacity(0.5f); }},
        {"a path's sink", "SetFillMode", [](Objects& o) { return o.pathSink->SetFillMode(D2D1_FILL_MODE_WINDING); }},
    };
    struct Kind {
        const char* what;
        D2D1_FACTORY_TYPE type;
        // Reports expected in one round; it also picks how long the sink waits for one.
        int reports;
    };
    const Kind kinds[] = {
        {"single-threaded", D2D1_FACTORY_TYPE_SINGLE_THREADED, 1},
        {"multi-threaded", D2D1_FACTORY_TYPE_MULTI_THREADED, 0},
    };
    for (const Kind& kind : kinds) {
        for (const Call& c : calls) {
            const std::string what = std::string(kind.what) + ", " + c.what;
            Objects objects(kind.type);
            // The count runs on over all rounds, so a round is judged by the difference from this
            // value.
            const int before = Reports();
            std::atomic<bool> inside{false}, secondStarted{false}, firstLeaving{false};
            // Inside the first thread's member: wait for the second thread's report, or
            // where none comes, give the second call time to arrive.
            auto sink = rt::Make<CallbackSink>([&] {
                inside = true;
                // The second thread sets its flag just before its call. Without this wait a slow
                // thread start could use up the 30 ms below before the call was even made.
                WaitUntil([&] { return secondStarted.load(); }, 5s);
                // For the single-threaded factory this ends as soon as the report arrives, within
                // 5 s. The multi-threaded one should send none, so the 30 ms normally run out.
                WaitUntil([&] { return Reports() > before; }, kind.reports ? 5s : 30ms);
                // Set last, while still inside CombineWithGeometry: a call that returns earlier
                // than this was not held back.
                firstLeaving = true;
            });
            // Both start as failures, so a call that did not run can't pass. They need no atomics,
            // because they are read after the joins.
            HRESULT first = E_FAIL, second = E_FAIL;
            bool secondAfterFirst = false;
            std::thread combining([&] {
                first = objects.rounded->CombineWithGeometry(objects.ellipse.Get(), D2D1_COMBINE_MODE_UNION, nullptr, 0,
                                                             sink.Get());
            });
            // The second thread must not start before the first is inside the member, or there
            // might be no overlap to report.
            ASSERT_TRUE(WaitUntil([&] { return inside.load(); }, 5s)) << what;
            std::thread other([&] {
                secondStarted = true;
                second = c.call(objects);
                // Read right after the call returns: false here means the call got through while
                // the first thread was still in the sink.
                secondAfterFirst = firstLeaving.load();
            });
            combining.join();
            other.join();
            EXPECT_EQ(first, S_OK) << what;
            EXPECT_EQ(second, S_OK) << what << ": the call itself works";
            EXPECT_TRUE(secondAfterFirst) << what << ": the second call ran only once the first had left";
            EXPECT_EQ(Reports() - before, kind.reports) << what;
            // Code and place are checked only where a report is due; in the multi-threaded rounds
            // they would still be those of an earlier round.
            if (kind.reports) {
                EXPECT_EQ(LastCode(), RPC_E_WRONG_THREAD) << what;
                // A substring search, so the place may hold more than the bare member name.
                EXPECT_NE(LastPlace().find(c.member), std::string::npos) << what << ": " << LastPlace();
            }
        }
    }
}

TEST_F(FactoryThreads, UseInTurnFromSeveralThreadsIsNoMisuse) {
    Objects objects(D2D1_FACTORY_TYPE_SINGLE_THREADED);
    D3D11_TEXTURE2D_DESC desc{
        16, 16, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0, 0};
    ComPtr<ID3D11Texture2D> texture;
    ASSERT_EQ(objects.d3d->CreateTexture2D(&desc, nullptr, texture.Put()), S_OK);
    D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                  96,
                                  96,
                                  D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                  nullptr};
    ComPtr<ID2D1Bitmap1> target;
    ASSERT_EQ(objects.context->CreateBitmapFromDxgiSurface(texture.As<IDXGISurface>().Get(), &props, target.Put()),
              S_OK);
    objects.context->SetTarget(target.Get());

    HRESULT drawn = E_FAIL, combined = E_FAIL, onUi = E_FAIL;
    // Joining at once ends this use before the next thread begins, which makes it use in turn, not
    // overlap.
    std::thread([&] {
        D2D1_RECT_F rect{0, 0, 8, 8};
        objects.context->BeginDraw();
        objects.context->FillRectangle(&rect, objects.brush.Get());
        // Direct2D drawing calls return no result of their own; their errors come out of EndDraw,
        // so this is the code to keep.
        drawn = objects.context->EndDraw(nullptr, nullptr);
    }).join();
    std::thread([&] {
        // The outline goes into the path's own sink, which stays open afterwards and is closed on
        // the UI thread below.
        combined = objects.rounded->CombineWithGeometry(objects.ellipse.Get(), D2D1_COMBINE_MODE_UNION, nullptr, 0,
                                                        objects.pathSink.Get());
    }).join();
    sim::RunOnUiThread([&] { onUi = objects.pathSink->Close(); });
    EXPECT_EQ(drawn, S_OK);
    EXPECT_EQ(combined, S_OK);
    EXPECT_EQ(onUi, S_OK);
    sim::Image image;
    ASSERT_EQ(sim::ReadSurface(texture.Get(), &image), S_OK);
    // The point lies inside the 8 by 8 square. The value reads as alpha, red, green, blue: FF, FF,
    // 00, 00 is the opaque red of the brush.
    EXPECT_EQ(image.Pixel(2, 2), 0xFFFF0000u) << "drawn on the other thread";
    // The figure count is asked for after Close has succeeded; the overlapping bar and circle give
    // one figure.
    uint32_t figures = 0;
    EXPECT_EQ(objects.path->GetFigureCount(&figures), S_OK);
    EXPECT_EQ(figures, 1u) << "written on a third thread, closed on the UI thread";
    EXPECT_EQ(Reports(), 0);
}

}  // namespace
