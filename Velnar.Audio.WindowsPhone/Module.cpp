// The class table of Velnar.Audio.WindowsPhone, in its fixed order, and the exports.
#include "AudioRenderer.h"
#include "Internal/WhiteNoiseAudioSource.h"

namespace {

constexpr rt::ClassEntry kClasses[] = {
    rt::Entry<Velnar::Audio::AudioRenderer>(),
    rt::Entry<Velnar::Audio::Internal::WhiteNoiseAudioSource>(),
};

}  // namespace

VELNAR_COMPONENT_EXPORTS(kClasses)
