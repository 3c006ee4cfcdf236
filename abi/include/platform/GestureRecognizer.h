// The gesture recognizer ("Windows.UI.Input.GestureRecognizer"): fed with the pointer
// points of a window's events, it recognizes manipulations and raises their events from
// inside the feeding call, on the feeding thread. This stand-in recognizes the scale
// manipulation only: it starts when a second pointer goes down while
// GestureSettings holds ManipulationScale, follows the first two pointers down, and
// completes when the last pointer goes up or CompleteGesture is called.
//
// Cumulative values of a completed scale manipulation, from the distance d0 of the two
// pointers when the second went down and their last distance d while both were down:
// Expansion d - d0 (device-independent pixels), Scale d / d0 (1 when d0 is 0).
//
// Fault points (sim::SetFault): "GestureRecognizer.ProcessDownEvent",
// "GestureRecognizer.ProcessMoveEvents", "GestureRecognizer.ProcessUpEvent",
// "GestureRecognizer.CompleteGesture".
#pragma once

#include <platform/Collections.h>
#include <platform/CoreWindow.h>
#include <platform/Foundation.h>

namespace plat {

// Runtime class names: the one place each is spelled.
inline constexpr char16_t kGestureRecognizerClass[] = u"Windows.UI.Input.GestureRecognizer";
inline constexpr char16_t kManipulationCompletedEventArgsClass[] = u"Windows.UI.Input.ManipulationCompletedEventArgs";

// Flags.
enum class GestureSettings : uint32_t {
    None = 0,
    ManipulationTranslateX = 0x40,
    ManipulationTranslateY = 0x80,
    ManipulationRotate = 0x400,
    ManipulationScale = 0x800,
};

constexpr GestureSettings operator|(GestureSettings a, GestureSettings b) {
    return static_cast<GestureSettings>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasFlag(GestureSettings settings, GestureSettings flag) {
    return (static_cast<uint32_t>(settings) & static_cast<uint32_t>(flag)) != 0;
}

struct ManipulationDelta {
    Point Translation;
    float Scale;      // factor
    float Rotation;   // degrees
    float Expansion;  // change of the distance between the pointers, device-independent pixels
};

struct IManipulationCompletedEventArgs : IInspectable {
    static constexpr GUID iid{0x5EC0A101, 0x2C4D, 0x4E8B, {0x91, 0x3A, 0x07, 0x5D, 0x1E, 0x66, 0xB1, 0x01}};
    virtual HRESULT get_Position(Point* value) = 0;  // the last point of the manipulation
    virtual HRESULT get_Cumulative(ManipulationDelta* value) = 0;
};

struct IGestureRecognizer;
using ManipulationCompletedHandler = TypedEventHandler<IGestureRecognizer*, IManipulationCompletedEventArgs*>;

// Not synchronized beyond its event list: one thread feeds it at a time.
struct IGestureRecognizer : IInspectable {
    static constexpr GUID iid{0x5EC0A102, 0x2C4D, 0x4E8B, {0x91, 0x3A, 0x07, 0x5D, 0x1E, 0x66, 0xB1, 0x02}};
    virtual HRESULT get_GestureSettings(GestureSettings* value) = 0;
    virtual HRESULT put_GestureSettings(GestureSettings value) = 0;
    // A manipulation is under way.
    virtual HRESULT get_IsActive(bool* value) = 0;
    // A pointer already down: E_INVALIDARG.
    virtual HRESULT ProcessDownEvent(IPointerPoint* point) = 0;
    // points: newest first, as IPointerEventArgs::GetIntermediatePoints answers them.
    // Points of pointers that are not down are ignored.
    virtual HRESULT ProcessMoveEvents(IVector<IPointerPoint*>* points) = 0;
    // A pointer that is not down: E_INVALIDARG.
    virtual HRESULT ProcessUpEvent(IPointerPoint* point) = 0;
    // Ends what is under way: a manipulation completes at once; every pointer is forgotten.
    virtual HRESULT CompleteGesture() = 0;
    virtual HRESULT add_ManipulationCompleted(ManipulationCompletedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_ManipulationCompleted(EventRegistrationToken token) = 0;
};

}  // namespace plat
