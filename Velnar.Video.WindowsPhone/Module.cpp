// The class table of Velnar.Video.WindowsPhone, in its fixed order, and the exports.
#include "DeviceResources.h"

namespace {

using namespace Velnar::Video;

constexpr rt::ClassEntry kClasses[] = {
    rt::Entry<DeviceResources>(),
};

}  // namespace

VELNAR_COMPONENT_EXPORTS(kClasses)
