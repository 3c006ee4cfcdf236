// The contract interfaces through which a machine, the video, audio and input
// components and the host meet. Member order is the call-table order and part of the
// contract: getter before setter, add before remove.
#pragma once

#include <Velnar/Engine/Enums.h>

#include <platform/Collections.h>
#include <platform/Foundation.h>
#include <platform/Streams.h>

namespace plat {
struct ICoreWindow;
}

namespace Velnar::Engine {

// Frame buffer: Width x Height pixels of 4 bytes (blue, green, red, ignored), rows of
// Width x 4 bytes from the top, no gap between rows.
constexpr int32_t kFrameBytesPerPixel = 4;

// Sample block: interleaved signed 16-bit little-endian PCM covering 1/60 s, that is
// SampleRate / 60 frames; the audio renderer takes two channels (4-byte frames).
constexpr int32_t kBlocksPerSecond = 60;
constexpr int32_t FramesPerBlock(int32_t sampleRate) { return sampleRate / kBlocksPerSecond; }

// Input-state query (port, device, index, id): ports 0 and 1 with 20 button slots each
// (ids are VNGamepadButtons); device 3 reads raw key slot id (0 to 499); device 4 is the
// light gun (id 0 x, 1 y, 2 pressed); any other device reads the button slot; index is
// not used.
constexpr int32_t kPorts = 2;
constexpr int32_t kButtonSlotsPerPort = 20;
constexpr int32_t kRawKeySlots = 500;
constexpr int32_t kDeviceRawKeys = 3;
constexpr int32_t kDeviceLightGun = 4;

struct IVNInputEventArgsPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x3F1C8A01, 0x5E2B, 0x4C7D, {0x9A, 0x10, 0x61, 0x0E, 0x4B, 0x2F, 0x8C, 0x01}};
    virtual HRESULT get_Command(VNInputCommands* value) = 0;
    virtual HRESULT put_Command(VNInputCommands value) = 0;
};

struct IVNObjectContextPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x3F1C8A02, 0x5E2B, 0x4C7D, {0x9A, 0x10, 0x61, 0x0E, 0x4B, 0x2F, 0x8C, 0x02}};
    virtual HRESULT get_Value(int64_t* value) = 0;
    virtual HRESULT put_Value(int64_t value) = 0;
};

struct IVNObjectContextFactory : IInspectable {
    static constexpr GUID iid{0x3F1C8A03, 0x5E2B, 0x4C7D, {0x9A, 0x10, 0x61, 0x0E, 0x4B, 0x2F, 0x8C, 0x03}};
    virtual HRESULT CreateInstance(int64_t value, IVNObjectContextPublicNonVirtuals** instance) = 0;
};

// Stopwatch; ticks are 100 ns.
struct IVNTimerPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x3F1C8A04, 0x5E2B, 0x4C7D, {0x9A, 0x10, 0x61, 0x0E, 0x4B, 0x2F, 0x8C, 0x04}};
    virtual HRESULT get_Frequency(int64_t* value) = 0;
    virtual HRESULT get_ElapsedTicks(int64_t* value) = 0;
    virtual HRESULT Restart() = 0;
    virtual HRESULT SetElapsed(int64_t microseconds) = 0;
    virtual HRESULT MillisecondsToTicks(uint32_t milliseconds, int64_t* ticks) = 0;
    virtual HRESULT TicksToMilliseconds(int64_t ticks, int32_t* milliseconds) = 0;
    virtual HRESULT MillisecondsSince(int64_t ticks, int32_t* milliseconds) = 0;
};

struct IVNVideoSource;
using VideoFormatChangedHandler = plat::TypedEventHandler<IVNVideoSource*, IInspectable*>;

struct IVNVideoSource : IInspectable {
    static constexpr GUID iid{0x3F1C8A10, 0x5E2B, 0x4C7D, {0x9A, 0x10, 0x61, 0x0E, 0x4B, 0x2F, 0x8C, 0x10}};
    virtual HRESULT get_Width(int32_t* value) = 0;
    virtual HRESULT get_Height(int32_t* value) = 0;
    virtual HRESULT get_FrameBuffer(plat::IBuffer** value) = 0;
    virtual HRESULT add_FormatChanged(VideoFormatChangedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_FormatChanged(EventRegistrationToken token) = 0;
};

struct IVNVideoRendererContext : IInspectable {
    static constexpr GUID iid{0x3F1C8A11, 0x5E2B, 0x4C7D, {0x9A, 0x10, 0x61, 0x0E, 0x4B, 0x2F, 0x8C, 0x11}};
    virtual HRESULT get_OutputSize(plat::Size* value) = 0;   // physical pixels
    virtual HRESULT get_LogicalSize(plat::Size* value) = 0;  // device-independent pixels
    // Each a new carrier of the native pointer, sign-extended, without a reference.
    virtual HRESULT get_Direct2DFactory(IVNObjectContextPublicNonVirtuals** value) = 0;
    virtual HRESULT get_Direct2DDevice(IVNObjectContextPublicNonVirtuals** value) = 0;
    virtual HRESULT get_Direct2DContext(IVNObjectContextPublicNonVirtuals** value) = 0;
    virtual HRESULT get_DirectWriteFactory(IVNObjectContextPublicNonVirtuals** value) = 0;
    virtual HRESULT get_ImagingFactory(IVNObjectContextPublicNonVirtuals** value) = 0;
    virtual HRESULT get_VideoRect(plat::Rect* value) = 0;  // device-independent pixels
};

// An overlay; the renderer calls it in the order overlays were added.
struct IVNVideoRenderer : IInspectable {
    static constexpr GUID iid{0x3F1C8A12, 0x5E2B, 0x4C7D, {0x9A, 0x10, 0x61, 0x0E, 0x4B, 0x2F, 0x8C, 0x12}};
    virtual HRESULT SetRendererContext(IVNVideoRendererContext* context) = 0;
    virtual HRESULT CreateIndependentResources() = 0;
    virtual HRESULT CreateDeviceResources() = 0;
    virtual HRESULT CreateSizeDependentResources() = 0;
    virtual HRESULT Render() = 0;
};

struct IVNAudioSource;
using AudioFormatChangedHandler = plat::TypedEventHandler<IVNAudioSource*, IInspectable*>;

struct IVNAudioSource : IInspectable {
    static constexpr GUID iid{0x3F1C8A13, 0x5E2B, 0x4C7D, {0x9A, 0x10, 0x61, 0x0E, 0x4B, 0x2F, 0x8C, 0x13}};
    virtual HRESULT get_FormatTag(int32_t* value) = 0;
    virtual HRESULT get_Channels(int32_t* value) = 0;
    virtual HRESULT get_SampleRate(int32_t* value) = 0;
    virtual HRESULT get_BlockAlign(int32_t* value) = 0;
    virtual HRESULT get_BitsPerSample(int32_t* value) = 0;
    virtual HRESULT get_SampleBuffer(plat::IBuffer** value) = 0;
    virtual HRESULT add_FormatChanged(AudioFormatChangedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_FormatChanged(EventRegistrationToken token) = 0;
    // Bits per sample comes before block align.
    virtual HRESULT SetFormat(int32_t formatTag, int32_t channels, int32_t sampleRate, int32_t bitsPerSample,
                              int32_t blockAlign, bool* accepted) = 0;
};

struct IVNInputSource;
using CommandRaisedHandler = plat::TypedEventHandler<IVNInputSource*, IVNInputEventArgsPublicNonVirtuals*>;

struct IVNInputSource : IInspectable {
    static constexpr GUID iid{0x3F1C8A14, 0x5E2B, 0x4C7D, {0x9A, 0x10, 0x61, 0x0E, 0x4B, 0x2F, 0x8C, 0x14}};
    virtual HRESULT get_InputMode(int32_t* value) = 0;
    virtual HRESULT put_InputMode(int32_t value) = 0;
    virtual HRESULT get_TurboPeriod(int32_t* value) = 0;  // frames
    virtual HRESULT put_TurboPeriod(int32_t value) = 0;
    virtual HRESULT add_CommandRaised(CommandRaisedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_CommandRaised(EventRegistrationToken token) = 0;
    // A null window detaches.
    virtual HRESULT AttachWindow(plat::ICoreWindow* window, bool* attached) = 0;
    virtual HRESULT ReapplyMapping() = 0;
    virtual HRESULT ResetState() = 0;
    virtual HRESULT UpdateFrame() = 0;
    virtual HRESULT GetInputState(int32_t port, int32_t device, int32_t index, int32_t id, int16_t* state) = 0;
};

using MachineEventHandler = plat::TypedEventHandler<IInspectable*, plat::IMap<HSTRING, HSTRING>*>;

// Positional machine control: the meaning of each member lies with the machine.
struct IVNMachineControl : IInspectable {
    static constexpr GUID iid{0x3F1C8A15, 0x5E2B, 0x4C7D, {0x9A, 0x10, 0x61, 0x0E, 0x4B, 0x2F, 0x8C, 0x15}};
    virtual HRESULT get_Property1(bool* value) = 0;
    virtual HRESULT Method1() = 0;
    virtual HRESULT Method2() = 0;
    virtual HRESULT Method3(int32_t argument1, int32_t argument2, bool* result) = 0;
    virtual HRESULT Method4() = 0;
    virtual HRESULT get_Property2(int32_t* value) = 0;
    virtual HRESULT Method5() = 0;
    virtual HRESULT add_Event1(MachineEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_Event1(EventRegistrationToken token) = 0;
};

struct IVNInputSink : IInspectable {
    static constexpr GUID iid{0x3F1C8A16, 0x5E2B, 0x4C7D, {0x9A, 0x10, 0x61, 0x0E, 0x4B, 0x2F, 0x8C, 0x16}};
    virtual HRESULT Method1() = 0;
};

// No members: an object answering it answers IVNMachineControl, IVNVideoSource,
// IVNAudioSource and IVNInputSink too.
struct IVNMachine : IInspectable {
    static constexpr GUID iid{0x3F1C8A17, 0x5E2B, 0x4C7D, {0x9A, 0x10, 0x61, 0x0E, 0x4B, 0x2F, 0x8C, 0x17}};
};

}  // namespace Velnar::Engine
