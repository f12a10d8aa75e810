// SPDX-License-Identifier: GPL-3.0-or-later

// AVX-512: eight stations per vector.
#include "core/kernels/kernellanes.h"

#include <immintrin.h>
#include <sleef.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lanes_avx512 {
struct Isa {
    using V = __m512d;
    static constexpr int W = 8;
    static V splat(double d) { return _mm512_set1_pd(d); }
    // The zero-masked form: GCC 12 warns about the undefined fill of the plain one.
    static V sqrt(V v) { return _mm512_maskz_sqrt_pd(0xff, v); }
    static V productError(V a, V b, V p) { return _mm512_fmsub_pd(a, b, p); }
    static V atan2(V y, V x) { return Sleef_atan2d8_u10avx512f(y, x); }
    static V log(V v) { return Sleef_logd8_u10avx512f(v); }
    // Without fused multiply-adds, as finitestrikekernels.cpp has them.
    static V asinh(V v) { return Sleef_asinhd8_u10avx512fnofma(v); }
    static V atan(V v) { return Sleef_atand8_u10avx512fnofma(v); }
    static V atan2NoFma(V y, V x) { return Sleef_atan2d8_u10avx512fnofma(y, x); }
    static V logNoFma(V v) { return Sleef_logd8_u10avx512fnofma(v); }
    // Leaves no upper vector halves dirty: code after the kernel, built for the baseline
    // instruction set, would otherwise run much slower on some processors.
    static void clearUpperHalves() { _mm256_zeroupper(); }
};
#include "core/kernels/kernellanes_impl.h"
} // namespace lanes_avx512

extern const KernelLanes avx512KernelLanes;
const KernelLanes avx512KernelLanes = lanes_avx512::makeLanes("avx512");
