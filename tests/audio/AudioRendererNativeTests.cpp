// The native client's own codes, which the renderer turns into Booleans or ignores.
#include "AudioTestSupport.h"

#include <AudioRendererNative.h>

namespace audiotest {
namespace {

using Native = ComPtr<AudioRendererNative>;

// Checks the HRESULTs of AudioRendererNative directly, including those for calls made too early,
// unusable pointers and a lost device. Tests of the running stream get their client from Started,
// which activates it and waits until the asynchronous activation has completed. The others make a
// bare client, which has no stream yet.
class NativeTest : public AudioTest {
protected:
    Native Started() {
        Native n = rt::Make<AudioRendererNative>();
        EXPECT_EQ(n->Activate(), S_OK);
        EXPECT_EQ(plat::sim::WaitForAudioActivations(), S_OK);
        return n;
    }
};

TEST_F(NativeTest, IsFreeThreadedCompletionHandler) {
    Native n = rt::Make<AudioRendererNative>();
    auto handler = n.TryAs<plat::IActivateAudioInterfaceCompletionHandler>();
    EXPECT_TRUE(handler);
    EXPECT_TRUE(n.TryAs<plat::IAgileObject>());
    auto marshal = n.TryAs<plat::IMarshal>();
    ASSERT_TRUE(marshal);
    EXPECT_TRUE(plat::SameObject(marshal.Get(), handler.Get())) << "the marshaler answers for its outer object";
    EXPECT_FALSE(n.TryAs<IInspectable>()) << "not a runtime class";
}

TEST_F(NativeTest, BeforeTheStreamRunsVolumeAndMuteAnswerNoInterface) {
    Native n = rt::Make<AudioRendererNative>();
    Bytes block(3200);
    // The block is dropped, and S_FALSE is a success code, so a caller testing with SUCCEEDED sees
    // no error.
    EXPECT_EQ(n->WriteSamples(block.data(), uint32_t(block.size())), S_FALSE);
    plat::WAVEFORMATEX* format = nullptr;
    EXPECT_EQ(n->GetFormat(&format), S_OK);
    EXPECT_EQ(format, nullptr);
    // Both setters fail alike without a stream but differ in what they keep: the enabled flag
    // still reads 1 afterwards, while the volume reads back as 40.
    EXPECT_EQ(n->SetEnabled(0), E_NOINTERFACE);
    int32_t v = 0;
    EXPECT_EQ(n->GetEnabled(&v), S_OK);
    EXPECT_EQ(v, 1) << "the flag was stored";
    EXPECT_EQ(n->SetVolume(40), E_NOINTERFACE);
    EXPECT_EQ(n->GetVolume(&v), S_OK);
    EXPECT_EQ(v, 40) << "the percent is kept for the stream";
    EXPECT_EQ(n->ApplyVolume(), E_NOINTERFACE);
}

TEST_F(NativeTest, UnusableOutPointersAnswerPointerErrors) {
    Native n = Started();
    plat::WAVEFORMATEX other{};
    // The pointer must be null on entry; here it is valid but already points at a format.
    plat::WAVEFORMATEX* held = &other;
    EXPECT_EQ(n->GetFormat(nullptr), E_POINTER);
    EXPECT_EQ(n->GetFormat(&held), E_POINTER) << "an out pointer already holding a value";
    EXPECT_EQ(n->GetEnabled(nullptr), E_POINTER);
    EXPECT_EQ(n->GetVolume(nullptr), E_POINTER);
    EXPECT_EQ(n->WriteSamples(nullptr, 4), E_POINTER);
}

TEST_F(NativeTest, GetFormatGivesTheFormatInUseItself) {
    plat::sim::SetAudioMixFormat(plat::sim::FloatFormat(6, 48000).Format);
    Native n = Started();
    plat::WAVEFORMATEX *a = nullptr, *b = nullptr;
    ASSERT_EQ(n->GetFormat(&a), S_OK);
    ASSERT_EQ(n->GetFormat(&b), S_OK);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b) << "not a copy";
    EXPECT_EQ(a->nChannels, 6);
    // Six channels of 4-byte float samples make 24 bytes per frame.
    EXPECT_EQ(a->nBlockAlign, 24);
}

TEST_F(NativeTest, WritesAnswerTheDevicesFailure) {
    Native n = Started();
    Bytes block(3200);
    // 3200 bytes are one block of 800 four-byte frames. The first write only fills the ring, and
    // the second makes the two blocks that start the device.
    EXPECT_EQ(n->WriteSamples(block.data(), 3200), S_OK);
    EXPECT_EQ(n->WriteSamples(block.data(), 3200), S_OK);
    plat::sim::RemoveAudioDevice();
    EXPECT_EQ(n->WriteSamples(block.data(), 3200), S_OK) << "one block: rebuffering";
    // Now two blocks are buffered, so the pump turns to the device and meets its error.
    EXPECT_EQ(n->WriteSamples(block.data(), 3200), plat::AUDCLNT_E_DEVICE_INVALIDATED);
}

TEST_F(NativeTest, OnlyOneActivationIsEverStarted) {
    Native n = Started();
    EXPECT_EQ(n->Activate(), E_ILLEGAL_METHOD_CALL);
    EXPECT_EQ(plat::sim::AudioStreamCount(), 1);
    // The refused second activation has left the first stream usable: muting still reaches it.
    EXPECT_EQ(n->SetEnabled(0), S_OK);
    EXPECT_TRUE(plat::sim::AudioStream().muted);
}

}  // namespace
}  // namespace audiotest
