// SPDX-License-Identifier: GPL-3.0-or-later

// AVX2 with FMA: four stations per vector.
#include "core/kernels/kernellanes.h"

#include <immintrin.h>
#include <sleef.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lanes_avx2 {
struct Isa {
    using V = __m256d;
    static constexpr int W = 4;
    static V splat(double d) { return _mm256_set1_pd(d); }
    static V sqrt(V v) { return _mm256_sqrt_pd(v); }
    static V productError(V a, V b, V p) { return _mm256_fmsub_pd(a, b, p); }
    static V atan2(V y, V x) { return Sleef_atan2d4_u10avx2(y, x); }
    static V log(V v) { return Sleef_logd4_u10avx2(v); }
    // Without fused multiply-adds, as finitestrikekernels.cpp has them.
    static V asinh(V v) { return Sleef_asinhd4_u10avx(v); }
    static V atan(V v) { return Sleef_atand4_u10avx(v); }
    static V atan2NoFma(V y, V x) { return Sleef_atan2d4_u10avx(y, x); }
    static V logNoFma(V v) { return Sleef_logd4_u10avx(v); }
    // Leaves no upper vector halves dirty: code after the kernel, built for the baseline
    // instruction set, would otherwise run much slower on some processors.
    static void clearUpperHalves() { _mm256_zeroupper(); }
};
#include "core/kernels/kernellanes_impl.h"
} // namespace lanes_avx2

extern const KernelLanes avx2KernelLanes;
const KernelLanes avx2KernelLanes = lanes_avx2::makeLanes("avx2");
