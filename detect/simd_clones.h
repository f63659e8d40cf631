#pragma once
// QUOREL_SIMD_CLONES before a function compiles it twice on x86-64, for
// AVX2 and for the plain instruction set, and picks one when the program
// starts; everything it calls in its own file is compiled into it (flatten),
// so its loops vectorise eight floats wide where the processor allows. The
// arithmetic is the same in either register width (no fused multiply-add,
// no reordering), so the results are the same to the bit. Only for the few
// loops that dominate a frame's detection. GCC only: clang cannot combine
// the two attributes, and its build (the sanitizers') is not about speed.

#if defined(__x86_64__) && !defined(__AVX2__) && defined(__GNUC__) && !defined(__clang__)
#define QUOREL_SIMD_CLONES __attribute__((target_clones("avx2", "default"), flatten))
#else
#define QUOREL_SIMD_CLONES
#endif
