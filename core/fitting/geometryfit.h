// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/fitting/fitbody.h"
#include "core/fitting/fituncertainty.h"
#include "core/model/point3d.h"

#include <QString>

#include <atomic>
#include <functional>
#include <limits>
#include <vector>

// The non-linear fit of body geometry to measured values of every field over copies of the
// bodies, so it can run on a worker thread while the items stay untouched. Row i is one
// station with a measured value; the bodies' effects are summed as the program sums them.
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
    // A run of rows [begin, end) of one field, in its SI unit; a magnetic run with the Earth's
    // field of its set.
    struct Block {
        size_t begin = 0;
        size_t end = 0;
        FieldKind field = FieldKind::gravity;
        EarthField earth;
    };

    // Every active body; only those named by a parameter move.
    std::vector<FitBody> bodies;
    std::vector<Point3D> stations;
    std::vector<double> measured;
    // Empty: every row gravity.
    std::vector<Block> blocks;
    std::vector<Parameter> parameters;
    // Unit vector of the line in the map, (sin azimuth, cos azimuth).
    double lineX = 1.0;
    double lineY = 0.0;
    OffsetRule offsetRule = OffsetRule::Fixed;
    double currentOffset = 0.0;
    int anchorRow = -1;
    int maxIterations = 100;
    // Regional terms at the rows and their coefficients now, following the offset's rule
    // (fitted with a free offset), and per row weights (empty: all 1), as in a density fit.
    std::vector<std::vector<double>> trend;
    std::vector<double> currentTrend;
    std::vector<int> trendTerms; // the RegionalField term of each
    std::vector<double> weights;
    // As in a density fit over several fields: the rows the offset stands on (empty: all) and
    // the trend vectors fitted whatever the rule (another field's background beside a tied one).
    std::vector<double> ones;
    std::vector<bool> trendFree;

    // Bounds that keep the model physical, on unless turned off: every moving body stays
    // below the surface the stations draw along the line (linear between them, level beyond
    // the ends), radii stay positive, prism outlines never cross themselves, and no prism
    // corner moves further than maxCornerMove in one fit (negative: the body's size).
    bool keepBelowStations = true;
    double maxCornerMove = -1.0;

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
    std::vector<double> trend;
    double rmsBefore = 0.0;
    double rmsAfter = 0.0;
    double chiSquarePerStation = 0.0;
    // Over several fields, each field's RMS misfit in SI (FieldKind order, 0 for a field
    // without rows); empty over one field, whose misfit rmsBefore and rmsAfter give.
    std::vector<double> fieldRmsBefore;
    std::vector<double> fieldRmsAfter;
    int iterations = 0;
    // The fitted values' standard errors and correlations (offset and regional counted).
    FitUncertainty uncertainty;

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
    // The misfit of the bodies as they are, with the offset the rule gives them; over several
    // fields, of the weighted residuals (each field in units of its noise).
    static double rms(const GeometryFitProblem& problem, const std::vector<FitBody>& bodies,
                      double* offsetUsed = nullptr, std::vector<double>* trendUsed = nullptr);
    // Each field's RMS misfit in SI with the background the rule gives, FieldKind order.
    static std::vector<double> fieldRms(const GeometryFitProblem& problem,
                                        const std::vector<FitBody>& bodies);
    // Why the bodies break a physical bound (a body above the station surface, a radius not
    // above 0, a prism outline that crosses itself); empty when they break none. Only the
    // bodies named by a parameter are looked at.
    static QString violation(const GeometryFitProblem& problem, const std::vector<FitBody>& bodies);
};
