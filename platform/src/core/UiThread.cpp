#include "UiThread.h"

#include "Faults.h"

#include <platform/sim/Sim.h>
#include <runtime/Async.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace plat::detail {
namespace {

class UiThread {
public:
    UiThread() : thread_([this] { Run(); }) {}

    // At exit: finishes the running turn and drops what is still queued, and what is
    // posted from then on.
    void Stop() {
        std::map<std::pair<int, uint64_t>, std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
    }

    void Post(CoreDispatcherPriority priority, std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            // Key: higher priority first, then the order of posting.
            queue_.emplace(std::make_pair(-static_cast<int>(priority), next_++), std::move(work));
        }
        wake_.notify_all();
    }

    void WaitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return (queue_.empty() && !busy_) || stopping_; });
    }

    std::thread::id Id() const { return thread_.get_id(); }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) break;
            auto node = queue_.extract(queue_.begin());
            busy_ = true;
            lock.unlock();
            node.mapped()();
            node = {};  // the work's captures are released outside the lock too
            lock.lock();
            busy_ = false;
            if (queue_.empty()) idle_.notify_all();
        }
        idle_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::map<std::pair<int, uint64_t>, std::function<void()>> queue_;
    uint64_t next_ = 0;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the rest is ready
};

// The thread object is never freed, so posts made while other statics are torn down at
// exit find it; the stopper, made right after it, ends the thread at exit.
UiThread& Ui() {
    static UiThread& ui = *new UiThread;
    static struct Stopper {
        ~Stopper() { ui.Stop(); }
    } stopper;
    return ui;
}

class CoreDispatcher final : public rt::Object<CoreDispatcher, ICoreDispatcher> {
public:
    static constexpr std::u16string_view kName = kCoreDispatcherClass;

    HRESULT get_HasThreadAccess(bool* out) override {
        return Call(out, [] { return IsUiThread(); });
    }
    HRESULT RunAsync(CoreDispatcherPriority priority, IDispatchedHandler* handler, IAsyncAction** out) override {
        return Call(out, [&] {
            if (!handler) Throw(E_INVALIDARG);
            FaultPoint("CoreDispatcher.RunAsync");
            auto action = rt::Make<rt::AsyncAction>();
            PostToUiThread(priority,
                           [action, h = ComPtr<IDispatchedHandler>(handler)] { action->Finish(h->Invoke()); });
            return action;
        });
    }
};

}  // namespace

void PostToUiThread(CoreDispatcherPriority priority, std::function<void()> work) {
    Ui().Post(priority, std::move(work));
}

bool IsUiThread() { return std::this_thread::get_id() == Ui().Id(); }

}  // namespace plat::detail

extern "C" HRESULT PlatGetUiDispatcher(plat::ICoreDispatcher** dispatcher) {
    return rt::Call(dispatcher, [] {
        static plat::ComPtr<plat::ICoreDispatcher>& one =
            *new plat::ComPtr<plat::ICoreDispatcher>(rt::Make<plat::detail::CoreDispatcher>());
        return one;
    });
}

namespace plat::sim {

void WaitForUiIdle() {
    if (detail::IsUiThread()) return;  // the UI thread cannot wait for itself
    detail::Ui().WaitIdle();
}

void RunOnUiThread(const std::function<void()>& fn) {
    if (detail::IsUiThread()) {
        fn();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    detail::PostToUiThread(CoreDispatcherPriority::Normal, [&] {
        fn();
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
}

}  // namespace plat::sim
