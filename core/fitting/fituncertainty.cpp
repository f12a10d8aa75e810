// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/fitting/fituncertainty.h"

#include <Eigen/Dense>

#include <cmath>
#include <limits>

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Relative singular value below which a direction of the values counts as undetermined.
constexpr double kRankThreshold = 1e-12;
} // namespace

// Every output starts undetermined (infinite errors, NaN correlations), so each early return below
// leaves a table that says so; residualVariance stays 0 when the Jacobian is empty or mis-sized.
FitUncertainty FitUncertainty::fromJacobian(const std::vector<double>& jacobian, std::size_t rows,
                                            double rss, std::size_t stations,
                                            std::vector<QString> names, std::vector<double> values,
                                            std::vector<bool> atBound, std::size_t projectedOut) {
    FitUncertainty u;
    const std::size_t p = values.size();
    u.names = std::move(names);
    u.values = std::move(values);
    u.atBound = std::move(atBound);
    // A shorter atBound list is padded with false so note() can index every value.
    u.atBound.resize(p, false);
    u.standardErrors.assign(p, kInfinity);
    u.correlations.assign(p * p, std::numeric_limits<double>::quiet_NaN());
    if (p == 0 || jacobian.size() != rows * p)
        return u;
    // Degrees of freedom: 20 stations with 3 tabled values and 1 projected out leave 16, so s^2 =
    // rss / 16; none left makes the variance infinite and the check below returns early.
    const auto dof = static_cast<double>(stations) - static_cast<double>(p + projectedOut);
    u.residualVariance = dof > 0.0 ? rss / dof : kInfinity;

    const auto r = static_cast<Eigen::Index>(rows);
    const auto n = static_cast<Eigen::Index>(p);
    Eigen::MatrixXd j = Eigen::Map<const Eigen::MatrixXd>(jacobian.data(), r, n);
    // Unit columns, so that a value in kg/m^3 and one in m/s^2 per metre pivot alike.
    Eigen::VectorXd scale(n);
    // A zero column, a value with no effect, is left unscaled and makes the check below return
    // early.
    for (Eigen::Index k = 0; k < n; ++k) {
        scale(k) = j.col(k).norm();
        if (scale(k) > 0.0 && std::isfinite(scale(k)))
            j.col(k) /= scale(k);
    }
    if (!j.allFinite() || (scale.array() == 0.0).any() || !std::isfinite(u.residualVariance))
        return u;
    Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod(j);
    cod.setThreshold(kRankThreshold);
    // Any undetermined direction makes J^T J singular, so every value keeps an infinite error
    // rather than a partial answer.
    if (cod.rank() < n)
        return u;
    const Eigen::MatrixXd pinv = cod.pseudoInverse();
    // pinv·pinv^T equals (J^T J)^-1 for the scaled full-rank J; dividing by scale(a) turns each
    // error back into its value's unit, while scaling cancels in the correlations.
    const Eigen::MatrixXd scaled = pinv * pinv.transpose();
    for (Eigen::Index a = 0; a < n; ++a) {
        const auto ia = static_cast<std::size_t>(a);
        u.standardErrors[ia] = std::sqrt(u.residualVariance * scaled(a, a)) / scale(a);
        for (Eigen::Index b = 0; b < n; ++b)
            u.correlations[ia * p + static_cast<std::size_t>(b)] =
                scaled(a, b) / std::sqrt(scaled(a, a) * scaled(b, b));
    }
    return u;
}

FitUncertainty::Note FitUncertainty::note(std::size_t k) const {
    if (atBound[k])
        return Note::AtBound;
    const double se = standardErrors[k];
    // A value of 200 with a standard error of 250 is poorly determined; a value of 0 is so
    // whenever its error is above 0.
    if (!std::isfinite(se) || se > std::fabs(values[k]))
        return Note::PoorlyDetermined;
    for (std::size_t other = 0; other < values.size(); ++other) {
        const double c = correlation(k, other);
        // A NaN correlation counts against the value, while strongPairs leaves it out because NaN
        // fails the comparison.
        if (other != k && (std::isnan(c) || std::fabs(c) > strongCorrelation))
            return Note::PoorlyDetermined;
    }
    return Note::None;
}

QString FitUncertainty::noteText(Note note) {
    switch (note) {
    case Note::AtBound:
        return QStringLiteral("at bound");
    case Note::PoorlyDetermined:
        return QStringLiteral("poorly determined");
    case Note::None:
        break;
    }
    return QString();
}

std::vector<std::pair<std::size_t, std::size_t>> FitUncertainty::strongPairs() const {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = i + 1; j < values.size(); ++j)
            if (std::fabs(correlation(i, j)) > strongCorrelation)
                pairs.emplace_back(i, j);
    return pairs;
}
