#include "AudioRenderer.h"

#include <algorithm>

namespace Velnar::Audio {

AudioRenderer::AudioRenderer() : native_(rt::Make<AudioRendererNative>()) {
    native_->SetOwner(this);  // last: nothing after it may fail while the client holds us
}

int32_t AudioRenderer::Channels() const {
    const plat::WAVEFORMATEX* f = native_->FormatInUse();
    return f ? std::min<int32_t>(f->nChannels, 2) : 0;
}

int32_t AudioRenderer::SampleRate() const {
    const plat::WAVEFORMATEX* f = native_->FormatInUse();
    return f ? static_cast<int32_t>(f->nSamplesPerSec) : 0;
}

int32_t AudioRenderer::BlockAlign() const {
    const plat::WAVEFORMATEX* f = native_->FormatInUse();
    return f ? f->nBlockAlign : 0;
}

int32_t AudioRenderer::Volume() const {
    int32_t percent = 0;
    plat::ThrowIfFailed(native_->GetVolume(&percent));
    return percent;
}

bool AudioRenderer::IsEnabled() const {
    int32_t enabled = 0;
    plat::ThrowIfFailed(native_->GetEnabled(&enabled));
    return enabled != 0;
}

// True also for a block dropped before the stream runs or for want of room in the ring;
// false for no buffer, no byte access, or a device the pump could not reach.
bool AudioRenderer::Write(plat::IBuffer* buffer) {
    if (!buffer) return false;
    auto access = plat::ComPtr<plat::IBuffer>(buffer).TryAs<plat::IBufferByteAccess>();
    uint8_t* bytes = nullptr;
    if (!access || FAILED(access->Buffer(&bytes))) return false;
    uint32_t length = 0;
    plat::ThrowIfFailed(buffer->get_Length(&length));
    if (!bytes && length) return false;
    return SUCCEEDED(native_->WriteSamples(bytes, length));
}

void AudioRenderer::RaiseActivated() noexcept {
    if (IsClosed()) return;
    rt::Guard([&] { activated_.Raise(AsInspectable(), static_cast<IInspectable*>(nullptr)); });
}

}  // namespace Velnar::Audio
