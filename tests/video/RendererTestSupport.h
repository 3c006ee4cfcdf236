// Helpers of the renderer tests: the renderer reached by name on a simulated panel, and
// the host-side objects it meets (overlays that record their calls, a source driven by
// the test, byte buffers).
#pragma once

#include "VideoTestSupport.h"

#include <Velnar/Engine/Contracts.h>
#include <Velnar/Engine/Producers.h>
#include <Velnar/Video/VideoInterfaces.h>

#include <platform/Streams.h>
#include <runtime/Events.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace video_test {

namespace sim = plat::sim;
using Velnar::Engine::IVNObjectContextPublicNonVirtuals;
using Velnar::Engine::IVNVideoRenderer;
using Velnar::Engine::IVNVideoRendererContext;
using Velnar::Engine::IVNVideoSource;
using Velnar::Video::IVideoRendererPublicNonVirtuals;

inline constexpr char16_t kVideoRendererClass[] = u"Velnar.Video.VideoRenderer";
inline constexpr char16_t kTestSourceClass[] = u"Velnar.Video.Internal.StaticsVideoSource";
inline constexpr char16_t kTestOverlayClass[] = u"Velnar.Video.Internal.StaticsVideoRenderer";

// Calls in the order they were made, from any thread.
class CallLog {
public:
    void Add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::string Joined() {
        std::lock_guard lock(mutex_);
        std::string joined;
        for (const auto& e : entries_) joined += (joined.empty() ? "" : ",") + e;
        return joined;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

// The native object a context value carries.
template <class I>
I* Native(IVNObjectContextPublicNonVirtuals* carrier) {
    int64_t value = 0;
    if (!carrier || FAILED(carrier->get_Value(&value))) return nullptr;
    return reinterpret_cast<I*>(static_cast<intptr_t>(value));
}

// An overlay that logs "<name>:<member>" for each call, can fail one member once, and
// can fill a rectangle in the renderer's drawing pass.
class RecordingOverlay final : public rt::Object<RecordingOverlay, IVNVideoRenderer> {
public:
    static constexpr std::u16string_view kName = u"Tests.RecordingOverlay";

    RecordingOverlay(std::string name, std::shared_ptr<CallLog> log) : name_(std::move(name)), log_(std::move(log)) {}

    HRESULT SetRendererContext(IVNVideoRendererContext* context) override {
        return Call([&] {
            Log("context");
            context_ = context;
        });
    }
    HRESULT CreateIndependentResources() override {
        return Call([&] { Log("independent"); });
    }
    HRESULT CreateDeviceResources() override {
        return Call([&] { Log("device"); });
    }
    HRESULT CreateSizeDependentResources() override {
        return Call([&] { Log("size"); });
    }
    HRESULT Render() override {
        return Call([&] {
            Log("render");
            if (fill_) Fill();
        });
    }

    void FailNext(std::string member, HRESULT code) {
        std::lock_guard lock(mutex_);
        failMember_ = std::move(member);
        failCode_ = code;
    }
    void FillOnRender(plat::D2D1_RECT_F rect, plat::D2D1_COLOR_F color) {
        fill_ = true;
        rect_ = rect;
        color_ = color;
    }
    ComPtr<IVNVideoRendererContext> Context() const { return context_; }
    // Drops the context, which holds the renderer.
    void Forget() { context_ = nullptr; }

private:
    void Log(const char* member) {
        log_->Add(name_ + ":" + member);
        std::lock_guard lock(mutex_);
        if (failMember_ != member) return;
        failMember_.clear();
        plat::Throw(failCode_);
    }
    void Fill() {
        ComPtr<IVNObjectContextPublicNonVirtuals> carrier;
        plat::ThrowIfFailed(context_->get_Direct2DContext(carrier.Put()));
        auto* context = Native<plat::ID2D1DeviceContext>(carrier.Get());
        ComPtr<plat::ID2D1SolidColorBrush> brush;
        plat::ThrowIfFailed(context->CreateSolidColorBrush(&color_, nullptr, brush.Put()));
        context->FillRectangle(&rect_, brush.Get());
    }

    const std::string name_;
    const std::shared_ptr<CallLog> log_;
    ComPtr<IVNVideoRendererContext> context_;
    std::mutex mutex_;
    std::string failMember_;
    HRESULT failCode_ = S_OK;
    bool fill_ = false;
    plat::D2D1_RECT_F rect_{};
    plat::D2D1_COLOR_F color_{};
};

// A frame producer the test drives: it logs "Width", "Height" and "FrameBuffer" reads,
// answers the buffer it was given (null included) and raises FormatChanged on demand.
class ScriptedSource final : public rt::Object<ScriptedSource, Velnar::Engine::VideoSourceProducer<ScriptedSource>> {
public:
    static constexpr std::u16string_view kName = u"Tests.ScriptedSource";

    ScriptedSource(int32_t width, int32_t height, std::shared_ptr<CallLog> log)
        : width_(width), height_(height), log_(std::move(log)) {}

    void SetSize(int32_t width, int32_t height) {
        width_ = width;
        height_ = height;
    }
    void SetBuffer(ComPtr<plat::IBuffer> buffer) {
        std::lock_guard lock(mutex_);
        buffer_ = std::move(buffer);
    }
    void Raise() { formatChanged_.Raise(static_cast<IVNVideoSource*>(this), static_cast<IInspectable*>(nullptr)); }
    size_t Handlers() const { return formatChanged_.Count(); }
    // The handler registered last, kept even after it was removed.
    ComPtr<Velnar::Engine::VideoFormatChangedHandler> LastHandler() {
        std::lock_guard lock(mutex_);
        return lastHandler_;
    }

private:
    friend class Velnar::Engine::VideoSourceProducer<ScriptedSource>;
    using Handler = Velnar::Engine::VideoFormatChangedHandler;

    // The event as the producer uses it, keeping a copy of each handler added.
    struct Event {
        ScriptedSource& self;
        EventRegistrationToken Add(Handler* handler) {
            {
                std::lock_guard lock(self.mutex_);
                self.lastHandler_ = handler;
            }
            return self.formatChanged_.Add(handler);
        }
        void Remove(EventRegistrationToken token) { self.formatChanged_.Remove(token); }
    };

    int32_t Width() {
        log_->Add("Width");
        return width_;
    }
    int32_t Height() {
        log_->Add("Height");
        return height_;
    }
    ComPtr<plat::IBuffer> FrameBuffer() {
        log_->Add("FrameBuffer");
        std::lock_guard lock(mutex_);
        return buffer_;
    }
    Event VideoFormatChanged() { return {*this}; }

    std::atomic<int32_t> width_, height_;
    const std::shared_ptr<CallLog> log_;
    std::mutex mutex_;
    ComPtr<plat::IBuffer> buffer_;
    ComPtr<Handler> lastHandler_;
    rt::EventSource<Handler> formatChanged_{this};
};

// A platform buffer of the given capacity and length.
inline ComPtr<plat::IBuffer> NewBuffer(uint32_t capacity, uint32_t length) {
    ComPtr<plat::IBufferFactory> factory;
    EXPECT_EQ(test::GetFactory(plat::kBufferClass, factory), S_OK);
    ComPtr<plat::IBuffer> buffer;
    EXPECT_EQ(factory->Create(capacity, buffer.Put()), S_OK);
    EXPECT_EQ(buffer->put_Length(length), S_OK);
    return buffer;
}

inline uint8_t* BytesOf(plat::IBuffer* buffer) {
    uint8_t* bytes = nullptr;
    ComPtr<plat::IBuffer>(buffer).As<plat::IBufferByteAccess>()->Buffer(&bytes);
    return bytes;
}

// A frame of width x height pixels from pixel(x, y) as 0xAARRGGBB, in a buffer exactly as
// long as the frame.
template <class F>
ComPtr<plat::IBuffer> Frame(uint32_t width, uint32_t height, F pixel) {
    auto buffer = NewBuffer(width * height * 4, width * height * 4);
    uint8_t* bytes = BytesOf(buffer.Get());
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            std::memcpy(bytes + (size_t(y) * width + x) * 4, &p, 4);
        }
    return buffer;
}

inline ComPtr<plat::IBuffer> SolidFrame(uint32_t width, uint32_t height, uint32_t color) {
    return Frame(width, height, [color](uint32_t, uint32_t) { return color; });
}

// A renderer activated by name, and the panel it is attached to on the UI thread.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::ClearFaults();
        sim::ResetGraphics();
        renderer_ = NewRenderer();
        ASSERT_TRUE(renderer_);
    }
    void TearDown() override {
        if (renderer_) renderer_.As<plat::IClosable>()->Close();
        renderer_ = nullptr;
        sim::ClearFaults();
        sim::WaitForUiIdle();
    }

    static ComPtr<IVideoRendererPublicNonVirtuals> NewRenderer() {
        return test::Activate<IVideoRendererPublicNonVirtuals>(kVideoRendererClass);
    }

    // As a host does: on the UI thread, then a turn for the swap chain's binding.
    HRESULT Attach(plat::ISwapChainPanel* panel, IVideoRendererPublicNonVirtuals* renderer = nullptr) {
        auto resources = ComPtr<IVideoRendererPublicNonVirtuals>(renderer ? renderer : renderer_.Get())
                             .As<Velnar::Video::IDeviceResourcesPublicNonVirtuals>();
        HRESULT hr = E_FAIL;
        sim::RunOnUiThread([&] { hr = resources->SetSwapChainPanel(panel); });
        sim::WaitForUiIdle();
        return hr;
    }
    ComPtr<plat::ISwapChainPanel> AttachNew(double width, double height) {
        auto panel = sim::CreateSwapChainPanel(width, height);
        EXPECT_EQ(Attach(panel.Get()), S_OK);
        panel_ = panel;
        return panel;
    }

    ComPtr<IVNVideoRendererContext> Context(IVideoRendererPublicNonVirtuals* renderer = nullptr) {
        return ComPtr<IVideoRendererPublicNonVirtuals>(renderer ? renderer : renderer_.Get())
            .As<IVNVideoRendererContext>();
    }
    plat::Rect VideoRect(IVideoRendererPublicNonVirtuals* renderer = nullptr) {
        plat::Rect r{};
        EXPECT_EQ(Context(renderer)->get_VideoRect(&r), S_OK);
        return r;
    }

    // Submit and render one frame, then what the panel shows.
    sim::Image Show(plat::IBuffer* frame) {
        EXPECT_EQ(renderer_->SubmitFrame(frame), S_OK);
        EXPECT_EQ(renderer_->Render(), S_OK);
        return Shown();
    }
    sim::Image Shown() {
        sim::Image image;
        EXPECT_EQ(sim::ReadPanel(panel_.Get(), &image), S_OK);
        return image;
    }

    ComPtr<IVideoRendererPublicNonVirtuals> renderer_;
    ComPtr<plat::ISwapChainPanel> panel_;
};

}  // namespace video_test
