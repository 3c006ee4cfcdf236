/*
 * Lets one thread at a time run members on a factory's objects, through a single atomic that holds
 * that thread's token. The outermost scope stores the token and clears it on leaving; nested
 * scopes on the same thread leave it alone. A thread that finds another token there goes through
 * WaitAndTake. The acquire and release orders make the previous thread's writes visible to the
 * next one.
 */
#include "graphics/FactoryThreading.h"

#include <platform/Errors.h>

namespace plat::detail {
namespace {

constexpr char kOverlap[] = "single-threaded Direct2D factory used from two threads at once";

// A small number of its own for each thread, never 0.
uint32_t ThisThreadToken() {
    static std::atomic<uint32_t> last{0};
    thread_local uint32_t token = 0;
    if (token == 0) token = last.fetch_add(1, std::memory_order_relaxed) + 1;
    return token;
}

}  // namespace

FactoryThreading::Scope::Scope(FactoryThreading& threading, SourceLocation where) {
    const uint32_t self = ThisThreadToken();
    uint32_t seen = 0;
    if (threading.owner_.compare_exchange_strong(seen, self, std::memory_order_acquire)) {
        owned_ = &threading;
        return;
    }
    if (seen == self) return;  // a member inside a member of this thread
    threading.WaitAndTake(self, where);
    owned_ = &threading;
}

FactoryThreading::Scope::~Scope() {
    if (!owned_) return;
    owned_->owner_.store(0, std::memory_order_release);
    owned_->owner_.notify_all();
}

void FactoryThreading::WaitAndTake(uint32_t self, SourceLocation where) {
    if (!multiThreaded_)
        ReportFailure({RPC_E_WRONG_THREAD, where.file_name(), where.line(), where.function_name(), kOverlap});
    for (;;) {
        uint32_t seen = owner_.load(std::memory_order_relaxed);
        if (seen != 0) {
            owner_.wait(seen, std::memory_order_relaxed);
            continue;
        }
        // The weak exchange may fail without cause, or another thread may get in first, so the
        // loop reads the owner again.
        if (owner_.compare_exchange_weak(seen, self, std::memory_order_acquire)) return;
    }
}

}  // namespace plat::detail
