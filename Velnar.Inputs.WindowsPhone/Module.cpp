// The class table of Velnar.Inputs.WindowsPhone, in its fixed order, and the exports.
// Classes join the table as they are built, each in its place of that order.
#include "PointerInfo.h"
#include "VNGamepadEventArgs.h"
#include "VNInputController.h"
#include "VNInputGamepad.h"
#include "VNInputHIDGamepad.h"
#include "VNInputHIDGamepadInfo.h"
#include "VNInputKeyboard.h"
#include "VNInputSource.h"
#include "VNInputTouchpad.h"

namespace {

using namespace Velnar::Inputs;

constexpr rt::ClassEntry kClasses[] = {
    rt::Entry<VNInputGamepad>(),    rt::Entry<VNInputSource>(),         rt::Entry<VNGamepadEventArgs>(),
    rt::Entry<VNInputHIDGamepad>(), rt::Entry<VNInputHIDGamepadInfo>(), rt::Entry<PointerInfo>(),
    rt::Entry<VNInputTouchpad>(),   rt::Entry<VNInputKeyboard>(),       rt::Entry<VNInputController>(),
};

}  // namespace

VELNAR_COMPONENT_EXPORTS(kClasses)
