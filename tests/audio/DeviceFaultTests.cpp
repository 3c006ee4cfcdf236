// The simulated audio engine's fault points, reached as a client reaches the engine:
// each member answers the code set for its call, before its own checks, with its out
// parameters emptied, and the next call goes through.
#include "AudioTestSupport.h"

#include <runtime/Object.h>

#include <functional>

namespace audiotest {
namespace {

// Calls the simulated engine's interfaces directly, with no renderer in between. StartActivation
// yields a finished activation operation; the fixture takes an audio client from it, initializes
// the client and fetches its two services, and the tests set faults on those calls. A fault is set
// for one call, so a test makes the same call twice and compares the answers. The code below
// differs from the other results the tests expect, so seeing it means the fault answered.
constexpr HRESULT kSetCode = static_cast<HRESULT>(0x80070000 | 1234);

// Activation needs a handler to notify, but it has nothing to do here: StartActivation waits for
// completion and callers read the result from the operation.
class IgnoreCompletion final : public rt::Object<IgnoreCompletion, plat::IActivateAudioInterfaceCompletionHandler> {
public:
    HRESULT ActivateCompleted(plat::IActivateAudioInterfaceAsyncOperation*) override { return S_OK; }
};

// `expected` is the answer of the starting call alone. Whether the activation itself succeeded is
// read later through GetActivateResult.
ComPtr<plat::IActivateAudioInterfaceAsyncOperation> StartActivation(HRESULT expected = S_OK) {
    auto handler = rt::Make<IgnoreCompletion>();
    ComPtr<plat::IActivateAudioInterfaceAsyncOperation> operation;
    EXPECT_EQ(ActivateAudioInterfaceAsync(plat::sim::kDefaultAudioRenderId, plat::IAudioClient2::iid, nullptr,
                                          handler.Get(), operation.Put()),
              expected);
    // After this wait the operation's result can be read at once. The wait answers S_OK even when
    // the activation was set to fail.
    EXPECT_EQ(plat::sim::WaitForAudioActivations(), S_OK);
    return operation;
}

// An initialized, stopped stream of the default mix format and both its services.
class DeviceFaultTest : public AudioTest {
protected:
    void SetUp() override {
        // The base goes first because it resets the device and records the live object count; the
        // objects made below then count as leaks unless TearDown drops them.
        AudioTest::SetUp();
        auto operation = StartActivation();
        ASSERT_TRUE(operation);
        HRESULT code = E_FAIL;
        ComPtr<IUnknown> activated;
        ASSERT_EQ(operation->GetActivateResult(&code, activated.Put()), S_OK);
        ASSERT_EQ(code, S_OK);
        client = activated.As<plat::IAudioClient2>();
        // Durations are in 100 ns units: 1'666'666 is about 166.7 ms, which at 48000 Hz is
        // 7999.997 frames, rounded up to the 8000 that the GetBufferSize case expects.
        ASSERT_EQ(client->Initialize(plat::AUDCLNT_SHAREMODE_SHARED, 0, 1'666'666, 333'333, &mix.Format, nullptr),
                  S_OK);
        ASSERT_EQ(client->GetService(plat::IAudioRenderClient::iid, render.PutVoid()), S_OK);
        ASSERT_EQ(client->GetService(plat::ISimpleAudioVolume::iid, volume.PutVoid()), S_OK);
    }
    void TearDown() override {
        // These references must go before the base TearDown, which expects no streams and the
        // starting object count.
        volume = nullptr;
        render = nullptr;
        client = nullptr;
        AudioTest::TearDown();
    }

public:  // the cases' lambdas reach them
    plat::WAVEFORMATEXTENSIBLE mix = plat::sim::PcmFormat(2, 48000);
    ComPtr<plat::IAudioClient2> client;
    ComPtr<plat::IAudioRenderClient> render;
    ComPtr<plat::ISimpleAudioVolume> volume;
};

TEST_F(DeviceFaultTest, EachMemberAnswersItsFaultFirst) {
    struct Case {
        const char* call;
        // Runs under the fault and again after it, so its checks cover both outcomes. Out
        // parameters start at values the fault must visibly change.
        std::function<HRESULT(DeviceFaultTest&)> run;  // checks its own out parameters
        // Not S_OK for calls that are wrong in themselves, a second Initialize and a volume of
        // 2.0: getting the set code first shows that the fault precedes the member's own checks.
        HRESULT after;                                 // the same call once the fault is used up
    };
    // The cases share one stream, so order matters: Start leaves it running and Stop halts it
    // before Reset, which needs a stopped stream.
    const Case cases[] = {
        {"IAudioClient.Initialize",
         [](DeviceFaultTest& t) {
             return t.client->Initialize(plat::AUDCLNT_SHAREMODE_SHARED, 0, 1'666'666, 333'333, &t.mix.Format, nullptr);
         },
         plat::AUDCLNT_E_ALREADY_INITIALIZED},
        {"IAudioClient.GetBufferSize",
         [](DeviceFaultTest& t) {
             uint32_t frames = 7;
             HRESULT hr = t.client->GetBufferSize(&frames);
             EXPECT_EQ(frames, SUCCEEDED(hr) ? 8000u : 0u);
             return hr;
         },
         S_OK},
        {"IAudioClient.GetCurrentPadding",
         [](DeviceFaultTest& t) {
             uint32_t frames = 7;
             HRESULT hr = t.client->GetCurrentPadding(&frames);
             // Zero either way: the fault empties it, and without a fault no frames have been
             // queued yet.
             EXPECT_EQ(frames, 0u);
             return hr;
         },
         S_OK},
        {"IAudioClient.IsFormatSupported",
         [](DeviceFaultTest& t) {
             plat::WAVEFORMATEX* closest = &t.mix.Format;
             HRESULT hr = t.client->IsFormatSupported(plat::AUDCLNT_SHAREMODE_SHARED, &t.mix.Format, &closest);
             // Null on success too, because the mix format is supported exactly and needs no
             // closest match.
             EXPECT_EQ(closest, nullptr);
             return hr;
         },
         S_OK},
        {"IAudioClient.GetMixFormat",
         [](DeviceFaultTest& t) {
             plat::WAVEFORMATEX* format = &t.mix.Format;
             HRESULT hr = t.client->GetMixFormat(&format);
             EXPECT_EQ(format == nullptr, FAILED(hr));
             // The caller owns the format GetMixFormat allocates.
             if (SUCCEEDED(hr)) CoTaskMemFree(format);
             return hr;
         },
         S_OK},
        {"IAudioClient.Start", [](DeviceFaultTest& t) { return t.client->Start(); }, S_OK},
        {"IAudioClient.Stop", [](DeviceFaultTest& t) { return t.client->Stop(); }, S_OK},
        {"IAudioClient.Reset", [](DeviceFaultTest& t) { return t.client->Reset(); }, S_OK},
        {"IAudioClient.GetService",
         [](DeviceFaultTest& t) {
             ComPtr<plat::IAudioRenderClient> service;
             HRESULT hr = t.client->GetService(plat::IAudioRenderClient::iid, service.PutVoid());
             EXPECT_EQ(bool(service), SUCCEEDED(hr));
             return hr;
         },
         S_OK},
        {"IAudioRenderClient.GetBuffer",
         [](DeviceFaultTest& t) {
             // Just a non-null address to be cleared or replaced; nothing is read or written
             // through it.
             uint8_t* data = reinterpret_cast<uint8_t*>(&t);
             HRESULT hr = t.render->GetBuffer(800, &data);
             EXPECT_EQ(data == nullptr, FAILED(hr));
             if (SUCCEEDED(hr)) {
                 // Releasing zero frames ends the hold without queuing anything.
                 EXPECT_EQ(t.render->ReleaseBuffer(0, 0), S_OK);
             }
             return hr;
         },
         S_OK},
        {"ISimpleAudioVolume.SetMasterVolume",
         [](DeviceFaultTest& t) { return t.volume->SetMasterVolume(2.0f, nullptr); }, E_INVALIDARG},
        {"ISimpleAudioVolume.GetMasterVolume",
         [](DeviceFaultTest& t) {
             float level = 0.5f;
             HRESULT hr = t.volume->GetMasterVolume(&level);
             // 1.0 is the untouched starting level, since the SetMasterVolume case before it is
             // refused both times.
             EXPECT_EQ(level, SUCCEEDED(hr) ? 1.0f : 0.0f);
             return hr;
         },
         S_OK},
        {"ISimpleAudioVolume.SetMute", [](DeviceFaultTest& t) { return t.volume->SetMute(false, nullptr); }, S_OK},
        {"ISimpleAudioVolume.GetMute",
         [](DeviceFaultTest& t) {
             bool muted = true;
             HRESULT hr = t.volume->GetMute(&muted);
             EXPECT_FALSE(muted);
             return hr;
         },
         S_OK},
    };
    for (const Case& c : cases) {
        plat::sim::SetFault(c.call, kSetCode, 1);
        {
            SCOPED_TRACE(c.call);
            EXPECT_EQ(c.run(*this), kSetCode);
            EXPECT_EQ(c.run(*this), c.after) << "after the fault";
        }
    }
}

// A failing release still ends the hold; a release without a hold is out of order even
// while its fault is set, and uses the fault up all the same.
TEST_F(DeviceFaultTest, ReleaseBufferEndsTheHoldBeforeAnsweringItsFault) {
    uint8_t* data = nullptr;
    ASSERT_EQ(render->GetBuffer(800, &data), S_OK);
    plat::sim::SetFault("IAudioRenderClient.ReleaseBuffer", kSetCode, 1);
    EXPECT_EQ(render->ReleaseBuffer(800, 0), kSetCode);
    // Out of order proves that the failed release above already gave up the hold.
    EXPECT_EQ(render->ReleaseBuffer(800, 0), plat::AUDCLNT_E_OUT_OF_ORDER) << "the hold outlived the failed release";
    EXPECT_EQ(plat::sim::AudioStream().framesWritten, 0u) << "a failed release queued its area";

    plat::sim::SetFault("IAudioRenderClient.ReleaseBuffer", kSetCode, 1);
    // Here the member's own check wins over the fault, yet the fault is spent: the release two
    // lines down succeeds.
    EXPECT_EQ(render->ReleaseBuffer(0, 0), plat::AUDCLNT_E_OUT_OF_ORDER);
    ASSERT_EQ(render->GetBuffer(800, &data), S_OK);
    EXPECT_EQ(render->ReleaseBuffer(800, 0), S_OK);
    // 800 rather than 1600, as the first area was dropped with its failed release.
    EXPECT_EQ(plat::sim::AudioStream().framesWritten, 800u);
}

// The call's own point fails the call; the activation's point reaches the operation only.
TEST_F(AudioTest, ActivationFaultsAnswerWhereTheyArise) {
    plat::sim::SetFault("ActivateAudioInterfaceAsync", kSetCode, 1);
    EXPECT_FALSE(StartActivation(kSetCode));

    plat::sim::SetFault("ActivateAudioInterfaceAsync.Activation", kSetCode, 1);
    auto operation = StartActivation();
    ASSERT_TRUE(operation);
    // Starts as success so that the failure must come from the operation, the reverse of SetUp.
    HRESULT code = S_OK;
    ComPtr<IUnknown> activated;
    // Reading the result succeeds even though the activation failed; the failure arrives in
    // `code`.
    EXPECT_EQ(operation->GetActivateResult(&code, activated.Put()), S_OK);
    EXPECT_EQ(code, kSetCode);
    EXPECT_FALSE(activated);

    // A fresh operation, as the previous one holds a failed activation.
    operation = StartActivation();
    ASSERT_TRUE(operation);
    plat::sim::SetFault("IActivateAudioInterfaceAsyncOperation.GetActivateResult", kSetCode, 1);
    code = S_OK;
    EXPECT_EQ(operation->GetActivateResult(&code, activated.Put()), kSetCode);
    // The emptied value for this out parameter is E_FAIL, so a caller that looks only at `code`
    // doesn't take it for success.
    EXPECT_EQ(code, E_FAIL);
    EXPECT_FALSE(activated);
    // The failed read didn't consume the result; the same operation still hands out the activated
    // object.
    EXPECT_EQ(operation->GetActivateResult(&code, activated.Put()), S_OK);
    EXPECT_EQ(code, S_OK);
    EXPECT_TRUE(activated);
}

}  // namespace
}  // namespace audiotest
