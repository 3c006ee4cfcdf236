// Asynchronous activation of an audio client: the outcome is settled at the call, the
// handler called later on the platform's audio worker thread.
#include "Device.h"

#include "core/Faults.h"

#include <platform/sim/Audio.h>
#include <runtime/Object.h>

#include <deque>
#include <string_view>

namespace plat::detail::audio {
namespace {

class ActivationOperation final : public rt::Object<ActivationOperation, IActivateAudioInterfaceAsyncOperation> {
public:
    ActivationOperation(HRESULT code, ComPtr<IUnknown> activated) : code_(code), activated_(std::move(activated)) {}

    HRESULT GetActivateResult(HRESULT* activateResult, IUnknown** activatedInterface) override {
        return Call([&] {
            rt::CheckOut(activateResult, activatedInterface);
            *activateResult = E_FAIL;  // a failed call leaves a failed activation behind, never S_OK
            FaultPoint("IActivateAudioInterfaceAsyncOperation.GetActivateResult");
            if (!done_.load(std::memory_order_acquire)) Throw(E_ILLEGAL_METHOD_CALL);
            *activateResult = code_;
            activated_.CopyTo(activatedInterface);
        });
    }

    void MarkDone() { done_.store(true, std::memory_order_release); }

private:
    const HRESULT code_;
    const ComPtr<IUnknown> activated_;
    std::atomic<bool> done_{false};
};

struct Completion {
    ComPtr<ActivationOperation> operation;
    ComPtr<IActivateAudioInterfaceCompletionHandler> handler;
};

// One worker thread calling completion handlers in the order of activation.
class Worker {
public:
    Worker() : thread_([this] { Run(); }) {}

    void Post(Completion c) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(c));
        }
        wake_.notify_all();
    }

    void Hold(bool hold) {
        {
            std::lock_guard lock(mutex_);
            hold_ = hold;
        }
        wake_.notify_all();
    }

    void Reset() {
        {
            std::lock_guard lock(mutex_);
            hold_ = false;
            last_ = S_OK;
        }
        wake_.notify_all();
    }

    HRESULT WaitAll() {
        std::unique_lock lock(mutex_);
        hold_ = false;
        wake_.notify_all();
        idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
        return last_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !hold_ && !queue_.empty(); });
            Completion c = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            c.operation->MarkDone();
            HRESULT hr = c.handler->ActivateCompleted(c.operation.Get());
            c = {};  // the handler may be the last holder of its object: released outside the lock
            lock.lock();
            last_ = hr;
            busy_ = false;
            if (queue_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Completion> queue_;
    bool hold_ = false;
    bool busy_ = false;
    HRESULT last_ = S_OK;
    std::thread thread_;  // last: starts once the rest is ready
};

// Never destroyed: the thread waits for work until the process ends.
Worker& TheWorker() {
    static Worker& worker = *new Worker;
    return worker;
}

// The code the operation will carry, a fault of its own point included: the call that
// starts the activation succeeds all the same.
HRESULT ActivationCode(std::u16string_view deviceId, REFIID riid) noexcept {
    return rt::Guard([&]() -> HRESULT {
        FaultPoint("ActivateAudioInterfaceAsync.Activation");
        if (deviceId != sim::kDefaultAudioRenderId) return E_NOTFOUND;
        if (riid != IAudioClient::iid && riid != IAudioClient2::iid) return E_NOINTERFACE;
        Device& d = TheDevice();
        std::lock_guard lock(d.mutex);
        return d.removed ? AUDCLNT_E_DEVICE_INVALIDATED : S_OK;
    });
}

}  // namespace

void ResetActivations() { TheWorker().Reset(); }

}  // namespace plat::detail::audio

extern "C" HRESULT ActivateAudioInterfaceAsync(const char16_t* deviceInterfacePath, REFIID riid,
                                               PROPVARIANT* activationParams,
                                               plat::IActivateAudioInterfaceCompletionHandler* completionHandler,
                                               plat::IActivateAudioInterfaceAsyncOperation** activationOperation) {
    using namespace plat::detail::audio;
    return rt::Call(activationOperation, [&] {
        if (!deviceInterfacePath || !completionHandler) plat::Throw(E_POINTER);
        if (activationParams) plat::Throw(E_INVALIDARG);
        plat::detail::FaultPoint("ActivateAudioInterfaceAsync");
        HRESULT code = ActivationCode(deviceInterfacePath, riid);
        auto operation = rt::Make<ActivationOperation>(code, SUCCEEDED(code) ? MakeAudioClient() : nullptr);
        TheWorker().Post({operation, plat::ComPtr<plat::IActivateAudioInterfaceCompletionHandler>(completionHandler)});
        return operation;
    });
}

namespace plat::sim {

void HoldAudioActivations(bool hold) { detail::audio::TheWorker().Hold(hold); }

HRESULT WaitForAudioActivations() { return detail::audio::TheWorker().WaitAll(); }

}  // namespace plat::sim
