// SPDX-License-Identifier: GPL-3.0-or-later

// The lane kernels, written once over an instruction-set traits struct `Isa`. Each
// kernellanes_<isa>.cpp includes this file inside its own namespace, after defining `Isa`, so
// the instantiations for different instruction sets never meet at link time. Isa provides
//   V, W                          the vector of W doubles
//   splat(d), sqrt(v)             broadcast, correctly rounded root
//   productError(a, b, p)         a * b - p exactly, where p is the rounded a * b
//   atan2(y, x), log(v)           SLEEF within 1 ulp
//   asinh(v), atan(v)             SLEEF within 1 ulp
//   atan2NoFma(y, x), logNoFma(v) SLEEF within 1 ulp, the algorithm of its portable scalar
//                                 form without fused multiply-adds, bit for bit
//   clearUpperHalves()            called where a kernel that calls out-of-line vector
//                                 helpers returns, since the compiler leaves those halves
//                                 dirty across such calls
// The translation units are compiled with -ffp-contract=off: every product and sum here must
// round exactly as the scalar kernel's do.

using Mask = decltype(Isa::V{} == Isa::V{});
using V = Isa::V;
constexpr int W = Isa::W;

// Blends bit by bit rather than arithmetically: each lane of a vector comparison is all ones or
// all zeros, so a lane takes every bit of `yes` or every bit of `no`, and a NaN or infinity in the
// lane not chosen never reaches the result.
inline V select(Mask m, V yes, V no) {
    return reinterpret_cast<V>((reinterpret_cast<Mask>(yes) & m) |
                               (reinterpret_cast<Mask>(no) & ~m));
}

// Copies through memcpy so the address needs no vector alignment; the kept-term slots at block + k
// * B + j are read with this, and they sit at any multiple of 8 bytes.
inline V load(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The unaligned counterpart of load(); it writes all W lanes, so the target must have room for W
// doubles even where fewer are real stations.
inline void store(double* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// r2^1.5 correctly rounded; the same steps as powThreeHalves() in gravitykernels.cpp.
inline V powThreeHalves(V x) {
    const V s = Isa::sqrt(x);
    const V p = x * s;
    const V productLow = Isa::productError(x, s, p);
    const V square = s * s;
    // x - square is exact and productError(s, s, square) is the rounding error of s * s, so their
    // difference is the full residual x - s^2 that the scalar form takes from fma.
    const V rootResidual = (x - square) - Isa::productError(s, s, square);
    const V correction = Isa::splat(0.5) * rootResidual * s + productLow;
    // An overflowed lane keeps +inf as the scalar early return does: there productLow is fma(x, s,
    // -inf) = -inf, and p + correction would be inf - inf, a NaN.
    return select(p == Isa::splat(HUGE_VAL), p, p + correction);
}

// Copies stations [first, first + count) of a block into lane arrays relative to the centre;
// the missing lanes of a short last block repeat its first station.
template <std::size_t B>
void gatherOffsets(const Point3D* stations, std::size_t count, const Point3D& centre,
                   double (&dx)[B], double (&dy)[B], double (&dz)[B]) {
    // All B lanes are filled so the vector loads read defined values; with W = 4 and n = 6 the
    // second block has count 2, and lanes 2 and 3 repeat station 4, whose results the caller's
    // copy of count values drops.
    for (std::size_t i = 0; i < B; ++i) {
        const Point3D& st = stations[i < count ? i : 0];
        dx[i] = st.x - centre.x;
        dy[i] = st.y - centre.y;
        dz[i] = st.z - centre.z;
    }
}

void sphereLanes(const Point3D* stations, std::size_t n, const Point3D& centre, double radius,
                 double volume, double density, double G, double pi, double* out) {
    // Formed as radius * radius * radius, left to right, exactly as the scalar kernel forms r3, so
    // the inside/outside test agrees bit for bit.
    const V r3 = Isa::splat(radius * radius * radius);
    const V zero = Isa::splat(0.0);
    for (std::size_t first = 0; first < n; first += W) {
        const std::size_t count = std::min<std::size_t>(W, n - first);
        alignas(64) double dx[W], dy[W], dz[W], g[W];
        gatherOffsets(stations + first, count, centre, dx, dy, dz);
        const V x = load(dx), y = load(dy), z = load(dz);
        // The same left-to-right sum of squares as the scalar kernel, so every lane's p equals
        // powThreeHalves() of the scalar squared distance.
        const V p = powThreeHalves(x * x + y * y + z * z);
        const V gz = Isa::splat(G) * z;
        // G * dz * volume * density / p in the scalar's order; a lane with p = 0 divides by zero
        // here, and the select below discards it.
        const V outside = gz * Isa::splat(volume) * Isa::splat(density) / p;
        // Multiplied by 4 and then divided by 3, as the scalar writes 4 / 3 after a double;
        // folding 4/3 into one constant would round differently.
        const V inside =
            gz * Isa::splat(4.0) / Isa::splat(3.0) * Isa::splat(pi) * Isa::splat(density);
        // The nested selects repeat the scalar's order of tests: p = 0 first, then p >= r3. Both
        // branches are computed in every lane, and only the chosen one is kept.
        store(g, select(p == zero, zero, select(p >= r3, outside, inside)));
        // Only the count real lanes are copied out; the repeated lanes of a short block are
        // dropped here.
        std::copy(g, g + count, out + first);
    }
}

void cylinderLanes(const Point3D* stations, std::size_t n, const Point3D& centre, double sinAzimuth,
                   double cosAzimuth, double radius, double density, double G, double pi,
                   double* out) {
    const V zero = Isa::splat(0.0);
    const V radius2 = Isa::splat(radius * radius);
    // Left-to-right products of the scalar kernel that do not involve the station.
    const V outsideHead = Isa::splat(2 * G * pi * radius * radius);
    // 2 * G * pi, the prefix of the scalar's 2 * G * pi * dz * density, evaluated once for all
    // stations.
    const V insideHead = Isa::splat(2 * G * pi);
    for (std::size_t first = 0; first < n; first += W) {
        const std::size_t count = std::min<std::size_t>(W, n - first);
        alignas(64) double dx[W], dy[W], dz[W], g[W];
        gatherOffsets(stations + first, count, centre, dx, dy, dz);
        const V x = load(dx), y = load(dy), z = load(dz);
        // The station's distance along the axis, a = dx sin + dy cos, formed in the same order as
        // cylinderGravity().
        const V along = x * Isa::splat(sinAzimuth) + y * Isa::splat(cosAzimuth);
        // Keeps the scalar's parenthesization, the horizontal squares summed before a^2 is
        // removed, so r2 rounds identically.
        const V r2 = z * z + ((x * x + y * y) - along * along);
        const V outside = outsideHead * z * Isa::splat(density) / r2;
        const V inside = insideHead * z * Isa::splat(density);
        // r2 = 0 (a station on the axis) is tested before the radius comparison, as in the scalar;
        // the outside division's 0/0 there is discarded.
        store(g, select(r2 == zero, zero, select(r2 >= radius2, outside, inside)));
        std::copy(g, g + count, out + first);
    }
}

// One edge's term of polygonEdgeSum() per lane, and where the station lies on the edge, which
// the sum skips.
struct EdgeTerm {
    // The lane's edge term as the scalar edgeTerm() would write it: 0 at a corner, x1 log(r2/r1)
    // for a vertical edge, the general formula otherwise.
    V term;
    // Set only where the scalar edgeTerm() returns false; the sum leaves those lanes unchanged and
    // does not count them as critical.
    Mask onEdge;
};

inline EdgeTerm edgeTerm(V s, V h, const Point3D& a, const Point3D& b, double pi) {
    const V zero = Isa::splat(0.0);
    const V twoPi = Isa::splat(2 * pi);
    // Corner offsets relative to the station with depth counted downward, z = h - y, as
    // polygonEdgeSum() passes them.
    const V x1 = Isa::splat(a.x) - s, z1 = h - Isa::splat(a.y);
    const V x2 = Isa::splat(b.x) - s, z2 = h - Isa::splat(b.y);
    // A station on either corner; the scalar returns 0 for it before any other test, and so does
    // the outer select below.
    const Mask corner = ((x1 == zero) & (z1 == zero)) | ((x2 == zero) & (z2 == zero));
    const V r1 = Isa::sqrt(x1 * x1 + z1 * z1);
    const V r2 = Isa::sqrt(x2 * x2 + z2 * z2);
    // Taken in every lane; at a corner r1 or r2 is 0 and the log is infinite or NaN, which the
    // corner select masks away.
    const V logRatio = Isa::log(r2 / r1);
    const Mask vertical = x1 == x2;
    V theta1 = Isa::atan2(z1, x1);
    V theta2 = Isa::atan2(z2, x2);
    // The edge crosses the station's level: exactly one of z1, z2 is negative, the scalar's (z1 <
    // 0) != (z2 < 0).
    const Mask crossing = (z1 < zero) ^ (z2 < zero);
    const V cross1 = x1 * z2;
    const V cross2 = x2 * z1;
    // The 2 pi branch shift happens only on crossing lanes, with the same cross-product and sign
    // tests as the scalar; other lanes keep atan2's angle.
    theta1 = select(crossing & (cross1 < cross2) & (z2 >= zero), theta1 + twoPi, theta1);
    theta2 = select(crossing & (cross1 > cross2) & (z1 >= zero), theta2 + twoPi, theta2);
    // Excludes corners and vertical edges because the scalar returns from both before it reaches
    // the cross1 == cross2 test, so only lanes that reach that test can be skipped.
    const Mask onEdge = crossing & (cross1 == cross2) & ~vertical & ~corner;
    const V dxe = x2 - x1;
    const V dze = z2 - z1;
    // On a vertical edge dxe = 0, so f is 0 and m is infinite; general is meaningless there and
    // the vertical select replaces it.
    const V f = (x1 * z2 - x2 * z1) * dxe / (dze * dze + dxe * dxe);
    const V m = dze / dxe;
    const V general = f * ((theta1 - theta2) + m * logRatio);
    // Corner first, then vertical, then general: the precedence of the scalar's early returns.
    return {select(corner, zero, select(vertical, x1 * logRatio, general)), onEdge};
}

// The two-dimensional edge sum of polygonEdgeSum() for the lanes' section coordinates s and h,
// and in `critical` the count of its -999 terms per lane.
V edgeSum(V s, V h, const Point3D* vertices, std::size_t count, double pi, V& critical) {
    const V zero = Isa::splat(0.0);
    const V minus999 = Isa::splat(-999.0);
    V sum = zero;
    // Counts are kept as doubles in the vector and converted to int only when stored.
    critical = zero;
    for (std::size_t k = 0; k < count; ++k) {
        const EdgeTerm e = edgeTerm(s, h, vertices[k], vertices[k + 1 < count ? k + 1 : 0], pi);
        // Counted only where the scalar would not have skipped the edge and the term is exactly
        // -999, as polygonEdgeSum() increments after its continue.
        critical = select(~e.onEdge & (e.term == minus999), critical + Isa::splat(1.0), critical);
        // A skipped lane keeps its sum untouched rather than adding anything, so it matches the
        // scalar's continue.
        sum = select(e.onEdge, sum, sum + e.term);
    }
    return sum;
}

// The section coordinates of stations [first, first + lanes) in the body's frame: s across the
// strike, h up and `along` the strike, each formed as the scalar callers form them. Missing
// lanes of a short last block repeat the block's first station.
struct SectionLanes {
    // One vector each of the across-strike, vertical and along-strike station coordinates,
    // relative to the body's centre.
    V s, h, along;
};

SectionLanes sectionLanes(const Point3D* stations, std::size_t lanes, const Point3D& centre,
                          double sinAzimuth, double cosAzimuth) {
    alignas(64) double sArr[W], hArr[W], aArr[W];
    for (int i = 0; i < W; ++i) {
        // Lanes past `lanes` reuse the first station of the group so every lane holds finite
        // coordinates; their results are never stored.
        const Point3D& st = stations[static_cast<std::size_t>(i) < lanes ? i : 0];
        const double dx = st.x - centre.x, dy = st.y - centre.y;
        // cos(az) dx - dy sin(az), with the operands in the order the scalar callers use, so s
        // rounds identically.
        sArr[i] = cosAzimuth * dx - dy * sinAzimuth;
        hArr[i] = st.z - centre.z;
        // Along-strike offset sin(az) dx + cos(az) dy; used by the finite-strike kernels and
        // ignored by the two-dimensional ones.
        aArr[i] = sinAzimuth * dx + cosAzimuth * dy;
    }
    return {load(sArr), load(hArr), load(aArr)};
}

// Writes only the real lanes' counts; the doubles are small whole numbers, so the conversion to
// int is exact.
void storeCritical(int* critical, std::size_t lanes, V counts) {
    alignas(64) double c[W];
    store(c, counts);
    for (std::size_t i = 0; i < lanes; ++i)
        critical[i] = static_cast<int>(c[i]);
}

void prismLanes(const Point3D* stations, std::size_t n, const Point3D& centre, double sinAzimuth,
                double cosAzimuth, const Point3D* vertices, std::size_t count, double pi,
                double scale, double* out, int* critical) {
    for (std::size_t first = 0; first < n; first += W) {
        const std::size_t lanes = std::min<std::size_t>(W, n - first);
        const SectionLanes at =
            sectionLanes(stations + first, lanes, centre, sinAzimuth, cosAzimuth);
        V criticalCount;
        const V sum = edgeSum(at.s, at.h, vertices, count, pi, criticalCount);
        alignas(64) double g[W];
        // scale * sum, the same single product the scalar caller forms from polygonEdgeSum().
        store(g, Isa::splat(scale) * sum);
        std::copy(g, g + lanes, out + first);
        // A null `critical` skips the counts; the sums are written either way.
        if (critical)
            storeCritical(critical + first, lanes, criticalCount);
    }
    // The SLEEF atan2 and log are out-of-line vector calls, so the upper halves are cleared before
    // returning to baseline code.
    Isa::clearUpperHalves();
}

// prismLanes() over terms kept per edge: the terms of the edges marked in `recompute` are
// evaluated anew and stored, the others read back, and each station's terms summed in edge
// order. A skipped edge is kept as +0: the sum starts at +0 and so never becomes -0, and adding
// +0 to it changes no bit, so the sum is the edge sum's to the bit.
void prismKeptTermsLanes(const Point3D* stations, std::size_t n, const Point3D& centre,
                         double sinAzimuth, double cosAzimuth, const Point3D* vertices,
                         std::size_t count, const unsigned char* recompute, double pi, double scale,
                         double* terms, double* out, int* critical) {
    constexpr std::size_t B = kernelLaneBlock;
    const V zero = Isa::splat(0.0), one = Isa::splat(1.0), minus999 = Isa::splat(-999.0);
    for (std::size_t first = 0; first < n; first += B) {
        // Each block of B stations owns count * B doubles, edge k's lanes at block + k * B. With
        // count = 5 and first = 32, the block starts at 160 and station 34's term for edge 2 sits
        // at 160 + 32 + 2.
        double* block = terms + first * count;
        // Walks a block W stations at a time (four vectors on AVX2, two on AVX-512) and stops at
        // n; a short vector still stores all W lanes, which is why the array holds whole last
        // blocks.
        for (std::size_t j = 0; j < B && first + j < n; j += W) {
            const std::size_t lanes = std::min<std::size_t>(W, n - first - j);
            const SectionLanes at =
                sectionLanes(stations + first + j, lanes, centre, sinAzimuth, cosAzimuth);
            V sum = zero, criticalCount = zero;
            for (std::size_t k = 0; k < count; ++k) {
                double* slot = block + k * B + j;
                V term;
                // One flag per edge, the same for every station: an edge is either re-evaluated
                // everywhere or read back everywhere.
                if (recompute[k]) {
                    const EdgeTerm e =
                        edgeTerm(at.s, at.h, vertices[k], vertices[k + 1 < count ? k + 1 : 0], pi);
                    // A skipped lane is stored as +0, which adds nothing to the sum and can never
                    // equal -999, so counts and sums match edgeSum().
                    term = select(e.onEdge, zero, e.term);
                    store(slot, term);
                } else {
                    // Must hold what an earlier call stored for the same stations, frame and edge;
                    // nothing here checks that, the caller keeps track of it.
                    term = load(slot);
                }
                // No onEdge test is needed here because skipped terms were stored as +0.
                criticalCount = select(term == minus999, criticalCount + one, criticalCount);
                sum = sum + term;
            }
            alignas(64) double g[W];
            store(g, Isa::splat(scale) * sum);
            std::copy(g, g + lanes, out + first + j);
            if (critical)
                storeCritical(critical + first + j, lanes, criticalCount);
        }
    }
    Isa::clearUpperHalves();
}

// The closed-form line integral K(u) of one edge at strike offset y; edgePrimitive() in
// finitestrikekernels.cpp, with each vanishing term masked instead of skipped.
V edgePrimitive(V u, V d, V y) {
    const V zero = Isa::splat(0.0);
    const V rho2 = u * u + d * d;
    // The first term is masked where u = 0, as the scalar skips it; with u = d = 0 the root is 0
    // and the unmasked product would be 0 times infinity, a NaN.
    V k = select(u != zero, zero - u * Isa::asinh(y / Isa::sqrt(rho2)), zero);
    k = k - y * Isa::asinh(u / Isa::sqrt(d * d + y * y));
    // The arctangent term only where d != 0, avoiding the u / d division on the edge's own line.
    return select(d != zero, k + d * Isa::atan((u / d) * (y / Isa::sqrt(rho2 + y * y))), k);
}

// One edge's term of strikeLimitEdgeSum(), and where the sum skips it.
struct StrikeLimitTerm {
    V term;
    Mask skip;
};

inline StrikeLimitTerm strikeLimitTerm(V s, V h, V y, const Point3D& a, const Point3D& b) {
    const V zero = Isa::splat(0.0);
    const V x1 = Isa::splat(a.x) - s, z1 = h - Isa::splat(a.y);
    const V x2 = Isa::splat(b.x) - s, z2 = h - Isa::splat(b.y);
    const V ex = x2 - x1, ez = z2 - z1;
    const V length = Isa::sqrt(ex * ex + ez * ez);
    // The lanes the scalar strikeLimitEdgeSum() skips: a zero-length edge or ex = 0; their
    // divisions by length below may give NaN, which the sum masks.
    const Mask skip = (length == zero) | (ex == zero);
    const V cx = ex / length, cz = ez / length;
    // u1, u2 are the corners' positions along the unit edge direction (cx, cz) and d the station's
    // signed distance from the edge's line.
    const V u1 = x1 * cx + z1 * cz;
    const V u2 = x2 * cx + z2 * cz;
    const V d = x1 * cz - z1 * cx;
    return {cx * (edgePrimitive(u2, d, y) - edgePrimitive(u1, d, y)), skip};
}

// strikeLimitEdgeSum() for one strike offset per lane.
V strikeLimitSum(V s, V h, V y, const Point3D* vertices, std::size_t count) {
    const V zero = Isa::splat(0.0);
    V sum = zero;
    for (std::size_t k = 0; k < count; ++k) {
        const StrikeLimitTerm e =
            strikeLimitTerm(s, h, y, vertices[k], vertices[k + 1 < count ? k + 1 : 0]);
        // Edge terms are subtracted, as the scalar sum does; skipped lanes keep their sum.
        sum = select(e.skip, sum, sum - e.term);
    }
    // A station exactly at the strike end's level (y = 0) gets 0 for this end.
    return select(y == zero, zero, sum);
}

// One strike end of finitePrismGravity(): an infinite side is the two-dimensional edge sum.
V strikeEnd(const SectionLanes& at, double length, double sign, const Point3D* vertices,
            std::size_t count, double pi, V& critical) {
    // The length is the same for every lane, so this is a plain branch rather than a mask.
    if (std::isinf(length)) {
        const V t = edgeSum(at.s, at.h, vertices, count, pi, critical);
        // The ahead end adds the two-dimensional sum and the behind end its negation, so ahead -
        // behind gives each infinite side's half of the 2-D prism.
        return sign > 0 ? t : -t;
    }
    // A finite end has no -999 terms to report.
    critical = Isa::splat(0.0);
    // The end's offset from the station along the strike; ahead 100 m with along = 30 gives y =
    // 70, behind 50 m gives y = -50 - 30 = -80.
    const V y = Isa::splat(sign * length) - at.along;
    return strikeLimitSum(at.s, at.h, y, vertices, count);
}

void finitePrismLanes(const Point3D* stations, std::size_t n, const Point3D& centre,
                      double sinAzimuth, double cosAzimuth, const Point3D* vertices,
                      std::size_t count, double lengthAhead, double lengthBehind, double density,
                      double G, double pi, double* out, int* critical) {
    // Infinite both ways is the two-dimensional prism, whose sum already carries the 2 G rho
    // scale.
    if (std::isinf(lengthAhead) && std::isinf(lengthBehind)) {
        prismLanes(stations, n, centre, sinAzimuth, cosAzimuth, vertices, count, pi,
                   2 * G * density, out, critical);
        return;
    }
    const V scale = Isa::splat(G * density);
    for (std::size_t first = 0; first < n; first += W) {
        const std::size_t lanes = std::min<std::size_t>(W, n - first);
        const SectionLanes at =
            sectionLanes(stations + first, lanes, centre, sinAzimuth, cosAzimuth);
        V criticalAhead, criticalBehind;
        const V ahead = strikeEnd(at, lengthAhead, 1.0, vertices, count, pi, criticalAhead);
        const V behind = strikeEnd(at, lengthBehind, -1.0, vertices, count, pi, criticalBehind);
        alignas(64) double g[W];
        // G rho times the difference of the two ends, in that order.
        store(g, scale * (ahead - behind));
        std::copy(g, g + lanes, out + first);
        if (critical)
            storeCritical(critical + first, lanes, criticalAhead + criticalBehind);
    }
    Isa::clearUpperHalves();
}

// One strike end of finitePrismLanes() over terms kept per edge, as prismKeptTermsLanes() keeps
// them: a skipped term is kept as +0, which neither the sum nor the difference (both start at
// +0 and never reach -0) notices.
V keptStrikeEnd(const SectionLanes& at, double length, double sign, const Point3D* vertices,
                std::size_t count, const unsigned char* recompute, double pi, double* slots,
                V& critical) {
    constexpr std::size_t B = kernelLaneBlock;
    const V zero = Isa::splat(0.0), one = Isa::splat(1.0), minus999 = Isa::splat(-999.0);
    const bool infinite = std::isinf(length);
    // Formed even for an infinite side, where it is +-infinity; only the finite branch reads it.
    const V y = Isa::splat(sign * length) - at.along;
    V sum = zero;
    critical = zero;
    for (std::size_t k = 0; k < count; ++k) {
        // Edge k's slots for this end, B doubles apart; `slots` already points at this end's area
        // and at the vector's offset j in the block.
        double* slot = slots + k * B;
        const Point3D& a = vertices[k];
        const Point3D& b = vertices[k + 1 < count ? k + 1 : 0];
        V term;
        // Read back regardless of the side's kind: the slot holds whichever term type this end
        // stored before.
        if (!recompute[k]) {
            term = load(slot);
        } else if (infinite) {
            const EdgeTerm e = edgeTerm(at.s, at.h, a, b, pi);
            term = select(e.onEdge, zero, e.term);
            store(slot, term);
        } else {
            const StrikeLimitTerm e = strikeLimitTerm(at.s, at.h, y, a, b);
            term = select(e.skip, zero, e.term);
            store(slot, term);
        }
        // An infinite side adds its terms and counts -999 values; a finite side subtracts, as
        // strikeLimitSum() does, and has no counts.
        if (infinite) {
            critical = select(term == minus999, critical + one, critical);
            sum = sum + term;
        } else {
            sum = sum - term;
        }
    }
    if (infinite)
        return sign > 0 ? sum : -sum;
    // The finite side's y = 0 rule of strikeLimitSum(), applied after the kept terms are summed.
    return select(y == zero, zero, sum);
}

// finitePrismLanes() over kept terms: each block holds the ahead end's terms edge after edge,
// then the behind end's.
void finitePrismKeptTermsLanes(const Point3D* stations, std::size_t n, const Point3D& centre,
                               double sinAzimuth, double cosAzimuth, const Point3D* vertices,
                               std::size_t count, double lengthAhead, double lengthBehind,
                               const unsigned char* recompute, double density, double G, double pi,
                               double* terms, double* out, int* critical) {
    // With both sides infinite the layout is the two-dimensional one, count * B doubles per block,
    // which is what the caller sizes for an unbounded strike.
    if (std::isinf(lengthAhead) && std::isinf(lengthBehind)) {
        prismKeptTermsLanes(stations, n, centre, sinAzimuth, cosAzimuth, vertices, count, recompute,
                            pi, 2 * G * density, terms, out, critical);
        return;
    }
    constexpr std::size_t B = kernelLaneBlock;
    const V scale = Isa::splat(G * density);
    for (std::size_t first = 0; first < n; first += B) {
        // 2 * count * B doubles per block: count = 5 and first = 16 place the ahead end's terms at
        // 160 to 239 and the behind end's at 240 to 319.
        double* block = terms + first * 2 * count;
        for (std::size_t j = 0; j < B && first + j < n; j += W) {
            const std::size_t lanes = std::min<std::size_t>(W, n - first - j);
            const SectionLanes at =
                sectionLanes(stations + first + j, lanes, centre, sinAzimuth, cosAzimuth);
            V criticalAhead, criticalBehind;
            const V ahead = keptStrikeEnd(at, lengthAhead, 1.0, vertices, count, recompute, pi,
                                          block + j, criticalAhead);
            const V behind = keptStrikeEnd(at, lengthBehind, -1.0, vertices, count, recompute, pi,
                                           block + count * B + j, criticalBehind);
            alignas(64) double g[W];
            store(g, scale * (ahead - behind));
            std::copy(g, g + lanes, out + first + j);
            if (critical)
                storeCritical(critical + first + j, lanes, criticalAhead + criticalBehind);
        }
    }
    Isa::clearUpperHalves();
}

// lineMassEnd() of finitestrikekernels.cpp: y / sqrt(r^2 + y^2), +-1 for an infinite side.
V lineMassEnd(V r2, double length, double sign, V along) {
    // An infinite side contributes +-1 at every station, the limit of y / sqrt(r^2 + y^2).
    if (std::isinf(length))
        return Isa::splat(sign);
    const V zero = Isa::splat(0.0);
    const V y = Isa::splat(sign * length) - along;
    // y = 0 is masked so a station at the end's level on the axis gives 0 rather than 0/0.
    return select(y == zero, zero, y / Isa::sqrt(r2 + y * y));
}

void finiteCylinderLanes(const Point3D* stations, std::size_t n, const Point3D& centre,
                         double sinAzimuth, double cosAzimuth, double radius, double lengthAhead,
                         double lengthBehind, double density, double G, double pi, double* out) {
    // Infinite both ways is the plain cylinder; its formula already has the factor 2 that ends = 1
    // - (-1) would supply here.
    if (std::isinf(lengthAhead) && std::isinf(lengthBehind)) {
        cylinderLanes(stations, n, centre, sinAzimuth, cosAzimuth, radius, density, G, pi, out);
        return;
    }
    const V zero = Isa::splat(0.0);
    const V radius2 = Isa::splat(radius * radius);
    // Left-to-right products of the scalar kernel that do not involve the station.
    const V outsideHead = Isa::splat(G * pi * radius * radius);
    const V insideHead = Isa::splat(G * pi);
    for (std::size_t first = 0; first < n; first += W) {
        const std::size_t count = std::min<std::size_t>(W, n - first);
        alignas(64) double dx[W], dy[W], dz[W], g[W];
        gatherOffsets(stations + first, count, centre, dx, dy, dz);
        const V x = load(dx), y = load(dy), z = load(dz);
        const V along = x * Isa::splat(sinAzimuth) + y * Isa::splat(cosAzimuth);
        const V r2 = z * z + ((x * x + y * y) - along * along);
        const V ends =
            lineMassEnd(r2, lengthAhead, 1.0, along) - lineMassEnd(r2, lengthBehind, -1.0, along);
        // The scalar's left-to-right order, with the ends factor applied before the division by
        // r2.
        const V outside = outsideHead * z * Isa::splat(density) * ends / r2;
        const V inside = insideHead * z * Isa::splat(density) * ends;
        // Tests r2 <= 0 rather than r2 == 0, so a negative value left by the subtraction (x^2 +
        // y^2) - along^2 also gives 0.
        store(g, select(r2 <= zero, zero, select(r2 >= radius2, outside, inside)));
        std::copy(g, g + count, out + first);
    }
}

void cloudLanes(const Point3D* stations, std::size_t n, const Point3D& centre,
                const Point3D* points, std::size_t count, double pointMass, double G, double* out) {
    // Several vectors per block keep the root and division units busy while one waits.
    constexpr std::size_t B = kernelLaneBlock;
    // B / W vectors per block: four on AVX2, two on AVX-512.
    constexpr int vectors = static_cast<int>(B) / W;
    const V zero = Isa::splat(0.0);
    const V gv = Isa::splat(G), mass = Isa::splat(pointMass);
    for (std::size_t first = 0; first < n; first += B) {
        const std::size_t lanes = std::min(B, n - first);
        alignas(64) double dx[B], dy[B], dz[B], g[B];
        gatherOffsets(stations + first, lanes, centre, dx, dy, dz);
        V x[vectors], y[vectors], z[vectors], sum[vectors];
        for (int j = 0; j < vectors; ++j) {
            x[j] = load(dx + j * W);
            y[j] = load(dy + j * W);
            z[j] = load(dz + j * W);
            sum[j] = zero;
        }
        // Points outermost and vectors inside, so each lane adds its terms in list order exactly
        // as pointCloudGravity() does.
        for (std::size_t k = 0; k < count; ++k) {
            const V px = Isa::splat(points[k].x);
            const V py = Isa::splat(points[k].y);
            const V pz = Isa::splat(points[k].z);
            for (int j = 0; j < vectors; ++j) {
                const V ex = x[j] - px, ey = y[j] - py, ez = z[j] - pz;
                const V p = powThreeHalves(ex * ex + ey * ey + ez * ez);
                // ez * G * m / p in the scalar's order; a coincident point divides by zero, and
                // the select keeps the sum unchanged for it.
                const V term = ez * gv * mass / p;
                sum[j] = select(p == zero, sum[j], sum[j] + term);
            }
        }
        for (int j = 0; j < vectors; ++j)
            store(g + j * W, sum[j]);
        std::copy(g, g + lanes, out + first);
    }
}

// subtendedAngle() of gradientkernels.cpp: 0 for an edge through the station.
V subtendedAngle(V px, V py, V qx, V qy) {
    const V zero = Isa::splat(0.0);
    const V cross = px * qy - py * qx;
    const V dot = px * qx + py * qy;
    // cross = 0 with dot < 0 is a station between the corners on the edge, where atan2 would
    // return +-pi depending on the sign of zero; 0 is used instead.
    return select((cross == zero) & (dot < zero), zero, Isa::atan2NoFma(cross, dot));
}

// polygonSectionSum() of gradientkernels.cpp, each skipped edge masked instead.
V sectionSum(V s, V h, const Point3D* vertices, std::size_t count, V alpha, V beta, V gamma) {
    const V zero = Isa::splat(0.0);
    V p = zero, q = zero, theta = zero;
    for (std::size_t k = 0; k < count; ++k) {
        const Point3D& a = vertices[k];
        const Point3D& b = vertices[k + 1 < count ? k + 1 : 0];
        // Offsets are corner minus station, y up, unlike edgeTerm()'s downward h - y.
        const V x1 = Isa::splat(a.x) - s, y1 = Isa::splat(a.y) - h;
        const V x2 = Isa::splat(b.x) - s, y2 = Isa::splat(b.y) - h;
        const V r1 = x1 * x1 + y1 * y1, r2 = x2 * x2 + y2 * y2;
        const V ex = x2 - x1, ey = y2 - y1;
        const V e2 = ex * ex + ey * ey;
        // Skips a station on a corner and a zero-length edge, masked in every sum below.
        const Mask skip = (r1 == zero) | (r2 == zero) | (e2 == zero);
        // cr and ci are the real and imaginary parts of (ex - i ey)^2 / e2, a unit complex number
        // set by the edge's direction.
        const V cr = (ex * ex - ey * ey) / e2;
        const V ci = Isa::splat(-2.0) * ex * ey / e2;
        // log(|q| / |p|) through the ratio of squared distances halved; with li it forms the
        // complex log of q / p.
        const V lr = Isa::splat(0.5) * Isa::logNoFma(r2 / r1);
        const V li = subtendedAngle(x1, y1, x2, y2);
        // p takes the imaginary part and q the real part of (cr + i ci)(lr + i li); theta
        // accumulates the subtended angles.
        p = select(skip, p, p + (cr * li + ci * lr));
        q = select(skip, q, q + (cr * lr - ci * li));
        theta = select(skip, theta, theta + li);
    }
    // The caller's weights pick the combination: (1, 0, 0) reads p alone.
    return alpha * p + beta * q + gamma * theta;
}

void prismSectionLanes(const Point3D* stations, std::size_t n, const Point3D& centre,
                       double sinAzimuth, double cosAzimuth, const Point3D* vertices,
                       std::size_t count, double alpha, double beta, double gamma, double* out) {
    const V a = Isa::splat(alpha), b = Isa::splat(beta), c = Isa::splat(gamma);
    for (std::size_t first = 0; first < n; first += W) {
        const std::size_t lanes = std::min<std::size_t>(W, n - first);
        const SectionLanes at =
            sectionLanes(stations + first, lanes, centre, sinAzimuth, cosAzimuth);
        alignas(64) double v[W];
        store(v, sectionSum(at.s, at.h, vertices, count, a, b, c));
        std::copy(v, v + lanes, out + first);
    }
    Isa::clearUpperHalves();
}

// A PotentialHessian per lane.
struct TensorLanes {
    // The six independent components of the symmetric second-derivative tensor; t21, t31 and t32
    // equal t12, t13 and t23.
    V t11, t12, t13, t22, t23, t33;
};

// project() of gradientkernels.cpp.
V projectLanes(const TensorLanes& t, const TensorProjection& p) {
    // A vertical-only projection reads t33 and skips the vectors.
    V value = t.t33;
    if (!p.verticalOnly) {
        const V f0 = Isa::splat(p.f[0]), f1 = Isa::splat(p.f[1]), f2 = Isa::splat(p.f[2]);
        const V m0 = Isa::splat(p.m[0]), m1 = Isa::splat(p.m[1]), m2 = Isa::splat(p.m[2]);
        // b = T m, then value = f . b below, the bilinear form f^T T m in project()'s order.
        const V b1 = t.t11 * m0 + t.t12 * m1 + t.t13 * m2;
        const V b2 = t.t12 * m0 + t.t22 * m1 + t.t23 * m2;
        const V b3 = t.t13 * m0 + t.t23 * m1 + t.t33 * m2;
        value = f0 * b1 + f1 * b2 + f2 * b3;
    }
    // scale times value first, then outer, matching project()'s grouping.
    return Isa::splat(p.outer) * (Isa::splat(p.scale) * value);
}

// Stores a vector and copies only the real lanes out.
void storeLanes(double* out, std::size_t lanes, V values) {
    alignas(64) double v[W];
    store(v, values);
    std::copy(v, v + lanes, out);
}

// signOf() of gradientkernels.cpp.
V signOf(V y) {
    const V zero = Isa::splat(0.0);
    // 0 for +-0 and also for NaN, which fails both comparisons.
    return select(y > zero, Isa::splat(1.0), select(y < zero, Isa::splat(-1.0), zero));
}

// The three integrals of a side face at its corner (l, y): faceAngle(), faceLogAlongEdge() and
// faceLogAlongStrike() of gradientkernels.cpp; rhoL = sqrt(d^2 + l^2), rhoY = sqrt(d^2 + y^2).
struct FaceCorner {
    V angle, logAlongEdge, logAlongStrike;
};

FaceCorner faceCorner(V d, V l, V y, V rhoL, V rhoY, bool infiniteSide) {
    const V zero = Isa::splat(0.0);
    FaceCorner c;
    // The side's kind is the same for every lane, so it branches rather than masks.
    if (infiniteSide) {
        const V sign = signOf(y);
        // An infinite side's angle is sign(y) atan(l / d); d = 0 is masked so the division by zero
        // never reaches the result.
        c.angle = select(d == zero, zero, sign * Isa::atan(l / d));
        c.logAlongEdge = select(rhoL == zero, zero, -sign * Isa::logNoFma(rhoL));
        c.logAlongStrike = zero;
        return c;
    }
    // Computed in every lane, d = 0 included; the select on the next line discards those lanes.
    const V angle = Isa::atan(l * y / (d * Isa::sqrt(d * d + l * l + y * y)));
    c.angle = select(d == zero, zero, angle);
    c.logAlongEdge = select(rhoL == zero, zero, Isa::asinh(y / rhoL));
    c.logAlongStrike = select(rhoY == zero, zero, Isa::asinh(l / rhoY));
    return c;
}

// finitePrismHessian() of gradientkernels.cpp for at least one finite side; each skipped edge
// is masked instead.
TensorLanes finitePrismTensor(const SectionLanes& at, const Point3D* vertices, std::size_t count,
                              double lengthAhead, double lengthBehind) {
    const V zero = Isa::splat(0.0);
    // Index 0 is the behind end at -lengthBehind and index 1 the ahead end, each relative to the
    // station's along position.
    const V y[2] = {Isa::splat(-lengthBehind) - at.along, Isa::splat(lengthAhead) - at.along};
    const bool infinite[2] = {std::isinf(lengthBehind), std::isinf(lengthAhead)};
    V rhoY[2];
    V aa = zero, ab = zero, bb = zero, ac = zero, bc = zero, cc = zero, theta = zero;
    for (std::size_t k = 0; k < count; ++k) {
        const Point3D& va = vertices[k];
        const Point3D& vb = vertices[k + 1 < count ? k + 1 : 0];
        const V px = Isa::splat(va.x) - at.s, py = Isa::splat(va.y) - at.h;
        const V qx = Isa::splat(vb.x) - at.s, qy = Isa::splat(vb.y) - at.h;
        const V ex = qx - px, ey = qy - py;
        const V length = Isa::sqrt(ex * ex + ey * ey);
        const Mask skip = length == zero;
        // (tx, ty) is the edge's unit direction and (ty, -tx) its normal; d and l are the
        // station-to-corner offsets in that frame.
        const V tx = ex / length, ty = ey / length;
        const V nx = ty, ny = -tx;
        const V d = px * nx + py * ny;
        const V l[2] = {px * tx + py * ty, qx * tx + qy * ty};
        const V rhoL[2] = {Isa::sqrt(d * d + l[0] * l[0]), Isa::sqrt(d * d + l[1] * l[1])};
        for (int j = 0; j < 2; ++j)
            rhoY[j] = Isa::sqrt(d * d + y[j] * y[j]);
        V phi = zero, logEdge = zero, logStrike = zero;
        // The double difference over the face's four corners: (l0, y0) and (l1, y1) enter with +,
        // the mixed corners with -.
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                const V sign = Isa::splat(i == j ? 1.0 : -1.0);
                const FaceCorner c = faceCorner(d, l[i], y[j], rhoL[i], rhoY[j], infinite[j]);
                phi = phi + sign * c.angle;
                logEdge = logEdge - sign * c.logAlongEdge;
                logStrike = logStrike - sign * c.logAlongStrike;
            }
        }
        // Lanes on a zero-length edge keep every accumulator unchanged, the scalar's skip.
        aa = select(skip, aa, aa - (nx * nx * phi + nx * tx * logEdge));
        ab = select(skip, ab, ab - (nx * ny * phi + nx * ty * logEdge));
        bb = select(skip, bb, bb - (ny * ny * phi + ny * ty * logEdge));
        ac = select(skip, ac, ac - nx * logStrike);
        bc = select(skip, bc, bc - ny * logStrike);
        cc = select(skip, cc, cc + phi);
        theta = select(skip, theta, theta + subtendedAngle(px, py, qx, qy));
    }
    // sign0 and sign1 tell on which side of each end the station lies; for a station between the
    // ends they are -1 and +1.
    const V sign0 = signOf(y[0]), sign1 = signOf(y[1]);
    // Only where the signs differ, cc loses (sign1 - sign0) theta; between the ends that is 2
    // theta.
    cc = select(sign1 != sign0, cc - (sign1 - sign0) * theta, cc);
    // Maps section x to the first axis, the strike to the second and section up to the third: t12
    // = -ac, t13 = -ab, t22 = -cc, t33 = -bb.
    return {-aa, -ac, -ab, -cc, -bc, -bb};
}

// polygonHessian() of gradientkernels.cpp.
TensorLanes polygonTensor(const SectionLanes& at, const Point3D* vertices, std::size_t count) {
    const V one = Isa::splat(1.0), zero = Isa::splat(0.0);
    // Three passes of the section sum, each with unit weights picking p, q or theta.
    const V p = sectionSum(at.s, at.h, vertices, count, one, zero, zero);
    const V q = sectionSum(at.s, at.h, vertices, count, zero, one, zero);
    const V theta = sectionSum(at.s, at.h, vertices, count, zero, zero, one);
    // The strike components are zero because the body does not change along an unbounded strike;
    // t11 and t33 sum to 2 theta.
    return {theta - p, zero, -q, zero, zero, theta + p};
}

void finitePrismFieldLanes(const Point3D* stations, std::size_t n, const Point3D& centre,
                           double sinAzimuth, double cosAzimuth, const Point3D* vertices,
                           std::size_t count, double lengthAhead, double lengthBehind,
                           const TensorProjection& projection, double* out) {
    // Both sides infinite uses the two-dimensional tensor; one finite side is enough for the
    // three-dimensional one.
    const bool twoDimensional = std::isinf(lengthAhead) && std::isinf(lengthBehind);
    for (std::size_t first = 0; first < n; first += W) {
        const std::size_t lanes = std::min<std::size_t>(W, n - first);
        const SectionLanes at =
            sectionLanes(stations + first, lanes, centre, sinAzimuth, cosAzimuth);
        const TensorLanes t =
            twoDimensional ? polygonTensor(at, vertices, count)
                           : finitePrismTensor(at, vertices, count, lengthAhead, lengthBehind);
        storeLanes(out + first, lanes, projectLanes(t, projection));
    }
    Isa::clearUpperHalves();
}

// addPointSource() of gradientkernels.cpp: (3 e e^T - |e|^2 I) weight / |e|^5 added to t,
// nothing where e = 0; only t33 when that is all the projection reads.
template <bool verticalOnly> void addPointSourceLanes(TensorLanes& t, V ex, V ey, V ez, V weight) {
    const V zero = Isa::splat(0.0), three = Isa::splat(3.0);
    const V r2 = ex * ex + ey * ey + ez * ez;
    const Mask skip = r2 == zero;
    // weight / |e|^5; at e = 0 this divides by zero, and the skip mask keeps t unchanged there.
    const V w = weight / (r2 * r2 * Isa::sqrt(r2));
    t.t33 = select(skip, t.t33, t.t33 + w * (three * ez * ez - r2));
    // A template constant, so the vertical-only instantiation compiles without the other five
    // updates.
    if (verticalOnly)
        return;
    t.t11 = select(skip, t.t11, t.t11 + w * (three * ex * ex - r2));
    t.t12 = select(skip, t.t12, t.t12 + w * (three * ex * ey));
    t.t13 = select(skip, t.t13, t.t13 + w * (three * ex * ez));
    t.t22 = select(skip, t.t22, t.t22 + w * (three * ey * ey - r2));
    t.t23 = select(skip, t.t23, t.t23 + w * (three * ey * ez));
}

TensorLanes zeroTensor() {
    const V zero = Isa::splat(0.0);
    return {zero, zero, zero, zero, zero, zero};
}

// sphereHessian() of gradientkernels.cpp.
TensorLanes sphereTensor(V x, V y, V z, double radius, double volume, double pi) {
    const V zero = Isa::splat(0.0);
    const V p = powThreeHalves(x * x + y * y + z * z);
    // A station at the centre of a sphere of radius 0, where every component is 0.
    const Mask empty = (p == zero) & (Isa::splat(radius) == zero);
    // At or beyond r^3 the field is the point source's; inside, the off-diagonal terms vanish and
    // each diagonal one is -4/3 pi.
    const Mask inside = empty | (p < Isa::splat(radius * radius * radius));
    TensorLanes source = zeroTensor();
    // The point source is formed in every lane, inside ones included; the selects below replace it
    // there.
    addPointSourceLanes<false>(source, x, y, z, Isa::splat(volume));
    const V diagonal = Isa::splat(-4.0 / 3.0 * pi);
    const auto offDiagonal = [&](V v) { return select(inside, zero, v); };
    const auto onDiagonal = [&](V v) { return select(empty, zero, select(inside, diagonal, v)); };
    return {onDiagonal(source.t11), offDiagonal(source.t12), offDiagonal(source.t13),
            onDiagonal(source.t22), offDiagonal(source.t23), onDiagonal(source.t33)};
}

void sphereFieldLanes(const Point3D* stations, std::size_t n, const Point3D& centre, double radius,
                      double volume, double pi, const TensorProjection& projection, double* out) {
    for (std::size_t first = 0; first < n; first += W) {
        const std::size_t lanes = std::min<std::size_t>(W, n - first);
        alignas(64) double dx[W], dy[W], dz[W];
        gatherOffsets(stations + first, lanes, centre, dx, dy, dz);
        const TensorLanes t = sphereTensor(load(dx), load(dy), load(dz), radius, volume, pi);
        storeLanes(out + first, lanes, projectLanes(t, projection));
    }
}

template <bool verticalOnly>
void cloudFieldBlocks(const Point3D* stations, std::size_t n, const Point3D& centre,
                      const Point3D* points, std::size_t count, const TensorProjection& projection,
                      double* out) {
    // Several vectors per block keep the root and division units busy while one waits.
    constexpr std::size_t B = kernelLaneBlock;
    constexpr int vectors = static_cast<int>(B) / W;
    const V one = Isa::splat(1.0);
    for (std::size_t first = 0; first < n; first += B) {
        const std::size_t lanes = std::min(B, n - first);
        alignas(64) double dx[B], dy[B], dz[B], values[B];
        gatherOffsets(stations + first, lanes, centre, dx, dy, dz);
        V x[vectors], y[vectors], z[vectors];
        TensorLanes t[vectors];
        for (int j = 0; j < vectors; ++j) {
            x[j] = load(dx + j * W);
            y[j] = load(dy + j * W);
            z[j] = load(dz + j * W);
            t[j] = zeroTensor();
        }
        // Each lane adds its points in list order, one unit-weight source per point.
        for (std::size_t k = 0; k < count; ++k) {
            const V px = Isa::splat(points[k].x);
            const V py = Isa::splat(points[k].y);
            const V pz = Isa::splat(points[k].z);
            for (int j = 0; j < vectors; ++j)
                addPointSourceLanes<verticalOnly>(t[j], x[j] - px, y[j] - py, z[j] - pz, one);
        }
        for (int j = 0; j < vectors; ++j)
            store(values + j * W, projectLanes(t[j], projection));
        std::copy(values, values + lanes, out + first);
    }
}

void cloudFieldLanes(const Point3D* stations, std::size_t n, const Point3D& centre,
                     const Point3D* points, std::size_t count, const TensorProjection& projection,
                     double* out) {
    // The projection's kind is chosen once per call, so the inner point loop has no run-time test.
    if (projection.verticalOnly)
        cloudFieldBlocks<true>(stations, n, centre, points, count, projection, out);
    else
        cloudFieldBlocks<false>(stations, n, centre, points, count, projection, out);
}

// lineEnd() of gradientkernels.cpp: the line integrals of a finite cylinder at strike offset y.
struct LineEndLanes {
    V j3, j5, k5, yy, end;
};

LineEndLanes lineEndLanes(V r2, V y, bool infinite) {
    const V zero = Isa::splat(0.0), three = Isa::splat(3.0);
    if (infinite) {
        const V sign = signOf(y);
        // The limits of the finite integrals as y goes to +-infinity; k5 and yy vanish there.
        return {sign / r2, sign * Isa::splat(2.0) / (three * r2 * r2), zero, zero, sign};
    }
    // A station at the end's level on the axis; every integral is masked to 0 instead of 0/0.
    const Mask empty = (y == zero) & (r2 == zero);
    const V e2 = r2 + y * y;
    const V e = Isa::sqrt(e2);
    const V e3 = e2 * e;
    const auto unlessEmpty = [&](V v) { return select(empty, zero, v); };
    return {unlessEmpty(y / (r2 * e)),
            unlessEmpty(y * (Isa::splat(2.0) * e2 + r2) / (three * r2 * r2 * e3)),
            unlessEmpty(Isa::splat(-1.0) / (three * e3)), unlessEmpty(-y / e3), unlessEmpty(y / e)};
}

// cylinderHessian() of gradientkernels.cpp.
TensorLanes cylinderTensor(V s, V h, double radius, double pi) {
    const V zero = Isa::splat(0.0);
    // The squared distance from the axis in the section plane.
    const V r2 = s * s + h * h;
    const Mask empty = (r2 == zero) & (Isa::splat(radius) == zero);
    const Mask inside = empty | (r2 < Isa::splat(radius * radius));
    // 2 pi R^2 / r^2^2, the factor of the line mass's second derivatives outside the cylinder.
    const V w = Isa::splat(2 * pi * radius * radius) / (r2 * r2);
    const V t11 = w * (s * s - h * h);
    const V t13 = w * (Isa::splat(2.0) * s * h);
    const V core = Isa::splat(-2 * pi);
    // Outside t33 = -t11, so the trace is zero; inside both diagonals are -2 pi and t13 is 0.
    return {
        select(empty, zero, select(inside, core, t11)), zero, select(inside, zero, t13), zero, zero,
        select(empty, zero, select(inside, core, -t11))};
}

// finiteCylinderHessian() of gradientkernels.cpp.
TensorLanes finiteCylinderTensor(const SectionLanes& at, double radius, double lengthAhead,
                                 double lengthBehind, double pi) {
    if (std::isinf(lengthAhead) && std::isinf(lengthBehind))
        return cylinderTensor(at.s, at.h, radius, pi);
    const V zero = Isa::splat(0.0), three = Isa::splat(3.0);
    const V r2 = at.s * at.s + at.h * at.h;
    const LineEndLanes ahead =
        lineEndLanes(r2, Isa::splat(lengthAhead) - at.along, std::isinf(lengthAhead));
    const LineEndLanes behind =
        lineEndLanes(r2, Isa::splat(-lengthBehind) - at.along, std::isinf(lengthBehind));
    // A station on the axis gives zeros whatever the radius, unlike the infinite form, which does
    // so only for radius 0.
    const Mask empty = r2 == zero;
    const Mask inside = empty | (r2 < Isa::splat(radius * radius));
    // Scaled by ahead.end - behind.end; two infinite sides would make it 2 and the core -2 pi, the
    // infinite cylinder's value.
    const V core = Isa::splat(-pi) * (ahead.end - behind.end);
    // The offsets from the station to the axis in the section plane.
    const V a = -at.s, b = -at.h;
    const V j3 = ahead.j3 - behind.j3, j5 = ahead.j5 - behind.j5;
    const V k5 = ahead.k5 - behind.k5;
    const V line = Isa::splat(pi * radius * radius);
    const auto onDiagonal = [&](V v) { return select(empty, zero, select(inside, core, v)); };
    const auto offDiagonal = [&](V v) { return select(inside, zero, v); };
    return {
        onDiagonal(line * (three * a * a * j5 - j3)), offDiagonal(line * (three * a * k5)),
        offDiagonal(line * (three * a * b * j5)),     offDiagonal(line * (ahead.yy - behind.yy)),
        offDiagonal(line * (three * b * k5)),         onDiagonal(line * (three * b * b * j5 - j3))};
}

void finiteCylinderFieldLanes(const Point3D* stations, std::size_t n, const Point3D& centre,
                              double sinAzimuth, double cosAzimuth, double radius,
                              double lengthAhead, double lengthBehind, double pi,
                              const TensorProjection& projection, double* out) {
    for (std::size_t first = 0; first < n; first += W) {
        const std::size_t lanes = std::min<std::size_t>(W, n - first);
        const SectionLanes at =
            sectionLanes(stations + first, lanes, centre, sinAzimuth, cosAzimuth);
        const TensorLanes t = finiteCylinderTensor(at, radius, lengthAhead, lengthBehind, pi);
        storeLanes(out + first, lanes, projectLanes(t, projection));
    }
}

// Positional aggregate initialization: the functions must stay in the order the KernelLanes
// members are declared, or a kernel lands in another's slot.
constexpr KernelLanes makeLanes(const char* name) {
    return KernelLanes{name,
                       sphereLanes,
                       cylinderLanes,
                       prismLanes,
                       prismKeptTermsLanes,
                       cloudLanes,
                       finitePrismLanes,
                       finitePrismKeptTermsLanes,
                       finiteCylinderLanes,
                       prismSectionLanes,
                       finitePrismFieldLanes,
                       sphereFieldLanes,
                       cloudFieldLanes,
                       finiteCylinderFieldLanes};
}
