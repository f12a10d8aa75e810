// SPDX-License-Identifier: GPL-3.0-or-later

// SSE2, which every x86-64 has: two stations per vector, and no fused multiply-add, so the
// exact product error comes from Dekker's splitting instead.
#include "core/kernels/kernellanes.h"

#include <emmintrin.h>
#include <sleef.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lanes_sse2 {
struct Isa {
    using V = __m128d;
    static constexpr int W = 2;
    static V splat(double d) { return _mm_set1_pd(d); }
    static V sqrt(V v) { return _mm_sqrt_pd(v); }
    // Veltkamp split into 26-bit halves (exact for the magnitudes of squared distances).
    static V productError(V a, V b, V p) {
        const V splitter = splat(134217729.0);
        const V ta = a * splitter, tb = b * splitter;
        const V ah = ta - (ta - a), al = a - ah;
        const V bh = tb - (tb - b), bl = b - bh;
        return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    }
    static V atan2(V y, V x) { return Sleef_atan2d2_u10sse2(y, x); }
    static V log(V v) { return Sleef_logd2_u10sse2(v); }
    static V asinh(V v) { return Sleef_asinhd2_u10sse2(v); }
    static V atan(V v) { return Sleef_atand2_u10sse2(v); }
    // SSE2 has no fused multiply-add: these are the portable scalar algorithms already.
    static V atan2NoFma(V y, V x) { return Sleef_atan2d2_u10sse2(y, x); }
    static V logNoFma(V v) { return Sleef_logd2_u10sse2(v); }
    // Leaves no upper vector halves dirty: code after the kernel, built for the baseline
    // instruction set, would otherwise run much slower on some processors.
    static void clearUpperHalves() {}
};
#include "core/kernels/kernellanes_impl.h"
} // namespace lanes_sse2

extern const KernelLanes sse2KernelLanes;
const KernelLanes sse2KernelLanes = lanes_sse2::makeLanes("sse2");
