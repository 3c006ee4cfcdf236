#include "WhiteNoiseAudioSource.h"

#include <platform/Activation.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Velnar::Audio::Internal {

namespace {

constexpr uint32_t kBlocksPerSecond = 60;
constexpr uint32_t kBytesPerSample = 2;
constexpr uint32_t kBytesPerStereoFrame = 4;

}  // namespace

WhiteNoiseAudioSource::WhiteNoiseAudioSource() : samples_(MakeBuffer(format_.avgBytesPerSec / kBlocksPerSecond)) {}

plat::ComPtr<plat::IBuffer> WhiteNoiseAudioSource::MakeBuffer(uint32_t bytes) {
    plat::HStringReference name(plat::kBufferClass);
    plat::ComPtr<plat::IBufferFactory> factory;
    plat::ThrowIfFailed(RoGetActivationFactory(name.Get(), plat::IBufferFactory::iid, factory.PutVoid()));
    plat::ComPtr<plat::IBuffer> buffer;
    plat::ThrowIfFailed(factory->Create(bytes, buffer.Put()));
    plat::ThrowIfFailed(buffer->put_Length(bytes));
    return buffer;
}

bool WhiteNoiseAudioSource::AcceptFormat(int32_t formatTag, int32_t channels, int32_t sampleRate, int32_t bitsPerSample,
                                         int32_t blockAlign) {
    if (sampleRate < 0) throw std::invalid_argument("negative sample rate");
    Format f{};
    f.formatTag = static_cast<uint16_t>(formatTag);
    f.channels = static_cast<uint16_t>(channels);
    f.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    f.blockAlign = static_cast<uint16_t>(blockAlign);
    f.samplesPerSec = static_cast<uint32_t>(sampleRate);
    f.avgBytesPerSec = uint32_t(f.bitsPerSample / 8) * f.channels * f.samplesPerSec;  // wraps as UInt32 does
    // Room for two 16-bit channels a frame, or for every channel a block writes when
    // there are more.
    const uint64_t stereoBytes = uint64_t(f.samplesPerSec) * kBytesPerStereoFrame / kBlocksPerSecond;
    const uint64_t writtenBytes = uint64_t(f.samplesPerSec / kBlocksPerSecond) * f.channels * kBytesPerSample;
    const uint64_t bytes = std::max(stereoBytes, writtenBytes);
    if (bytes > UINT32_MAX) throw std::invalid_argument("block too large for a buffer");
    samples_ = MakeBuffer(static_cast<uint32_t>(bytes));  // the format changes only once the buffer exists
    format_ = f;
    return true;
}

plat::ComPtr<plat::IBuffer> WhiteNoiseAudioSource::SampleBuffer() {
    uint8_t* bytes = nullptr;
    plat::ThrowIfFailed(samples_.As<plat::IBufferByteAccess>()->Buffer(&bytes));
    uint32_t capacity = 0;
    plat::ThrowIfFailed(samples_->get_Capacity(&capacity));
    const uint32_t frameBytes = uint32_t(format_.channels) * kBytesPerSample;
    uint32_t frames = format_.samplesPerSec / kBlocksPerSecond;
    if (frameBytes) frames = std::min(frames, capacity / frameBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<int16_t>(static_cast<uint16_t>(std::rand() % 65535));
        for (uint32_t c = 0; c < format_.channels; ++c, bytes += kBytesPerSample)
            std::memcpy(bytes, &sample, sizeof sample);
    }
    return samples_;
}

}  // namespace Velnar::Audio::Internal
