// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/kernellanes.h"

extern const KernelLanes sse2KernelLanes;
extern const KernelLanes avx2KernelLanes;
extern const KernelLanes avx512KernelLanes;

std::vector<const KernelLanes*> supportedKernelLanes() {
    // The builtins also check that the operating system saves the wide registers.
    __builtin_cpu_init();
    std::vector<const KernelLanes*> lanes{&sse2KernelLanes};
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        lanes.push_back(&avx2KernelLanes);
    if (__builtin_cpu_supports("avx512f"))
        lanes.push_back(&avx512KernelLanes);
    return lanes;
}

const KernelLanes& kernelLanes() {
    static const KernelLanes* const widest = supportedKernelLanes().back();
    return *widest;
}
