/*
 * Finishes started decodes on one worker thread, oldest first. PostDecode queues an entry, and the
 * worker either completes it itself or posts the completion to the UI thread, according to the
 * flag set when the decode began. Holding the queue keeps entries from being taken, and waiting
 * for it lifts the hold. Callers share one queue, made on first use.
 */
#include "imaging/DecodeQueue.h"

#include "core/UiThread.h"
#include "imaging/PixelDataProvider.h"

#include <platform/sim/Graphics.h>
#include <platform/sim/Sim.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace plat::detail {
namespace {

void Complete(const Decode& decode) {
    if (FAILED(decode.error)) {
        decode.operation->Fail(decode.error);
        return;
    }
    // Making the provider copies the bytes and can run out of memory. The guard turns that into an
    // error code, so the operation is failed and not left pending, and no exception leaves the
    // worker thread.
    HRESULT made = rt::Guard([&] { decode.operation->Complete(rt::Make<PixelDataProvider>(decode.bytes).Get()); });
    if (FAILED(made)) decode.operation->Fail(made);
}

class DecodeQueue {
public:
    DecodeQueue() : thread_([this] { Run(); }) {}

    void Post(Decode decode) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(decode));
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

    // Lifts the hold first, since held entries would never drain and the wait would not end. The
    // hold stays off afterwards.
    void WaitAll() {
        std::unique_lock lock(mutex_);
        hold_ = false;
        wake_.notify_all();
        idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !hold_ && !queue_.empty(); });
            Decode decode = std::move(queue_.front());
            queue_.pop_front();
            // Set before the mutex is released, so an empty queue with an entry still in progress
            // does not count as idle.
            busy_ = true;
            lock.unlock();
            // The posted function takes its own copy of the decode, because the local one is
            // cleared below. The worker counts as done once the post is made, even if the UI
            // thread has not run it yet.
            if (decode.onUiThread)
                PostToUiThread(CoreDispatcherPriority::Normal, [decode] { Complete(decode); });
            else
                Complete(decode);
            decode = {};  // the continuation may hold the last reference of its object
            lock.lock();
            busy_ = false;
            if (queue_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Decode> queue_;
    bool hold_ = false;
    bool busy_ = false;
    std::thread thread_;  // last: starts once the rest is ready
};

// Never destroyed: the thread waits for work until the process ends.
DecodeQueue& Queue() {
    static DecodeQueue& queue = *new DecodeQueue;
    return queue;
}

}  // namespace

void PostDecode(Decode decode) { Queue().Post(std::move(decode)); }

}  // namespace plat::detail

namespace plat::sim {

void HoldImageDecodes(bool hold) { detail::Queue().Hold(hold); }

void WaitForImageDecodes() {
    // Must come before the wait on the UI thread: until the queue has drained, the worker may
    // still post completions there.
    detail::Queue().WaitAll();
    WaitForUiIdle();  // those handed to the UI thread
}

}  // namespace plat::sim
