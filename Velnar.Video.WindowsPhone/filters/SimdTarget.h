#pragma once

// Brackets a region of code compiled for AVX2 in a file built for the SSE2 baseline: every
// function defined between VELNAR_TARGET_AVX2_BEGIN and VELNAR_TARGET_END, lambdas and templates
// included, may use AVX2 instructions, so callers check the CPU before entering it. Each
// compiler spells this differently; the intrinsics headers must be included before the region.
#if defined(__clang__)
#define VELNAR_TARGET_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define VELNAR_TARGET_END _Pragma("clang attribute pop")
#elif defined(__GNUC__)
#define VELNAR_TARGET_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define VELNAR_TARGET_END _Pragma("GCC pop_options")
#else
#error "the filter kernels need GCC or Clang"
#endif
