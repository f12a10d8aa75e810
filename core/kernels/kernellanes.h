// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/kernels/gradientkernels.h"
#include "core/model/point3d.h"

#include <cstddef>
#include <vector>

// The gravity kernels evaluated for many stations at once, one station per SIMD lane. Every
// lane does exactly the arithmetic of the scalar kernel in gravitykernels.h, in the same order
// (for a cloud, the sum over its points in list order), so sphere, cylinder and cloud results
// and the finite bodies are bit-identical to the scalar kernels on every instruction set (the
// finite prism's inverse hyperbolic sines and arctangents are SLEEF's on both sides, without
// fused multiply-adds). The two-dimensional prism's arctangents and logarithms come from SLEEF
// (within 1 ulp, like the C library's the scalar kernel calls), so its values may differ from
// the scalar kernel in the last bits, but never between one evaluation and the next.
//
// Each instruction set is compiled in its own translation unit; kernelLanes() picks the widest
// one the processor and the operating system support, once.
struct KernelLanes {
    const char* name;

    // out[i] = sphereGravity(station i - centre, ...).
    void (*sphere)(const Point3D* stations, std::size_t n, const Point3D& centre, double radius,
                   double volume, double density, double G, double pi, double* out);

    // out[i] = cylinderGravity(station i - centre, ...), with the azimuth's sine and cosine
    // taken once by the caller.
    void (*cylinder)(const Point3D* stations, std::size_t n, const Point3D& centre,
                     double sinAzimuth, double cosAzimuth, double radius, double density, double G,
                     double pi, double* out);

    // out[i] = scale * polygonEdgeSum(s, h, ...) with s = cos(az) (x - cx) - (y - cy) sin(az)
    // and h = z - cz; critical[i] (when not null) receives the count of -999 edge terms.
    void (*prism)(const Point3D* stations, std::size_t n, const Point3D& centre, double sinAzimuth,
                  double cosAzimuth, const Point3D* vertices, std::size_t count, double pi,
                  double scale, double* out, int* critical);

    // prism()'s results, bit for bit, from edge terms kept between calls. `terms` holds
    // count * kernelLaneBlock doubles per block of kernelLaneBlock stations (the last block
    // whole), each block its edges' terms edge after edge; the terms of the edges whose
    // `recompute` flag is set are evaluated and stored, the others must be those a call with
    // the same stations, frame and edge stored before. Pass stations from a block boundary on.
    void (*prismKeptTerms)(const Point3D* stations, std::size_t n, const Point3D& centre,
                           double sinAzimuth, double cosAzimuth, const Point3D* vertices,
                           std::size_t count, const unsigned char* recompute, double pi,
                           double scale, double* terms, double* out, int* critical);

    // out[i] = pointCloudGravity(station i - centre, ...).
    void (*cloud)(const Point3D* stations, std::size_t n, const Point3D& centre,
                  const Point3D* points, std::size_t count, double pointMass, double G,
                  double* out);

    // Bodies of finite strike length (finitestrikekernels.h), the strike along
    // (sin azimuth, cos azimuth) and a length +infinity for a side that never ends.
    // out[i] = finitePrismGravity(s, h, along, ...) with s and h as for the prism and
    // along = sin(az) (x - cx) + cos(az) (y - cy); critical[i] (when not null) receives the
    // count of -999 terms of the infinite sides.
    void (*finitePrism)(const Point3D* stations, std::size_t n, const Point3D& centre,
                        double sinAzimuth, double cosAzimuth, const Point3D* vertices,
                        std::size_t count, double lengthAhead, double lengthBehind, double density,
                        double G, double pi, double* out, int* critical);

    // finitePrism()'s results from edge terms kept as for prismKeptTerms, bit for bit; a body
    // with a finite side keeps both ends' terms, 2 * count * kernelLaneBlock doubles per block.
    void (*finitePrismKeptTerms)(const Point3D* stations, std::size_t n, const Point3D& centre,
                                 double sinAzimuth, double cosAzimuth, const Point3D* vertices,
                                 std::size_t count, double lengthAhead, double lengthBehind,
                                 const unsigned char* recompute, double density, double G,
                                 double pi, double* terms, double* out, int* critical);

    // out[i] = finiteCylinderGravity(station i - centre, ...).
    void (*finiteCylinder)(const Point3D* stations, std::size_t n, const Point3D& centre,
                           double sinAzimuth, double cosAzimuth, double radius, double lengthAhead,
                           double lengthBehind, double density, double G, double pi, double* out);

    // out[i] = polygonSectionSum(s, h, vertices, count, alpha, beta, gamma) (gradientkernels.h),
    // s and h as for the prism: the 2-D prism's vertical gradient or total-field anomaly,
    // bit-identical to the scalar form on every instruction set.
    void (*prismSection)(const Point3D* stations, std::size_t n, const Point3D& centre,
                         double sinAzimuth, double cosAzimuth, const Point3D* vertices,
                         std::size_t count, double alpha, double beta, double gamma, double* out);

    // out[i] = project(finitePrismHessian(s, h, along, ...), projection) with s, h and along as
    // for finitePrism and the projection's vectors in the strike frame: the finite prism's
    // vertical gradient or total-field anomaly, bit-identical to the scalar form on every
    // instruction set.
    void (*finitePrismField)(const Point3D* stations, std::size_t n, const Point3D& centre,
                             double sinAzimuth, double cosAzimuth, const Point3D* vertices,
                             std::size_t count, double lengthAhead, double lengthBehind,
                             const TensorProjection& projection, double* out);

    // out[i] = project(sphereHessian(station i - centre, ...), projection).
    void (*sphereField)(const Point3D* stations, std::size_t n, const Point3D& centre,
                        double radius, double volume, double pi, const TensorProjection& projection,
                        double* out);

    // out[i] = project(pointCloudHessian(station i - centre, ...), projection); the sum over the
    // points in list order, in blocks of kernelLaneBlock stations.
    void (*cloudField)(const Point3D* stations, std::size_t n, const Point3D& centre,
                       const Point3D* points, std::size_t count, const TensorProjection& projection,
                       double* out);

    // out[i] = project(finiteCylinderHessian(s, h, along, ...), projection), s, h and along as
    // for finitePrism.
    void (*finiteCylinderField)(const Point3D* stations, std::size_t n, const Point3D& centre,
                                double sinAzimuth, double cosAzimuth, double radius,
                                double lengthAhead, double lengthBehind, double pi,
                                const TensorProjection& projection, double* out);
};

// The widest instruction set this machine runs, or the one the environment variable
// TELLURIX_KERNEL_LANES names ("sse2", "avx2", "avx512") when this machine runs it.
const KernelLanes& kernelLanes();

// Every compiled instruction set this machine runs, narrowest first.
std::vector<const KernelLanes*> supportedKernelLanes();

// How many stations one cloud lane block holds; evaluations split work at multiples of it.
constexpr std::size_t kernelLaneBlock = 16;
