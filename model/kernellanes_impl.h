// The lane kernels, written once over an instruction-set traits struct `Isa`. Each
// kernellanes_<isa>.cpp includes this file inside its own namespace, after defining `Isa`, so
// the instantiations for different instruction sets never meet at link time. Isa provides
//   V, W                          the vector of W doubles
//   splat(d), sqrt(v)             broadcast, correctly rounded root
//   productError(a, b, p)         a * b - p exactly, where p is the rounded a * b
//   atan2(y, x), log(v)           SLEEF within 1 ulp
// The translation units are compiled with -ffp-contract=off: every product and sum here must
// round exactly as the scalar kernel's do.

using Mask = decltype(Isa::V{} == Isa::V{});
using V = Isa::V;
constexpr int W = Isa::W;

// Comparison masks are all ones or all zeros in each lane, so the bitwise blend picks `yes` or
// `no` per lane.
inline V select(Mask m, V yes, V no) {
    return reinterpret_cast<V>((reinterpret_cast<Mask>(yes) & m) |
                               (reinterpret_cast<Mask>(no) & ~m));
}

// memcpy allows any alignment of `p` and avoids type-punning the double array.
inline V load(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(double* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// r2^1.5 correctly rounded; the same steps as powThreeHalves() in gravitykernels.cpp.
inline V powThreeHalves(V x) {
    // s is the rounded root, and p is x*s rounded. The low part of that product and the root's
    // residual x - s*s (formed exactly with productError) give a first-order correction of about
    // 0.5*(x - s²)*s, added to p.
    const V s = Isa::sqrt(x);
    const V p = x * s;
    const V productLow = Isa::productError(x, s, p);
    const V square = s * s;
    const V rootResidual = (x - square) - Isa::productError(s, s, square);
    const V correction = Isa::splat(0.5) * rootResidual * s + productLow;
    // Once p has overflowed to infinity the correction is dropped, so an overflowed cube stays
    // infinite.
    return select(p == Isa::splat(HUGE_VAL), p, p + correction);
}

// Copies stations [first, first + count) of a block into lane arrays relative to the centre;
// the missing lanes of a short last block repeat its first station.
template <std::size_t B>
void gatherOffsets(const Point3D* stations, std::size_t count, const Point3D& centre,
                   double (&dx)[B], double (&dy)[B], double (&dz)[B]) {
    for (std::size_t i = 0; i < B; ++i) {
        // Padding lanes compute with a real station, so they stay finite; their results are never
        // copied out.
        const Point3D& st = stations[i < count ? i : 0];
        dx[i] = st.x - centre.x;
        dy[i] = st.y - centre.y;
        dz[i] = st.z - centre.z;
    }
}

void sphereLanes(const Point3D* stations, std::size_t n, const Point3D& centre, double radius,
                 double volume, double density, double G, double pi, double* out) {
    const V r3 = Isa::splat(radius * radius * radius);
    const V zero = Isa::splat(0.0);
    for (std::size_t first = 0; first < n; first += W) {
        const std::size_t count = std::min<std::size_t>(W, n - first);
        alignas(64) double dx[W], dy[W], dz[W], g[W];
        gatherOffsets(stations + first, count, centre, dx, dy, dz);
        const V x = load(dx), y = load(dy), z = load(dz);
        const V p = powThreeHalves(x * x + y * y + z * z);
        const V gz = Isa::splat(G) * z;
        // The left-to-right order G*dz*volume*density/p follows the scalar kernel, so each lane
        // rounds the same way.
        const V outside = gz * Isa::splat(volume) * Isa::splat(density) / p;
        const V inside =
            gz * Isa::splat(4.0) / Isa::splat(3.0) * Isa::splat(pi) * Isa::splat(density);
        // The zero test comes first: with radius 0 and a station at the centre, p = r3 = 0, and
        // the outside branch would divide 0 by 0.
        store(g, select(p == zero, zero, select(p >= r3, outside, inside)));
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
    const V insideHead = Isa::splat(2 * G * pi);
    for (std::size_t first = 0; first < n; first += W) {
        const std::size_t count = std::min<std::size_t>(W, n - first);
        alignas(64) double dx[W], dy[W], dz[W], g[W];
        gatherOffsets(stations + first, count, centre, dx, dy, dz);
        const V x = load(dx), y = load(dy), z = load(dz);
        // The horizontal offset projected onto the axis direction (sin, cos). For azimuth 0 this
        // is dy, and r2 becomes dz² + dx².
        const V along = x * Isa::splat(sinAzimuth) + y * Isa::splat(cosAzimuth);
        const V r2 = z * z + ((x * x + y * y) - along * along);
        const V outside = outsideHead * z * Isa::splat(density) / r2;
        const V inside = insideHead * z * Isa::splat(density);
        // A station on the axis (r2 = 0) gets zero, as in the scalar kernel.
        store(g, select(r2 == zero, zero, select(r2 >= radius2, outside, inside)));
        std::copy(g, g + count, out + first);
    }
}

void prismLanes(const Point3D* stations, std::size_t n, const Point3D& centre, double sinAzimuth,
                double cosAzimuth, const Point3D* vertices, std::size_t count, double pi,
                double scale, double* out, int* critical) {
    const V zero = Isa::splat(0.0);
    const V twoPi = Isa::splat(2 * pi);
    const V minus999 = Isa::splat(-999.0);
    for (std::size_t first = 0; first < n; first += W) {
        const std::size_t lanes = std::min<std::size_t>(W, n - first);
        alignas(64) double sArr[W], hArr[W], g[W], c[W];
        for (int i = 0; i < W; ++i) {
            const Point3D& st = stations[first + (static_cast<std::size_t>(i) < lanes ? i : 0)];
            // Rotates the offset into section coordinates. s runs across strike (for azimuth 0, s
            // = dx), and h is the height above the centre.
            sArr[i] = cosAzimuth * (st.x - centre.x) - (st.y - centre.y) * sinAzimuth;
            hArr[i] = st.z - centre.z;
        }
        const V s = load(sArr), h = load(hArr);
        V sum = zero;
        V criticalCount = zero;
        for (std::size_t k = 0; k < count; ++k) {
            const Point3D& a = vertices[k];
            // The last vertex joins back to the first, which closes the polygon.
            const Point3D& b = vertices[k + 1 < count ? k + 1 : 0];
            const V x1 = Isa::splat(a.x) - s, z1 = h - Isa::splat(a.y);
            const V x2 = Isa::splat(b.x) - s, z2 = h - Isa::splat(b.y);
            // A station on a vertex makes r1 or r2 zero. That edge's term is forced to zero at
            // 664, which discards the log and atan2 results computed from it.
            const Mask corner = ((x1 == zero) & (z1 == zero)) | ((x2 == zero) & (z2 == zero));
            const V r1 = Isa::sqrt(x1 * x1 + z1 * z1);
            const V r2 = Isa::sqrt(x2 * x2 + z2 * z2);
            const V logRatio = Isa::log(r2 / r1);
            const Mask vertical = x1 == x2;
            V theta1 = Isa::atan2(z1, x1);
            V theta2 = Isa::atan2(z2, x2);
            // The edge crosses the station's height, where atan2 jumps by 2π. Depending on the
            // sign of x1*z2 - x2*z1, one endpoint's angle is shifted by 2π so that theta1 - theta2
            // stays continuous.
            const Mask crossing = (z1 < zero) ^ (z2 < zero);
            const V cross1 = x1 * z2;
            const V cross2 = x2 * z1;
            theta1 = select(crossing & (cross1 < cross2) & (z2 >= zero), theta1 + twoPi, theta1);
            theta2 = select(crossing & (cross1 > cross2) & (z1 >= zero), theta2 + twoPi, theta2);
            // A crossing edge with x1*z2 == x2*z1 passes through the station. Its term is left out
            // of the sum at 667 and never counted as critical.
            const Mask onEdge = crossing & (cross1 == cross2) & ~vertical & ~corner;
            const V dxe = x2 - x1;
            const V dze = z2 - z1;
            const V f = (x1 * z2 - x2 * z1) * dxe / (dze * dze + dxe * dxe);
            // For a vertical edge dxe is 0 and m is not finite, so such edges use x1*logRatio at
            // 664 instead.
            const V m = dze / dxe;
            const V general = f * ((theta1 - theta2) + m * logRatio);
            const V term = select(corner, zero, select(vertical, x1 * logRatio, general));
            // Counts the terms equal to exactly -999 per lane in a double vector; the count is
            // converted to int on store.
            criticalCount = select(~onEdge & (term == minus999), criticalCount + Isa::splat(1.0),
                                   criticalCount);
            sum = select(onEdge, sum, sum + term);
        }
        store(g, Isa::splat(scale) * sum);
        store(c, criticalCount);
        std::copy(g, g + lanes, out + first);
        // A null `critical` skips the per-station counts, but the sums are still written.
        if (critical)
            for (std::size_t i = 0; i < lanes; ++i)
                critical[first + i] = static_cast<int>(c[i]);
    }
}

void cloudLanes(const Point3D* stations, std::size_t n, const Point3D& centre,
                const Point3D* points, std::size_t count, double pointMass, double G, double* out) {
    // Several vectors per block keep the root and division units busy while one waits.
    constexpr std::size_t B = kernelLaneBlock;
    // The block B must be a whole number of W-lane vectors; otherwise the last lanes of `dx` would
    // not be loaded.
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
        for (std::size_t k = 0; k < count; ++k) {
            const V px = Isa::splat(points[k].x);
            const V py = Isa::splat(points[k].y);
            const V pz = Isa::splat(points[k].z);
            for (int j = 0; j < vectors; ++j) {
                const V ex = x[j] - px, ey = y[j] - py, ez = z[j] - pz;
                const V p = powThreeHalves(ex * ex + ey * ey + ez * ez);
                const V term = ez * gv * mass / p;
                // A point that coincides with the station (p = 0) adds nothing, so no lane divides
                // by zero.
                sum[j] = select(p == zero, sum[j], sum[j] + term);
            }
        }
        for (int j = 0; j < vectors; ++j)
            store(g + j * W, sum[j]);
        std::copy(g, g + lanes, out + first);
    }
}

constexpr KernelLanes makeLanes(const char* name) {
    // Bundles this instruction set's four kernels under `name` into one KernelLanes table, built
    // at compile time.
    return KernelLanes{name, sphereLanes, cylinderLanes, prismLanes, cloudLanes};
}
