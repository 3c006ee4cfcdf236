// One frame through VideoRenderer: SubmitFrame and Render of a 256 x 240 frame into an
// 800 x 480 panel, per FilterMode, without and with a colour effect. Besides the time it
// reports the allocations a frame makes: all of them (the stand-in's drawing included)
// and those made from the video library's own code (the renderer and the filters).
#include <Velnar/Video/VideoInterfaces.h>

#include <platform/Activation.h>
#include <platform/HString.h>
#include <platform/Streams.h>
#include <platform/sim/Graphics.h>
#include <platform/sim/Sim.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <new>
#include <string_view>

namespace {

// Replaces the global operator new so that allocations can be counted, then times a submit and
// render pair on one long-lived renderer. The replacement operators pass their return address to
// Count, which compares it with the address range FindLibrary stored. TheHost builds the renderer,
// panel and frame on first use, and later runs share them. BM_SubmitAndRender therefore sets the
// mode and effect again on entry, and takes its counter snapshots after one untimed frame.
constexpr char kVideoLibrary[] = "libVelnar.Video.WindowsPhone.so";

// Allocations may come from several threads, so the counters are atomic. Relaxed order is enough
// because no other data is published through them.
std::atomic<uint64_t> allocations{0};
std::atomic<uint64_t> libraryAllocations{0};
std::atomic<uintptr_t> libraryBegin{0}, libraryEnd{0};  // the video library's code

// ThreadSanitizer builds keep their own allocator and count nothing.
#if !defined(__SANITIZE_THREAD__)
void Count(uintptr_t caller) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // The range is half-open. Until FindLibrary has run both ends are 0, so no caller passes and
    // only the total grows.
    if (caller >= libraryBegin.load(std::memory_order_relaxed) && caller < libraryEnd.load(std::memory_order_relaxed))
        libraryAllocations.fetch_add(1, std::memory_order_relaxed);
}

void* Allocate(std::size_t size) {
    // malloc(0) may return null, which would look like exhausted memory here, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
#endif

}  // namespace

#if !defined(__SANITIZE_THREAD__)
// Replaced for the whole process: the components' calls land here too.
__attribute__((visibility("default"))) void* operator new(std::size_t size) {
    // The return address has to be read in the operator itself. Inside Count or Allocate it would
    // point into this program instead of at the code that asked for memory.
    Count(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
    return Allocate(size);
}
// The default array form forwards to the plain one, which would then see the C++ runtime as its
// caller. This one counts for itself to keep the real caller.
__attribute__((visibility("default"))) void* operator new[](std::size_t size) {
    Count(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
    return Allocate(size);
}
__attribute__((visibility("default"))) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

using namespace plat;
using Velnar::Video::IDeviceResourcesPublicNonVirtuals;
using Velnar::Video::IVideoRendererPublicNonVirtuals;

// The executable segments of the loaded video library.
void FindLibrary() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (!info->dlpi_name || !std::string_view(info->dlpi_name).ends_with(kVideoLibrary)) return 0;
            uintptr_t begin = UINTPTR_MAX, end = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& h = info->dlpi_phdr[i];
                // Return addresses lie in code, so data segments are left out of the range.
                if (h.p_type != PT_LOAD || !(h.p_flags & PF_X)) continue;
                // Segment addresses are relative to the load address: a base of 0x70000 and a
                // p_vaddr of 0x1000 give 0x71000.
                begin = std::min<uintptr_t>(begin, info->dlpi_addr + h.p_vaddr);
                end = std::max<uintptr_t>(end, info->dlpi_addr + h.p_vaddr + h.p_memsz);
            }
            libraryBegin = begin;
            libraryEnd = end;
            // A nonzero answer ends the walk over the loaded objects.
            return 1;
        },
        nullptr);
}

struct Host {
    Host() {
        RoRegisterActivatableClass(u"Velnar.Video.VideoRenderer", kVideoLibrary);
        HString name(u"Velnar.Video.VideoRenderer");
        ComPtr<IInspectable> object;
        RoActivateInstance(name.Get(), object.Put());
        renderer = object.TryAs<IVideoRendererPublicNonVirtuals>();
        // Has to follow the activation, since the walk sees only libraries that are already
        // loaded.
        FindLibrary();
        panel = sim::CreateSwapChainPanel(800, 480);
        auto resources = renderer.As<IDeviceResourcesPublicNonVirtuals>();
        sim::RunOnUiThread([&] { resources->SetSwapChainPanel(panel.Get()); });
        sim::WaitForUiIdle();

        HString bufferClass(kBufferClass);
        ComPtr<IBufferFactory> buffers;
        RoGetActivationFactory(bufferClass.Get(), IBufferFactory::iid, buffers.PutVoid());
        buffers->Create(256 * 240 * 4, frame.Put());
        frame->put_Length(256 * 240 * 4);
        uint8_t* bytes = nullptr;
        frame.As<IBufferByteAccess>()->Buffer(&bytes);
        for (uint32_t i = 0; i < 256 * 240 * 4; ++i) bytes[i] = static_cast<uint8_t>(std::rand());
    }

    ComPtr<IVideoRendererPublicNonVirtuals> renderer;
    ComPtr<ISwapChainPanel> panel;
    ComPtr<IBuffer> frame;
};

Host& TheHost() {
    static Host host;
    return host;
}

void BM_SubmitAndRender(benchmark::State& state) {
    Host& host = TheHost();
    if (!host.renderer) {
        state.SkipWithError("the renderer did not activate");
        return;
    }
    host.renderer->put_FilterMode(static_cast<int32_t>(state.range(0)));
    host.renderer->put_ColorEffect(static_cast<int32_t>(state.range(1)));
    host.renderer->SetFrameSize(256, 240);
    // Steady state: the bitmap of the drawing path exists.
    host.renderer->SubmitFrame(host.frame.Get());
    host.renderer->Render();

    // Read after the warm-up frame, so what the first frame allocates stays out of the averages.
    const uint64_t all = allocations.load(), own = libraryAllocations.load();
    for (auto _ : state) {
        host.renderer->SubmitFrame(host.frame.Get());
        host.renderer->Render();
    }
    const double frames = double(state.iterations());
    state.counters["allocs/frame"] = double(allocations.load() - all) / frames;
    state.counters["video lib allocs/frame"] = double(libraryAllocations.load() - own) / frames;
}

// Four modes times two effects make eight cases.
BENCHMARK(BM_SubmitAndRender)
    ->ArgNames({"FilterMode", "ColorEffect"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
