// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/fitting/geometryfit.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace {
using Rule = GeometryFitProblem::OffsetRule;
using What = GeometryFitProblem::What;

// Residuals in mGal: Ceres's gradient and cost tolerances are absolute, and gravity in m/s^2
// (around 1e-5) would satisfy them before the first step.
constexpr double kResidualScale = 1e5;
// Central differences err by O(h^2) in truncation and O(eps/h) in rounding; h = eps^(1/3)
// times the coordinate's scale balances the two at about 1e-11 of the derivative.
constexpr double kRelativeStep = 6.06e-6;
// Gravity changes over the depths and sizes of bodies, tens of metres and more, so a
// coordinate near 0 m still gets a step of that scale rather than a vanishing one.
constexpr double kLengthScale = 100.0;

// The modeled sums of the moving bodies plus the precomputed sum of the others, and the
// residuals with the offset rule applied.
class Misfit {
public:
    explicit Misfit(const GeometryFitProblem& problem) : p(problem) {
        std::set<size_t> moved;
        for (const GeometryFitProblem::Parameter& parameter : p.parameters)
            moved.insert(parameter.body);
        moving.assign(moved.begin(), moved.end());
        still.assign(p.stations.size(), 0.0);
        scratch.resize(p.stations.size());
        for (size_t j = 0; j < p.bodies.size(); ++j) {
            if (moved.count(j))
                continue;
            p.bodies[j].effects(p.stations.data(), p.stations.size(), p.bodies[j].value,
                                scratch.data());
            for (size_t i = 0; i < p.stations.size(); ++i)
                still[i] += scratch[i];
        }
    }

    // residual_i = measured_i - modeled_i - offset, in m/s^2.
    void residuals(const std::vector<FitBody>& bodies, double* out, double* offsetUsed) const {
        const size_t rows = p.stations.size();
        for (size_t i = 0; i < rows; ++i)
            out[i] = p.measured[i] - still[i];
        for (size_t j : moving) {
            bodies[j].effects(p.stations.data(), rows, bodies[j].value, scratch.data());
            for (size_t i = 0; i < rows; ++i)
                out[i] -= scratch[i];
        }
        double offset = p.currentOffset;
        if (p.offsetRule == Rule::Free && rows > 0) {
            double sum = 0.0;
            for (size_t i = 0; i < rows; ++i)
                sum += out[i];
            offset = sum / static_cast<double>(rows);
        } else if (p.offsetRule == Rule::Anchored) {
            offset = out[p.anchorRow];
        }
        for (size_t i = 0; i < rows; ++i)
            out[i] -= offset;
        if (offsetUsed)
            *offsetUsed = offset;
    }

private:
    const GeometryFitProblem& p;
    std::vector<size_t> moving;
    std::vector<double> still;
    // Ceres calls from one thread only (num_threads = 1).
    mutable std::vector<double> scratch;
};

class MisfitCost : public ceres::CostFunction {
public:
    MisfitCost(const GeometryFitProblem& problem, const Misfit& misfit)
        : p(problem), misfit(misfit), bodies(problem.bodies) {
        set_num_residuals(static_cast<int>(problem.stations.size()));
        mutable_parameter_block_sizes()->push_back(static_cast<int>(problem.parameters.size()));
    }

    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override {
        const double* x = parameters[0];
        const size_t n = p.parameters.size();
        const size_t rows = p.stations.size();
        for (size_t k = 0; k < n; ++k)
            p.setValue(bodies, k, x[k]);
        misfit.residuals(bodies, residuals, nullptr);
        scale(residuals, rows);
        if (!jacobians || !jacobians[0])
            return allFinite(residuals, rows);

        std::vector<double> plus(rows), minus(rows);
        for (size_t k = 0; k < n; ++k) {
            const double h = kRelativeStep * std::max(std::fabs(x[k]), kLengthScale);
            p.setValue(bodies, k, x[k] + h);
            misfit.residuals(bodies, plus.data(), nullptr);
            p.setValue(bodies, k, x[k] - h);
            misfit.residuals(bodies, minus.data(), nullptr);
            p.setValue(bodies, k, x[k]);
            for (size_t i = 0; i < rows; ++i)
                jacobians[0][i * n + k] = kResidualScale * (plus[i] - minus[i]) / (2 * h);
        }
        return allFinite(residuals, rows) && allFinite(jacobians[0], rows * n);
    }

private:
    static void scale(double* values, size_t count) {
        for (size_t i = 0; i < count; ++i)
            values[i] *= kResidualScale;
    }
    static bool allFinite(const double* values, size_t count) {
        return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
    }

    const GeometryFitProblem& p;
    const Misfit& misfit;
    // Ceres evaluates on the calling thread only (num_threads = 1), so one scratch copy does.
    mutable std::vector<FitBody> bodies;
};

class Watcher : public ceres::IterationCallback {
public:
    Watcher(const std::atomic<bool>* cancel, const GeometryFit::Progress& progress, size_t rows)
        : cancel(cancel), progress(progress), rows(rows) {}

    ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override {
        if (progress && rows > 0)
            progress(summary.iteration,
                     std::sqrt(2 * summary.cost / static_cast<double>(rows)) / kResidualScale);
        if (cancel && cancel->load())
            return ceres::SOLVER_ABORT;
        return ceres::SOLVER_CONTINUE;
    }

private:
    const std::atomic<bool>* cancel;
    const GeometryFit::Progress& progress;
    size_t rows;
};

GeometryFitResult failure(const QString& message) {
    GeometryFitResult result;
    result.outcome = GeometryFitResult::Outcome::Failed;
    result.message = message;
    return result;
}

QString whatLabel(What what) {
    switch (what) {
    case What::AlongLine:
        return QStringLiteral("position along the line");
    case What::Elevation:
        return QStringLiteral("depth");
    case What::Radius:
        return QStringLiteral("radius");
    case What::CornerHeight:
        return QStringLiteral("corner depth");
    }
    return QString();
}

QString checkProblem(const GeometryFitProblem& p) {
    if (p.stations.size() != p.measured.size())
        return QStringLiteral("The fit was given inconsistent data.");
    if (p.measured.empty())
        return QStringLiteral("No station of the chosen observation sets has a measured value.");
    if (p.parameters.empty())
        return QStringLiteral("Choose at least one value to fit.");
    if (p.offsetRule == Rule::Anchored &&
        (p.anchorRow < 0 || static_cast<size_t>(p.anchorRow) >= p.measured.size()))
        return QStringLiteral("The anchor station has no measured value.");
    for (size_t k = 0; k < p.parameters.size(); ++k) {
        const GeometryFitProblem::Parameter& q = p.parameters[k];
        if (q.body >= p.bodies.size())
            return QStringLiteral("The fit was given inconsistent data.");
        const FitBody& body = p.bodies[q.body];
        const bool centre = body.kind != FitBody::Kind::Prism;
        const bool fits =
            (q.what == What::AlongLine || q.what == What::Elevation) ? centre
            : q.what == What::Radius
                ? body.kind == FitBody::Kind::Sphere || body.kind == FitBody::Kind::Cylinder
                : body.kind == FitBody::Kind::Prism && q.corner >= 0 &&
                      static_cast<size_t>(q.corner) < body.vertices.size();
        if (!fits)
            return QStringLiteral("%1 has no %2 to fit.").arg(body.name, whatLabel(q.what));
        if (body.value == 0.0)
            return QStringLiteral("%1 has density 0, so its shape has no effect to fit.")
                .arg(body.name);
        if (std::isnan(q.lower) || std::isnan(q.upper) || q.lower > q.upper)
            return QStringLiteral("The lower bound of %1 is above its upper bound.")
                .arg(p.label(k));
        const double v = p.value(p.bodies, k);
        if (!std::isfinite(v))
            return QStringLiteral("%1 is not a number.").arg(p.label(k));
    }
    return QString();
}
} // namespace

double GeometryFitProblem::value(const std::vector<FitBody>& from, size_t k) const {
    const Parameter& q = parameters[k];
    const FitBody& b = from[q.body];
    switch (q.what) {
    case What::AlongLine:
        return b.position.x * lineX + b.position.y * lineY;
    case What::Elevation:
        return b.position.z;
    case What::Radius:
        return b.radius;
    case What::CornerHeight:
        return b.vertices[static_cast<size_t>(q.corner)].y;
    }
    return 0.0;
}

void GeometryFitProblem::setValue(std::vector<FitBody>& in, size_t k, double v) const {
    const Parameter& q = parameters[k];
    FitBody& b = in[q.body];
    switch (q.what) {
    case What::AlongLine: {
        const double shift = v - (b.position.x * lineX + b.position.y * lineY);
        b.position.x += shift * lineX;
        b.position.y += shift * lineY;
        break;
    }
    case What::Elevation:
        b.position.z = v;
        break;
    case What::Radius:
        b.radius = v;
        break;
    case What::CornerHeight:
        b.vertices[static_cast<size_t>(q.corner)].y = v;
        break;
    }
}

QString GeometryFitProblem::label(size_t k) const {
    const Parameter& q = parameters[k];
    const QString name = q.body < bodies.size() ? bodies[q.body].name : QString();
    if (q.what == What::CornerHeight)
        return QStringLiteral("%1: depth of corner %2").arg(name).arg(q.corner + 1);
    return QStringLiteral("%1: %2").arg(name, whatLabel(q.what));
}

double GeometryFit::rms(const GeometryFitProblem& problem, const std::vector<FitBody>& bodies,
                        double* offsetUsed) {
    if (problem.measured.empty())
        return 0.0;
    GeometryFitProblem copy = problem;
    copy.bodies = bodies;
    copy.parameters.clear();
    const Misfit misfit(copy);
    std::vector<double> r(problem.measured.size());
    misfit.residuals(bodies, r.data(), offsetUsed);
    double sum = 0.0;
    for (double v : r)
        sum += v * v;
    return std::sqrt(sum / static_cast<double>(r.size()));
}

GeometryFitResult GeometryFit::solve(const GeometryFitProblem& p, const std::atomic<bool>* cancel,
                                     const Progress& progress) {
    const QString problemError = checkProblem(p);
    if (!problemError.isEmpty())
        return failure(problemError);

    const size_t n = p.parameters.size();
    std::vector<double> x(n);
    for (size_t k = 0; k < n; ++k)
        x[k] = std::clamp(p.value(p.bodies, k), p.parameters[k].lower, p.parameters[k].upper);

    const Misfit misfit(p);
    ceres::Problem problem;
    problem.AddResidualBlock(new MisfitCost(p, misfit), nullptr, x.data());
    for (size_t k = 0; k < n; ++k) {
        const GeometryFitProblem::Parameter& q = p.parameters[k];
        if (std::isfinite(q.lower))
            problem.SetParameterLowerBound(x.data(), static_cast<int>(k), q.lower);
        if (std::isfinite(q.upper))
            problem.SetParameterUpperBound(x.data(), static_cast<int>(k), q.upper);
    }

    Watcher watcher(cancel, progress, p.measured.size());
    ceres::Solver::Options options;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    options.linear_solver_type = ceres::DENSE_QR;
    options.max_num_iterations = p.maxIterations;
    options.num_threads = 1;
    options.logging_type = ceres::SILENT;
    options.minimizer_progress_to_stdout = false;
    // Noise-free data drive the cost to rounding level; the steps then stop it, at a
    // relative 1e-12 of the coordinates (well below a millimetre).
    options.function_tolerance = 1e-14;
    options.gradient_tolerance = 1e-16;
    options.parameter_tolerance = 1e-12;
    options.callbacks.push_back(&watcher);
    options.update_state_every_iteration = false;

    GeometryFitResult result;
    result.rmsBefore = rms(p, p.bodies);
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);

    result.iterations = static_cast<int>(summary.iterations.size()) - 1;
    result.bodies = p.bodies;
    result.values = x;
    result.onBound.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const GeometryFitProblem::Parameter& q = p.parameters[k];
        result.values[k] = std::clamp(x[k], q.lower, q.upper);
        result.onBound[k] = result.values[k] == q.lower || result.values[k] == q.upper;
        p.setValue(result.bodies, k, result.values[k]);
    }
    result.rmsAfter = rms(p, result.bodies, &result.offset);
    const bool finite = std::all_of(result.values.begin(), result.values.end(),
                                    [](double v) { return std::isfinite(v); }) &&
                        std::isfinite(result.rmsAfter) && std::isfinite(result.offset);

    if (cancel && cancel->load()) {
        result.outcome = GeometryFitResult::Outcome::Cancelled;
        result.message = QStringLiteral("The fit was cancelled.");
    } else if (!finite || summary.termination_type == ceres::FAILURE ||
               summary.termination_type == ceres::USER_FAILURE) {
        return failure(
            QStringLiteral("The fit failed: %1").arg(QString::fromStdString(summary.message)));
    } else if (summary.termination_type == ceres::CONVERGENCE) {
        result.outcome = GeometryFitResult::Outcome::Converged;
    } else {
        result.outcome = GeometryFitResult::Outcome::NotConverged;
        result.message =
            QStringLiteral("The fit did not converge in %1 iterations.").arg(result.iterations);
    }
    return result;
}
