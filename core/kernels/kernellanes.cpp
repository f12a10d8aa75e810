// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/kernellanes.h"

#include <cstdlib>
#include <cstring>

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

namespace {
// TELLURIX_KERNEL_LANES=avx2 (or sse2) runs a narrower set than the machine could, so figures
// for machines without the widest one can be taken here; an unknown or unsupported name is
// ignored.
const KernelLanes* chosenLanes() {
    const std::vector<const KernelLanes*> lanes = supportedKernelLanes();
    if (const char* asked = std::getenv("TELLURIX_KERNEL_LANES"))
        for (const KernelLanes* candidate : lanes)
            if (std::strcmp(candidate->name, asked) == 0)
                return candidate;
    return lanes.back();
}
} // namespace

const KernelLanes& kernelLanes() {
    static const KernelLanes* const chosen = chosenLanes();
    return *chosen;
}
