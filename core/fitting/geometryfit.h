// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/fitting/fitbody.h"
#include "core/model/point3d.h"

#include <QString>

#include <atomic>
#include <functional>
#include <limits>
#include <vector>

// The non-linear fit of body geometry to measured gravity over copies of the bodies, so it
// can run on a worker thread while the items stay untouched. Row i is one station with a
// measured value; the bodies' effects are summed as the program sums them.
struct GeometryFitProblem {
    enum class What {
        AlongLine,   // a sphere's, cylinder's or cloud's centre moved along the line
        Elevation,   // its centre's z (depth = -z)
        Radius,      // a sphere's or cylinder's radius
        CornerHeight // prism corner `corner`'s y (its depth is -(position.z + y))
    };
    struct Parameter {
        size_t body = 0;
        What what = What::Elevation;
        int corner = -1;
        double lower = -std::numeric_limits<double>::infinity();
        double upper = std::numeric_limits<double>::infinity();
    };
    enum class OffsetRule { Fixed, Free, Anchored };

    // Every active body; only those named by a parameter move.
    std::vector<FitBody> bodies;
    std::vector<Point3D> stations;
    std::vector<double> measured;
    std::vector<Parameter> parameters;
    // Unit vector of the line in the map, (sin azimuth, cos azimuth).
    double lineX = 1.0;
    double lineY = 0.0;
    OffsetRule offsetRule = OffsetRule::Fixed;
    double currentOffset = 0.0;
    int anchorRow = -1;
    int maxIterations = 100;

    // The parameter's value in the given bodies (metres).
    double value(const std::vector<FitBody>& from, size_t k) const;
    void setValue(std::vector<FitBody>& in, size_t k, double v) const;
    // A short label such as "Gabbro: depth" for messages and tables.
    QString label(size_t k) const;
};

struct GeometryFitResult {
    enum class Outcome { Converged, NotConverged, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    QString message;
    std::vector<FitBody> bodies;
    std::vector<double> values;
    std::vector<bool> onBound;
    double offset = 0.0;
    double rmsBefore = 0.0;
    double rmsAfter = 0.0;
    int iterations = 0;

    // Whether the values are worth applying: a finished fit, or one stopped early that
    // still lowered the misfit.
    bool usable() const {
        return outcome == Outcome::Converged ||
               (outcome == Outcome::NotConverged && rmsAfter < rmsBefore);
    }
};

class GeometryFit {
public:
    // Called after every iteration with its number and the RMS misfit reached (m/s^2).
    using Progress = std::function<void(int iteration, double rms)>;

    // Bounded Levenberg-Marquardt; `cancel`, when set from another thread, stops the fit
    // after the current iteration.
    static GeometryFitResult solve(const GeometryFitProblem& problem,
                                   const std::atomic<bool>* cancel = nullptr,
                                   const Progress& progress = {});
    // The misfit of the bodies as they are, with the offset the rule gives them.
    static double rms(const GeometryFitProblem& problem, const std::vector<FitBody>& bodies,
                      double* offsetUsed = nullptr);
};
