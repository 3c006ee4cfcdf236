#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

uint64_t bench::Allocations() { return g_allocations.load(std::memory_order_relaxed); }

// AddressSanitizer brings its own allocator: count only without it.
#ifndef __SANITIZE_ADDRESS__
namespace {
// Out of line, so the compiler does not pair a new-expression with free().
[[gnu::noinline]] void Free(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
#endif
