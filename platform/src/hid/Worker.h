// A worker thread of the HID facility: runs posted work in order, can be held, and can
// be waited for. Every post counts as activity, which SettleHid watches.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace plat::detail::hid {

class Worker {
public:
    Worker();
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Dropped once the worker is stopped.
    void Post(std::function<void()> work);
    // While held, queued work waits.
    void Hold(bool hold);
    // Until nothing is queued or running, or the worker is held and nothing runs.
    void WaitIdle();
    // Drops what is queued and ends the thread: waits for it, unless called on it.
    void Stop();
    bool OnThread() const;

private:
    struct State;
    std::shared_ptr<State> state_;  // shared with the thread, which may outlive this
    std::thread thread_;
    std::thread::id id_;  // the thread's, fixed at construction
};

// Posts made so far by every worker of the facility, and by its completions on the UI
// thread.
uint64_t Activity();
void NoteActivity();

}  // namespace plat::detail::hid
