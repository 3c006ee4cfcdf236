/*
 * Runs posted functions one at a time on a single thread, in posting order. Post, Hold and Stop
 * change the shared state under its mutex and signal the thread; Run takes one item, releases the
 * mutex to call it, then signals those in WaitIdle. The thread owns a share of that state, which
 * lets Stop be called from work running on the thread itself. A process-wide counter, separate
 * from the state, records posts.
 */
#include "Worker.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace plat::detail::hid {

namespace {
std::atomic<uint64_t> activity{0};
}  // namespace

uint64_t Activity() { return activity.load(std::memory_order_acquire); }
void NoteActivity() { activity.fetch_add(1, std::memory_order_acq_rel); }

struct Worker::State {
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> queue;
    bool held = false;
    bool busy = false;
    bool stopping = false;

    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            // Stopping is tested apart from the hold, so a held worker can still be ended.
            wake.wait(lock, [&] { return stopping || (!held && !queue.empty()); });
            if (stopping) break;
            std::function<void()> work = std::move(queue.front());
            queue.pop_front();
            // Set in the same locked stretch as the pop. Otherwise WaitIdle could find the queue
            // empty while its last item was still about to run.
            busy = true;
            lock.unlock();
            work();
            work = nullptr;  // its captures may hold the last references: released outside the lock
            lock.lock();
            busy = false;
            idle.notify_all();
        }
        busy = false;
        idle.notify_all();
    }
};

Worker::Worker() : state_(std::make_shared<State>()) {
    // Captures the state and not this, since a detached thread goes on using it after the Worker
    // is gone.
    thread_ = std::thread([state = state_] { state->Run(); });
    // Kept because thread_ no longer reports the id once it is joined or detached, and OnThread
    // must still answer then.
    id_ = thread_.get_id();
}

Worker::~Worker() { Stop(); }

void Worker::Post(std::function<void()> work) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->queue.push_back(std::move(work));
    }
    NoteActivity();
    state_->wake.notify_all();
}

void Worker::Hold(bool hold) {
    {
        std::lock_guard lock(state_->mutex);
        state_->held = hold;
    }
    state_->wake.notify_all();
    // Holding can itself end a wait: with three items queued and none running, WaitIdle returns as
    // soon as the hold is set.
    state_->idle.notify_all();
}

void Worker::WaitIdle() {
    if (OnThread()) return;  // the worker cannot wait for itself
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock,
                      [&] { return state_->stopping || (!state_->busy && (state_->queue.empty() || state_->held)); });
}

void Worker::Stop() {
    // Declared outside the locked block so that the dropped functions are destroyed after the
    // mutex is released. Their captures may run destructors that call back into this worker.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        dropped.swap(state_->queue);
    }
    state_->wake.notify_all();
    state_->idle.notify_all();
    // A second Stop ends here, as when the destructor follows an explicit call.
    if (!thread_.joinable()) return;
    if (OnThread())
        thread_.detach();  // it ends after the work now running returns
    else
        thread_.join();
}

bool Worker::OnThread() const { return std::this_thread::get_id() == id_; }

}  // namespace plat::detail::hid
