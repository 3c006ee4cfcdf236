// The performance counter: monotonic, at a fixed frequency of 10 MHz.
#pragma once

#include <platform/Abi.h>

extern "C" {
// Both answer nonzero on success.
PLAT_API int QueryPerformanceCounter(int64_t* count);
PLAT_API int QueryPerformanceFrequency(int64_t* frequency);
}
