// What the audio tests share: a fixture over a freshly reset simulated device, sample
// blocks in byte buffers, and what a device of a given format should play for them.
#pragma once

#include <TestSupport.h>
#include <Velnar/Audio/AudioInterfaces.h>

#include <platform/Streams.h>
#include <platform/sim/Audio.h>
#include <platform/sim/Sim.h>
#include <runtime/Events.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace audiotest {

using namespace Velnar::Audio;
using plat::ComPtr;
using Renderer = ComPtr<IAudioRendererPublicNonVirtuals>;
using Bytes = std::vector<uint8_t>;

inline ComPtr<plat::IBuffer> MakeBuffer(const Bytes& bytes, uint32_t capacity = 0) {
    ComPtr<plat::IBufferFactory> factory;
    EXPECT_EQ(test::GetFactory(u"Windows.Storage.Streams.Buffer", factory), S_OK);
    ComPtr<plat::IBuffer> buffer;
    EXPECT_EQ(factory->Create(std::max(capacity, uint32_t(bytes.size())), buffer.Put()), S_OK);
    uint8_t* data = nullptr;
    EXPECT_EQ(buffer.As<plat::IBufferByteAccess>()->Buffer(&data), S_OK);
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    EXPECT_EQ(buffer->put_Length(uint32_t(bytes.size())), S_OK);
    return buffer;
}

inline Bytes BufferBytes(plat::IBuffer* buffer) {
    uint32_t length = 0;
    EXPECT_EQ(buffer->get_Length(&length), S_OK);
    uint8_t* data = nullptr;
    EXPECT_EQ(ComPtr<plat::IBuffer>(buffer).As<plat::IBufferByteAccess>()->Buffer(&data), S_OK);
    return Bytes(data, data + length);
}

// 16-bit stereo frames whose every sample differs from its neighbours, continuing where
// the previous call stopped.
class SampleMaker {
public:
    Bytes Frames(uint32_t frames) {
        Bytes out(size_t(frames) * 4);
        for (size_t i = 0; i < out.size(); i += 2) {
            state_ = state_ * 1103515245u + 12345u;
            auto sample = static_cast<uint16_t>(state_ >> 16);
            std::memcpy(&out[i], &sample, 2);
        }
        return out;
    }

private:
    uint32_t state_ = 1;
};

inline int16_t SampleAt(const Bytes& input, size_t frame, int channel) {
    int16_t s;
    std::memcpy(&s, &input[frame * 4 + size_t(channel) * 2], 2);
    return s;
}

// What a device playing in `device` format receives for the whole frames of input:
// PCM unchanged, floats of value sample / 32768 with silence beyond two channels.
inline Bytes DeviceBytes(const plat::WAVEFORMATEX& device, const Bytes& input, size_t frames) {
    if (device.wFormatTag == plat::WAVE_FORMAT_PCM) return Bytes(input.begin(), input.begin() + frames * 4);
    Bytes out(frames * device.nBlockAlign, 0);
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c) {
            float v = float(SampleAt(input, f, c)) / 32768.0f;
            std::memcpy(&out[f * device.nBlockAlign + size_t(c) * 4], &v, 4);
        }
    return out;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::sim::ClearFaults();
        plat::sim::ResetAudio();
        baselineObjects_ = plat::sim::LiveObjectCount();
    }

    void TearDown() override {
        plat::sim::WaitForAudioActivations();
        for (auto& r : renderers_)
            if (auto c = r.TryAs<plat::IClosable>()) {
                EXPECT_EQ(c->Close(), S_OK);
            }
        renderers_.clear();
        plat::sim::ClearFaults();
        plat::sim::ResetAudio();
        EXPECT_EQ(plat::sim::AudioStreamCount(), 0) << "a stream outlived its renderer";
        EXPECT_EQ(plat::sim::LiveObjectCount(), baselineObjects_) << "platform objects leaked";
    }

    // A new renderer, activated by name; closed by TearDown.
    Renderer NewRenderer() {
        Renderer r = test::Activate<IAudioRendererPublicNonVirtuals>(u"Velnar.Audio.AudioRenderer");
        EXPECT_TRUE(r);
        renderers_.push_back(r);
        return r;
    }

    // A renderer whose stream runs on a device of that mix format.
    Renderer Running(const plat::WAVEFORMATEX& device) {
        plat::sim::SetAudioMixFormat(device);
        Renderer r = NewRenderer();
        bool started = false;
        EXPECT_EQ(r->Activate(&started), S_OK);
        EXPECT_TRUE(started);
        EXPECT_EQ(plat::sim::WaitForAudioActivations(), S_OK);
        return r;
    }
    Renderer Running() { return Running(plat::sim::PcmFormat(2, 48000).Format); }

    // Ends the renderer's stream, so the next case starts without one.
    static void Close(const Renderer& r) { EXPECT_EQ(r.As<plat::IClosable>()->Close(), S_OK); }

    static bool Write(const Renderer& r, const Bytes& bytes) {
        bool written = false;
        EXPECT_EQ(r->WriteSamples(MakeBuffer(bytes).Get(), &written), S_OK);
        return written;
    }

    static uint64_t FramesSent() { return plat::sim::AudioStream().framesWritten; }

    // Counts Activated events and where they came from.
    struct ActivatedLog {
        std::atomic<int> count{0};
        std::atomic<bool> onOtherThread{false};
        ComPtr<IInspectable> sender;
    };
    static EventRegistrationToken Watch(const Renderer& r, ActivatedLog& log, HRESULT answer = S_OK) {
        auto caller = std::this_thread::get_id();
        auto handler = rt::MakeDelegate<ActivatedHandler>([&log, caller, answer](IInspectable* sender, IInspectable*) {
            log.sender = sender;
            log.onOtherThread = std::this_thread::get_id() != caller;
            ++log.count;
            return answer;
        });
        EventRegistrationToken token{};
        EXPECT_EQ(r->add_Activated(handler.Get(), &token), S_OK);
        return token;
    }

private:
    std::vector<Renderer> renderers_;
    int baselineObjects_ = 0;
};

}  // namespace audiotest
