// "Windows.UI.Xaml.Controls.SwapChainPanel": a framework element showing a swap chain,
// made and driven by the simulation.
#include "core/Faults.h"
#include "core/UiThread.h"
#include "graphics/D3D.h"

#include <platform/SwapChainPanel.h>
#include <platform/sim/Graphics.h>
#include <platform/sim/Sim.h>
#include <platform/Xaml.h>
#include <runtime/Events.h>

#include <mutex>

namespace plat::detail {
namespace {

// Implements a panel whose size, scale and swap chain are held under one mutex and changed by the
// simulation. SetPanelSize and SetCompositionScale hop to the UI thread, store the new values,
// release the mutex and then raise the matching event. SetSwapChain binds a chain, which
// BoundSwapChain and ReadPanel later fetch through Bound() to inspect or read its picture. Panels
// that come in through the interface are first cast back to the implementation, and foreign ones
// are refused.
class SizeChangedEventArgs final : public rt::Object<SizeChangedEventArgs, ISizeChangedEventArgs> {
public:
    static constexpr std::u16string_view kName = kSizeChangedEventArgsClass;
    SizeChangedEventArgs(Size previous, Size next) : previous_(previous), next_(next) {}
    HRESULT get_PreviousSize(Size* value) override {
        return Call(value, [&] { return previous_; });
    }
    HRESULT get_NewSize(Size* value) override {
        return Call(value, [&] { return next_; });
    }

private:
    Size previous_, next_;
};

}  // namespace

class SwapChainPanel final
    : public rt::Object<SwapChainPanel, ISwapChainPanel, IFrameworkElement, ISwapChainPanelNative, rt::Composable> {
public:
    static constexpr std::u16string_view kName = kSwapChainPanelClass;

    // Runs f under the mutex and returns its result by value, so no reference to guarded state
    // gets out. The mutex is not recursive: f must not call Locked, a getter or Bound(), nor raise
    // an event.
    template <class F>
    auto Locked(F f) -> decltype(f()) {
        std::lock_guard lock(mutex_);
        return f();
    }

    SwapChainPanel(double width, double height, float scaleX, float scaleY)
        : width_(width), height_(height), scaleX_(scaleX), scaleY_(scaleY) {
        ComposeOver<plat::IDependencyObjectFactory>(plat::kDependencyObjectClass);
    }

    HRESULT get_CompositionScaleX(float* value) override {
        return Call(value, [&] { return Locked([&] { return scaleX_; }); });
    }
    HRESULT get_CompositionScaleY(float* value) override {
        return Call(value, [&] { return Locked([&] { return scaleY_; }); });
    }
    HRESULT add_CompositionScaleChanged(SwapChainPanelCompositionScaleChangedHandler* handler,
                                        EventRegistrationToken* token) override {
        return Call(token, [&] { return scaleChanged_.Add(handler); });
    }
    HRESULT remove_CompositionScaleChanged(EventRegistrationToken token) override {
        return Call([&] { scaleChanged_.Remove(token); });
    }
    HRESULT get_ActualWidth(double* value) override {
        return Call(value, [&] { return Locked([&] { return width_; }); });
    }
    HRESULT get_ActualHeight(double* value) override {
        return Call(value, [&] { return Locked([&] { return height_; }); });
    }
    HRESULT add_SizeChanged(SizeChangedEventHandler* handler, EventRegistrationToken* token) override {
        return Call(token, [&] { return sizeChanged_.Add(handler); });
    }
    HRESULT remove_SizeChanged(EventRegistrationToken token) override {
        return Call([&] { sizeChanged_.Remove(token); });
    }
    HRESULT SetSwapChain(IDXGISwapChain* swapChain) override {
        return Call([&] {
            // The checks run before anything changes, so a call from the wrong thread or with a
            // foreign chain leaves the current binding in place.
            if (!IsUiThread()) Throw(RPC_E_WRONG_THREAD);
            // Only this platform's own SwapChain is accepted, because ReadPanel needs the
            // implementation behind the interface. Null is allowed and unbinds the current chain.
            if (swapChain && !ImplOf<SwapChain>(swapChain)) Throw(E_INVALIDARG);
            FaultPoint("SwapChainPanel.SetSwapChain");
            ComPtr<IDXGISwapChain> previous;  // released outside the lock
            {
                std::lock_guard lock(mutex_);
                // The old chain moves into a local declared outside the block. Dropping its last
                // reference can run its destructor, which must not happen while the mutex is held.
                previous = std::exchange(swapChain_, ComPtr<IDXGISwapChain>(swapChain));
            }
            // Unbinding with null is not counted, but binding the same chain again is.
            if (swapChain) GraphicsCounters().bindings.fetch_add(1);
        });
    }

    // Simulation: run on the UI thread.
    void Resize(double width, double height) {
        Size previous, next;
        {
            std::lock_guard lock(mutex_);
            // The old size has to be captured before the fields are overwritten. The panel keeps
            // doubles while the event carries floats, so a handler may see a rounded value where
            // get_ActualWidth gives the exact one.
            previous = {float(width_), float(height_)};
            width_ = width;
            height_ = height;
            next = {float(width), float(height)};
        }
        auto args = rt::Make<SizeChangedEventArgs>(previous, next);
        // Raised after the lock is released, since a handler that reads the size through the
        // getters would otherwise deadlock. The double cast picks one path to IInspectable, which
        // the class inherits through several interfaces.
        sizeChanged_.Raise(static_cast<IInspectable*>(static_cast<ISwapChainPanel*>(this)),
                           static_cast<ISizeChangedEventArgs*>(args.Get()));
    }
    void Rescale(float scaleX, float scaleY) {
        {
            std::lock_guard lock(mutex_);
            scaleX_ = scaleX;
            scaleY_ = scaleY;
        }
        // The event has no arguments object, so handlers get null and read the new scale from the
        // sender. It is raised even when the scale is unchanged.
        scaleChanged_.Raise(static_cast<ISwapChainPanel*>(this), static_cast<IInspectable*>(nullptr));
    }
    // Returns an owning pointer copied under the lock, so the chain stays alive for the caller
    // even if SetSwapChain replaces it meanwhile.
    ComPtr<IDXGISwapChain> Bound() {
        std::lock_guard lock(mutex_);
        return swapChain_;
    }

private:
    std::mutex mutex_;  // the values below, read by handlers while the simulation writes
    double width_, height_;
    float scaleX_, scaleY_;
    ComPtr<IDXGISwapChain> swapChain_;
    rt::EventSource<SwapChainPanelCompositionScaleChangedHandler> scaleChanged_{this};
    rt::EventSource<SizeChangedEventHandler> sizeChanged_{this};
};

namespace {

SwapChainPanel* PanelOf(ISwapChainPanel* panel) { return panel ? dynamic_cast<SwapChainPanel*>(panel) : nullptr; }

// Runs fn on the UI thread and brings its failure back as a code. Guard sits inside the posted
// lambda, so an exception from fn is caught on the thread where it was thrown.
HRESULT OnUiThread(const std::function<void()>& fn) {
    HRESULT hr = S_OK;
    sim::RunOnUiThread([&] { hr = rt::Guard(fn); });
    return hr;
}

}  // namespace
}  // namespace plat::detail

namespace plat::sim {

ComPtr<ISwapChainPanel> CreateSwapChainPanel(double width, double height, float scaleX, float scaleY) {
    return rt::Make<detail::SwapChainPanel>(width, height, scaleX, scaleY);
}

HRESULT SetPanelSize(ISwapChainPanel* panel, double width, double height) {
    auto* p = detail::PanelOf(panel);
    if (!p) return E_INVALIDARG;
    return detail::OnUiThread([&] { p->Resize(width, height); });
}

HRESULT SetCompositionScale(ISwapChainPanel* panel, float scaleX, float scaleY) {
    auto* p = detail::PanelOf(panel);
    if (!p) return E_INVALIDARG;
    return detail::OnUiThread([&] { p->Rescale(scaleX, scaleY); });
}

// A null result can mean either a foreign panel or that no chain is bound.
ComPtr<IDXGISwapChain1> BoundSwapChain(ISwapChainPanel* panel) {
    auto* p = detail::PanelOf(panel);
    if (!p) return nullptr;
    return p->Bound().TryAs<IDXGISwapChain1>();
}

HRESULT ReadPanel(ISwapChainPanel* panel, Image* image) {
    return rt::Guard([&] {
        // The image is emptied first, so it holds no stale picture if a later step fails.
        rt::CheckOut(image);
        auto* p = detail::PanelOf(panel);
        if (!p) Throw(E_INVALIDARG);
        ComPtr<IDXGISwapChain> bound = p->Bound();
        auto* chain = detail::ImplOf<detail::SwapChain>(bound.Get());
        // With no chain bound the result is S_FALSE, which FAILED() does not treat as an error.
        // Callers that need a picture must compare with S_OK.
        return chain ? chain->ReadPresented(image) : S_FALSE;
    });
}

}  // namespace plat::sim
