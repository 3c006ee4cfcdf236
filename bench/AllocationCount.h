// Counts every operator new of the process (any library), so a benchmark can report the
// allocations its loop made. Without counting (AddressSanitizer's own allocator) it reads 0.
#pragma once

#include <cstdint>

namespace bench {

uint64_t Allocations();

}  // namespace bench
