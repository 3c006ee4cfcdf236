// "Velnar.Audio.AudioRenderer" activated by name on a simulated device of fuzzed mix
// format, then a fuzzed program: blocks of any length and content through WriteSamples
// (whole frames or not, before and after activation), device time passing, volume and
// enable changes, and faults of the render client. Every call answers a documented code,
// the device plays only whole frames, and closing leaves no stream and no platform object.
#include "FuzzSupport.h"

#include <AppManifest.h>
#include <Velnar/Audio/AudioInterfaces.h>

#include <platform/ComPtr.h>
#include <platform/HString.h>
#include <platform/Streams.h>
#include <platform/sim/Audio.h>
#include <platform/sim/Sim.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

namespace {

using namespace Velnar::Audio;
using fuzz::Expect;
using fuzz::ExpectCode;
using plat::ComPtr;

// Made once, before any input, so that it is not counted as a live object of one.
ComPtr<plat::IBufferFactory> g_buffers;

ComPtr<plat::IBuffer> Block(FuzzedDataProvider& data) {
    const auto capacity = data.ConsumeIntegralInRange<uint32_t>(0, 16384);
    ComPtr<plat::IBuffer> buffer;
    ExpectCode(g_buffers->Create(capacity, buffer.Put()), {S_OK}, "IBufferFactory::Create");
    const std::vector<uint8_t> bytes = data.ConsumeBytes<uint8_t>(data.ConsumeIntegralInRange<uint32_t>(0, capacity));
    uint8_t* raw = nullptr;
    ExpectCode(buffer.As<plat::IBufferByteAccess>()->Buffer(&raw), {S_OK}, "IBufferByteAccess::Buffer");
    if (!bytes.empty()) std::memcpy(raw, bytes.data(), bytes.size());
    ExpectCode(buffer->put_Length(uint32_t(bytes.size())), {S_OK}, "IBuffer::put_Length");
    return buffer;
}

// Formats the renderer plays and formats it refuses (PCM beyond two channels, sample
// sizes it has no copy path for, other tags).
plat::WAVEFORMATEXTENSIBLE MixFormat(FuzzedDataProvider& data) {
    static constexpr uint16_t kTags[] = {plat::WAVE_FORMAT_PCM, plat::WAVE_FORMAT_IEEE_FLOAT, 2};
    static constexpr uint16_t kBits[] = {16, 32, 4, 8, 24};
    static constexpr uint32_t kRates[] = {48000, 44100, 8000, 11025, 22050, 32000, 96000};
    const uint16_t tag = data.PickValueInArray(kTags);
    const uint16_t bits = data.PickValueInArray(kBits);
    const auto channels = data.ConsumeIntegralInRange<uint16_t>(1, 8);
    return plat::sim::AudioFormat(tag, channels, data.PickValueInArray(kRates), bits);
}

void Write(const ComPtr<IAudioRendererPublicNonVirtuals>& renderer, plat::IBuffer* block) {
    bool written = false;
    ExpectCode(renderer->WriteSamples(block, &written), {S_OK}, "WriteSamples");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Expect(SUCCEEDED(app::RegisterComponents()), "the manifest registers");
    plat::HStringReference name(u"Windows.Storage.Streams.Buffer");
    ExpectCode(RoGetActivationFactory(name.Get(), plat::IBufferFactory::iid, g_buffers.PutVoid()), {S_OK},
               "RoGetActivationFactory(Buffer)");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    plat::sim::ClearFaults();
    plat::sim::ResetAudio();
    const int baseline = plat::sim::LiveObjectCount();
    const auto format = MixFormat(data);
    plat::sim::SetAudioMixFormat(format.Format);

    plat::HStringReference name(u"Velnar.Audio.AudioRenderer");
    ComPtr<IInspectable> object;
    ExpectCode(RoActivateInstance(name.Get(), object.Put()), {S_OK}, "RoActivateInstance");
    auto renderer = object.As<IAudioRendererPublicNonVirtuals>();

    bool activated = false;
    while (data.remaining_bytes() > 0) {
        switch (data.ConsumeIntegralInRange(0, 8)) {
            case 0:
            case 1: Write(renderer, Block(data).Get()); break;
            case 2: Write(renderer, nullptr); break;
            case 3:
                if (!activated) {
                    bool started = false;
                    ExpectCode(renderer->Activate(&started), {S_OK}, "Activate");
                    ExpectCode(plat::sim::WaitForAudioActivations(), {S_OK, plat::AUDCLNT_E_UNSUPPORTED_FORMAT},
                               "the activation's completion");
                    activated = true;
                }
                break;
            case 4: plat::sim::PlayAudioFrames(data.ConsumeIntegralInRange<uint32_t>(0, 20000)); break;
            case 5:
                plat::sim::DrainAudio();
                Expect(
                    format.Format.nBlockAlign == 0 || plat::sim::AudioPlayed().size() % format.Format.nBlockAlign == 0,
                    "the device plays whole frames of its format");
                break;
            case 6: {
                const int32_t volume =
                    data.ConsumeBool() ? data.ConsumeIntegralInRange(-5, 105) : data.ConsumeIntegral<int32_t>();
                ExpectCode(renderer->put_Volume(volume), {S_OK, E_INVALIDARG}, "put_Volume");
                break;
            }
            case 7: ExpectCode(renderer->put_IsEnabled(data.ConsumeBool()), {S_OK}, "put_IsEnabled"); break;
            case 8:
                if (data.ConsumeBool())
                    plat::sim::SetFault("IAudioRenderClient.GetBuffer", E_FAIL, data.ConsumeIntegralInRange(-1, 3));
                else
                    plat::sim::ClearFaults();
                break;
        }
    }

    plat::sim::ClearFaults();
    ExpectCode(object.As<plat::IClosable>()->Close(), {S_OK}, "Close");
    plat::sim::WaitForAudioActivations();
    renderer = nullptr;
    object = nullptr;
    plat::sim::ResetAudio();
    Expect(plat::sim::AudioStreamCount() == 0, "no stream outlives its closed renderer");
    Expect(plat::sim::LiveObjectCount() == baseline, "no platform object outlives the renderer");
    return 0;
}
