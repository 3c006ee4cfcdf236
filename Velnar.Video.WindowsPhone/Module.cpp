// The class table of Velnar.Video.WindowsPhone, in its fixed order, and the exports.
#include "DeviceResources.h"
#include "VideoRenderer.h"
#include "Internal/StaticsVideoRenderer.h"
#include "Internal/StaticsVideoSource.h"

namespace {

using namespace Velnar::Video;

constexpr rt::ClassEntry kClasses[] = {
    rt::Entry<DeviceResources>(),
    rt::Entry<Internal::StaticsVideoRenderer>(),
    rt::Entry<Internal::StaticsVideoSource>(),
    rt::Entry<VideoRenderer>(),
};

}  // namespace

VELNAR_COMPONENT_EXPORTS(kClasses)
