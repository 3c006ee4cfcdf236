// The test video source reached by name (noise, still images decoded from the platform's
// bitmap frames) and the bitmap frames of the stand-in themselves.
#include "RendererTestSupport.h"

#include <runtime/Async.h>

#include <thread>

namespace {

using namespace plat;
using namespace video_test;
using Velnar::Video::Internal::IStaticsVideoSourcePublicNonVirtuals;

using PixelData = IAsyncOperation<IPixelDataProvider*>;

// Builds one simulated frame. The bytes are what a decode hands back, so their count need not
// match width * height * 4. A failing decodeError does not stop the decode from starting: it shows
// up later, as the result of the finished operation.
ComPtr<IBitmapFrame> NewFrame(uint32_t width, uint32_t height, std::vector<uint8_t> bytes, bool quarterTurn = false,
                              HRESULT decodeError = S_OK) {
    sim::BitmapFrameDescription d;
    d.width = width;
    d.height = height;
    d.bytes = std::move(bytes);
    d.quarterTurn = quarterTurn;
    d.decodeError = decodeError;
    return sim::CreateBitmapFrame(std::move(d));
}

// Gives 1, 8, 15 and so on, modulo 256. Because 7 is odd, 256 bytes in a row are all different, so
// a copy that is shifted or starts at the wrong place does not compare equal. Zero occurs as well,
// first at index 73 (73 * 7 + 1 = 512).
std::vector<uint8_t> Ramp(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

// Holds one source per test and records its FormatChanged events. The handler may run on the test
// thread, the UI thread or a decode worker, so what it records is read through the locking
// accessors.
class TestSource : public ::testing::Test {
protected:
    void SetUp() override {
        sim::ClearFaults();
        source_ = test::Activate<IVNVideoSource>(kTestSourceClass);
        ASSERT_TRUE(source_);
        source_->add_FormatChanged(
            rt::MakeDelegate<Velnar::Engine::VideoFormatChangedHandler>([this](IVNVideoSource* sender,
                                                                               IInspectable* argument) {
                std::lock_guard lock(mutex_);
                ++raised_;
                // Overwritten on each raise, so it speaks for the latest event only. The event
                // argument has to be null.
                senderOk_ = SameObject(sender, source_.Get()) && !argument;
                raisedOn_ = std::this_thread::get_id();
            }).Get(),
            &token_);
    }
    void TearDown() override {
        // Pending decodes finish first, because the handler writes to this fixture through a
        // captured pointer and must not run once the fixture is gone.
        sim::WaitForImageDecodes();
        // TearDown also runs when the assertion in SetUp failed, and then there is no source to
        // close.
        if (source_) source_.As<IClosable>()->Close();
        sim::ClearFaults();
    }

    HRESULT SetImage(IBitmapFrame* frame) {
        return source_.As<IStaticsVideoSourcePublicNonVirtuals>()->SetImage(frame);
    }
    // Reading has an effect: in noise mode each call refills the same buffer with new pixels.
    // EXPECT is used since a fatal assertion cannot return from a function with a result.
    ComPtr<IBuffer> Buffer() {
        ComPtr<IBuffer> buffer;
        EXPECT_EQ(source_->get_FrameBuffer(buffer.Put()), S_OK);
        return buffer;
    }
    // Returns a copy, so the content can still be compared after the source has refilled the
    // buffer.
    std::vector<uint8_t> Bytes(IBuffer* buffer) {
        uint32_t length = 0;
        buffer->get_Length(&length);
        const uint8_t* bytes = BytesOf(buffer);
        return {bytes, bytes + length};
    }
    // Drops the HRESULTs; a test that expects a getter to fail calls it directly.
    std::pair<int32_t, int32_t> Size() {
        int32_t w = 0, h = 0;
        source_->get_Width(&w);
        source_->get_Height(&h);
        return {w, h};
    }
    int Raised() {
        std::lock_guard lock(mutex_);
        return raised_;
    }
    // Resets the count alone; the sender flag and the thread id keep their last values.
    void ResetRaised() {
        std::lock_guard lock(mutex_);
        raised_ = 0;
    }
    bool SenderOk() {
        std::lock_guard lock(mutex_);
        return senderOk_;
    }
    std::thread::id RaisedOn() {
        std::lock_guard lock(mutex_);
        return raisedOn_;
    }

    ComPtr<IVNVideoSource> source_;
    EventRegistrationToken token_{};
    // Guards raised_, senderOk_ and raisedOn_.
    std::mutex mutex_;
    int raised_ = 0;
    bool senderOk_ = false;
    std::thread::id raisedOn_;
};

TEST_F(TestSource, NoiseFramesOfTheDefaultSize) {
    EXPECT_EQ(Size(), std::pair(256, 240));
    EXPECT_TRUE(source_.TryAs<Velnar::Video::Internal::IStaticsVideoSourceProtectedVirtuals>());
    auto first = Buffer();
    const auto before = Bytes(first.Get());
    // 256 * 240 pixels at 4 bytes each are 245760 bytes; the loop below then checks every fourth
    // byte, the alpha, for full opacity.
    ASSERT_EQ(before.size(), 245760u);
    for (size_t i = 3; i < before.size(); i += 4) ASSERT_EQ(before[i], 255) << "pixel " << i / 4;
    auto second = Buffer();
    EXPECT_EQ(first.Get(), second.Get()) << "one buffer, refilled";
    EXPECT_NE(Bytes(second.Get()), before);

    // Back to noise while in noise: a new buffer, and FormatChanged.
    ASSERT_EQ(SetImage(nullptr), S_OK);
    EXPECT_EQ(Raised(), 1);
    EXPECT_TRUE(SenderOk());
    // The first buffer is still referenced here, so the new one cannot reuse its address and the
    // pointer comparison is sound.
    EXPECT_NE(Buffer().Get(), first.Get());
    EXPECT_EQ(Bytes(first.Get()).size(), 245760u) << "a buffer handed out stays as it was";
}

TEST_F(TestSource, StillImagesAtTheirSize) {
    struct Case {
        const char* what;
        uint32_t width, height;
        size_t decoded;  // bytes the decode hands back
        bool quarterTurn;
    };
    const Case cases[] = {
        {"32-bit pixels", 320, 200, 320 * 200 * 4, false},
        {"one byte a pixel: the rest is zero", 320, 200, 320 * 200, false},
        {"16-bit channels: cut at the frame's bytes", 16, 8, 16 * 8 * 8, false},
        {"stored a quarter turn off: the stored size", 30, 20, 30 * 20 * 4, true},
        {"no bytes at all", 4, 4, 0, false},
    };
    for (const Case& c : cases) {
        // All cases share one source, so the count starts again for each and must end at exactly
        // 1.
        ResetRaised();
        const auto bytes = Ramp(c.decoded);
        ASSERT_EQ(SetImage(NewFrame(c.width, c.height, bytes, c.quarterTurn).Get()), S_OK) << c.what;
        sim::WaitForImageDecodes();
        EXPECT_EQ(Raised(), 1) << c.what;
        EXPECT_EQ(Size(), std::pair(int32_t(c.width), int32_t(c.height))) << c.what;
        auto shown = Bytes(Buffer().Get());
        const size_t size = size_t(c.width) * c.height * 4;
        ASSERT_EQ(shown.size(), size) << c.what;
        // With one byte a pixel, 320 * 200 gives 64000 copied bytes out of 256000, and the other
        // 192000 must be zero. With 16-bit channels, 1024 decoded bytes are cut to 512.
        const size_t copied = std::min(size, c.decoded);
        EXPECT_TRUE(std::equal(shown.begin(), shown.begin() + copied, bytes.begin())) << c.what;
        EXPECT_TRUE(std::all_of(shown.begin() + copied, shown.end(), [](uint8_t b) { return b == 0; })) << c.what;
        EXPECT_EQ(Bytes(Buffer().Get()), shown) << c.what << ": reads no longer change the bytes";
    }
}

TEST_F(TestSource, DecodesThatFailOrCannotFitChangeNothing) {
    struct Case {
        const char* what;
        ComPtr<IBitmapFrame> frame;
        HRESULT started;
    };
    // Set once, yet only the first case expects a failing start, so that case has to stay first in
    // the table.
    sim::SetFault(sim::kFaultPixelDataAsync, E_ACCESSDENIED);
    const Case cases[] = {
        {"the decode does not start", NewFrame(8, 8, Ramp(256)), E_ACCESSDENIED},
        {"the decode fails", NewFrame(8, 8, Ramp(256), false, E_FAIL), S_OK},
        {"beyond 32-bit bytes", NewFrame(70000, 70000, {}), S_OK},
        {"a side beyond an Int32", NewFrame(0x80000000u, 1, {}), S_OK},
    };
    // 70000 * 70000 * 4 is 19.6 billion bytes, above the 32-bit limit of about 4.29 billion, and
    // 0x80000000 is one more than the largest Int32. In both cases the call itself succeeds and
    // the image is dropped later, leaving the noise size.
    for (const Case& c : cases) {
        EXPECT_EQ(SetImage(c.frame.Get()), c.started) << c.what;
        sim::WaitForImageDecodes();
        EXPECT_EQ(Raised(), 0) << c.what;
        EXPECT_EQ(Size(), std::pair(256, 240)) << c.what;
    }
}

TEST_F(TestSource, NoiseAtOnceThenTheImageWhenItsDecodeCompletes) {
    // Holding the decode fixes the order: the switch to noise happens while the image is still
    // pending. It does not cancel that decode, so the image replaces the noise once the wait lets
    // it complete.
    sim::HoldImageDecodes(true);
    ASSERT_EQ(SetImage(NewFrame(64, 32, Ramp(64 * 32 * 4)).Get()), S_OK);
    ASSERT_EQ(SetImage(nullptr), S_OK);
    EXPECT_EQ(Size(), std::pair(256, 240));
    EXPECT_EQ(Raised(), 1);
    sim::WaitForImageDecodes();
    EXPECT_EQ(Size(), std::pair(64, 32));
    EXPECT_EQ(Raised(), 2);
}

TEST_F(TestSource, TheDecodeCompletesWhereItWasStarted) {
    std::thread::id ui;
    HRESULT hr = E_FAIL;
    // The lambda writes to locals by reference and they are read straight afterwards, so it must
    // have finished when this call returns.
    sim::RunOnUiThread([&] {
        ui = std::this_thread::get_id();
        hr = SetImage(NewFrame(8, 8, Ramp(256)).Get());
    });
    ASSERT_EQ(hr, S_OK);
    sim::WaitForImageDecodes();
    EXPECT_EQ(RaisedOn(), ui);
    // Held, so the worker completes it after the source has set its handler: a handler
    // set on an operation already complete runs at once, on the setting thread.
    sim::HoldImageDecodes(true);
    ASSERT_EQ(SetImage(NewFrame(8, 4, Ramp(128)).Get()), S_OK);
    sim::WaitForImageDecodes();
    // Counts both images, since nothing resets the counter between them.
    EXPECT_EQ(Raised(), 2);
    EXPECT_NE(RaisedOn(), ui);
    EXPECT_NE(RaisedOn(), std::this_thread::get_id());
}

TEST_F(TestSource, ADecodeCompletingAfterCloseDoesNothing) {
    sim::HoldImageDecodes(true);
    ASSERT_EQ(SetImage(NewFrame(8, 8, Ramp(256)).Get()), S_OK);
    // TearDown closes the source a second time, so Close has to tolerate being repeated.
    ASSERT_EQ(source_.As<IClosable>()->Close(), S_OK);
    sim::WaitForImageDecodes();
    EXPECT_EQ(Raised(), 0);
    int32_t width = 0;
    EXPECT_EQ(source_->get_Width(&width), RO_E_CLOSED);
    EXPECT_EQ(SetImage(nullptr), RO_E_CLOSED);
}

// FormatChanged is raised outside the source's lock: the renderer's handler reads
// FrameBuffer on the same thread.
TEST_F(TestSource, TheRendererTakesTheNewSizeAndPullsOnTheRaisingThread) {
    auto renderer = test::Activate<IVideoRendererPublicNonVirtuals>(kVideoRendererClass);
    auto panel = sim::CreateSwapChainPanel(800, 480);
    auto resources = renderer.As<Velnar::Video::IDeviceResourcesPublicNonVirtuals>();
    HRESULT hr = E_FAIL;
    sim::RunOnUiThread([&] { hr = resources->SetSwapChainPanel(panel.Get()); });
    sim::WaitForUiIdle();
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(renderer->SetVideoSource(source_.Get()), S_OK);
    // Taken after SetVideoSource, so bitmaps made while attaching do not count.
    const size_t before = sim::MadeBitmaps().size();
    ASSERT_EQ(SetImage(nullptr), S_OK);
    int32_t width = 0;
    renderer->get_FrameWidth(&width);
    EXPECT_EQ(width, 256);
    // The width was 256 before the reset too, so only a newly made bitmap shows that the renderer
    // reacted to the event.
    EXPECT_GT(sim::MadeBitmaps().size(), before) << "the source's frame was pulled";

    ASSERT_EQ(SetImage(NewFrame(320, 200, std::vector<uint8_t>(320 * 200 * 4, 0x80)).Get()), S_OK);
    sim::WaitForImageDecodes();
    renderer->get_FrameWidth(&width);
    EXPECT_EQ(width, 320);
    ASSERT_EQ(renderer->Render(), S_OK);
    sim::Image shown;
    ASSERT_EQ(sim::ReadPanel(panel.Get(), &shown), S_OK);
    // The centre of the 800 by 480 panel. The image is one flat colour, so scaling cannot change
    // the value; its alpha bytes are 0x80 as well, but the panel must read back opaque.
    EXPECT_EQ(shown.Pixel(400, 240), 0xFF808080u) << "the decoded image is drawn";
    renderer.As<IClosable>()->Close();
}

TEST(BitmapFrames, SizesFormatAndPixelDataHandedOverOnce) {
    auto frame = NewFrame(30, 20, Ramp(2400), true);
    uint32_t w = 0, h = 0, ow = 0, oh = 0;
    BitmapPixelFormat format{};
    frame->get_PixelWidth(&w);
    frame->get_PixelHeight(&h);
    frame->get_OrientedPixelWidth(&ow);
    frame->get_OrientedPixelHeight(&oh);
    frame->get_BitmapPixelFormat(&format);
    // The quarter turn swaps only the oriented sizes; the pixel sizes stay as stored.
    EXPECT_EQ(std::tuple(w, h, ow, oh), std::tuple(30u, 20u, 20u, 30u));
    EXPECT_EQ(format, BitmapPixelFormat::Bgra8);
    EXPECT_EQ(test::ClassName(frame.Get()), kBitmapFrameClass);

    // Without the hold the decode could finish before the status is read, and the Started check
    // would depend on timing.
    sim::HoldImageDecodes(true);
    ComPtr<PixelData> decode;
    ASSERT_EQ(frame->GetPixelDataAsync(decode.Put()), S_OK);
    AsyncStatus status{};
    decode.As<IAsyncInfo>()->get_Status(&status);
    EXPECT_EQ(status, AsyncStatus::Started) << "never complete inside the call";
    sim::WaitForImageDecodes();
    decode.As<IAsyncInfo>()->get_Status(&status);
    EXPECT_EQ(status, AsyncStatus::Completed);
    ComPtr<IPixelDataProvider> provider;
    ASSERT_EQ(decode->GetResults(provider.Put()), S_OK);
    EXPECT_EQ(test::ClassName(provider.Get()), kPixelDataProviderClass);
    uint32_t length = 0;
    uint8_t* data = nullptr;
    ASSERT_EQ(provider->DetachPixelData(&length, &data), S_OK);
    ASSERT_EQ(length, 2400u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + length), Ramp(2400));
    // Detaching passes ownership of the memory to the caller, who frees it with the COM task
    // allocator.
    CoTaskMemFree(data);
    // The pixels can be detached once. The second call must also clear both outputs, which matters
    // here because data still points at the freed block.
    EXPECT_EQ(provider->DetachPixelData(&length, &data), E_ILLEGAL_METHOD_CALL);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(provider->DetachPixelData(nullptr, &data), E_POINTER);

    ComPtr<PixelData> failing;
    // The start succeeds although the decode is set to fail; the error then appears both in the
    // operation's error code and from GetResults.
    ASSERT_EQ(NewFrame(2, 2, {}, false, E_FAIL)->GetPixelDataAsync(failing.Put()), S_OK);
    sim::WaitForImageDecodes();
    HRESULT error = S_OK;
    failing.As<IAsyncInfo>()->get_ErrorCode(&error);
    EXPECT_EQ(error, E_FAIL);
    EXPECT_EQ(failing->GetResults(provider.Put()), E_FAIL);
}

}  // namespace
