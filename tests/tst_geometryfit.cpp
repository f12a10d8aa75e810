// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/fitting/fitbody.h"
#include "core/fitting/geometryfit.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {
using What = GeometryFitProblem::What;

// A surveyed line over a sphere, a cylinder, a prism and a cloud; with `finite`, the cylinder
// and the prism end along their strike, unequally on the two sides of the line.
struct Scene {
    SphereItem sphere{nullptr};
    CylinderItem cylinder{nullptr};
    PolygonPrismItem prism{nullptr};
    CloudItem cloud{nullptr};
    std::vector<Point3D> stations;

    explicit Scene(bool finite = false) {
        if (finite) {
            StrikeExtent shortCylinder;
            shortCylinder.ahead = 900;
            shortCylinder.behind = 400;
            cylinder.setStrikeExtent(shortCylinder);
            StrikeExtent shortPrism;
            shortPrism.ahead = 1200;
            shortPrism.behind = 1200;
            prism.setStrikeExtent(shortPrism);
        }
        sphere.setName(QStringLiteral("sphere"));
        sphere.setPosition(Point3D(-1200, 0, -450));
        sphere.setRadius(180);
        sphere.setDensity(500);
        cylinder.setName(QStringLiteral("cylinder"));
        cylinder.setPosition(Point3D(300, 0, -700));
        cylinder.setRadius(250);
        cylinder.setDensity(-300);
        prism.setName(QStringLiteral("prism"));
        prism.setPosition(Point3D(1800, 0, 0));
        prism.setVertices({{-600, 0, 0}, {600, 0, 0}, {350, -500, 0}, {-300, -650, 0}});
        prism.setDensity(-350);
        cloud.setName(QStringLiteral("cloud"));
        cloud.setPoints({{0, 0, 0}, {40, 0, -20}, {-30, 10, 30}});
        cloud.setPosition(Point3D(3000, 0, -250));
        cloud.setPointMass(4e9);
        for (int i = 0; i < 81; ++i)
            stations.emplace_back(-3000.0 + 100.0 * i, 0.0, 2.0 * (i % 5));
    }

    std::vector<FitBody> bodies() const {
        return {FitBody::fromItem(sphere), FitBody::fromItem(cylinder), FitBody::fromItem(prism),
                FitBody::fromItem(cloud)};
    }

    // Noise-free data from the model as it is now, with a constant added.
    std::vector<double> data(double offset) const {
        std::vector<double> values;
        for (const Point3D& s : stations)
            values.push_back(sphere.getGravityEffect(s.x, s.y, s.z) +
                             cylinder.getGravityEffect(s.x, s.y, s.z) +
                             prism.getGravityEffect(s.x, s.y, s.z) +
                             cloud.getGravityEffect(s.x, s.y, s.z) + offset);
        return values;
    }
};

GeometryFitProblem problemFor(const Scene& start, const std::vector<double>& measured,
                              const std::vector<GeometryFitProblem::Parameter>& parameters) {
    GeometryFitProblem p;
    p.bodies = start.bodies();
    p.stations = start.stations;
    p.measured = measured;
    p.parameters = parameters;
    p.offsetRule = GeometryFitProblem::OffsetRule::Free;
    return p;
}
} // namespace

Q_DECLARE_METATYPE(GeometryFitProblem::Parameter)

class TestGeometryFit : public QObject {
    Q_OBJECT

private slots:
    // From noise-free data and a start 20 % off, the true geometry comes back to 1e-6 m.
    void recoversTheTrueGeometry_data() {
        QTest::addColumn<std::vector<GeometryFitProblem::Parameter>>("parameters");
        QTest::addColumn<std::vector<double>>("truth");
        QTest::addColumn<bool>("finite");
        QTest::newRow("sphere depth and radius")
            << std::vector<GeometryFitProblem::Parameter>{{0, What::Elevation},
                                                          {0, What::Radius, -1, 1.0}}
            << std::vector<double>{-450, 180} << false;
        QTest::newRow("prism corner depth")
            << std::vector<GeometryFitProblem::Parameter>{{2, What::CornerHeight, 3}}
            << std::vector<double>{-650} << false;
        QTest::newRow("cylinder along the line, depth and radius")
            << std::vector<GeometryFitProblem::Parameter>{{1, What::AlongLine},
                                                          {1, What::Elevation},
                                                          {1, What::Radius, -1, 1.0}}
            << std::vector<double>{300, -700, 250} << false;
        QTest::newRow("cloud centre and two prism corners")
            << std::vector<GeometryFitProblem::Parameter>{{3, What::AlongLine},
                                                          {3, What::Elevation},
                                                          {2, What::CornerHeight, 2},
                                                          {2, What::CornerHeight, 3}}
            << std::vector<double>{3000, -250, -500, -650} << false;
        // A body that ends along its strike is fitted with the kernel that ends it too; the
        // two-dimensional kernel would settle on another depth.
        QTest::newRow("finite-strike cylinder depth")
            << std::vector<GeometryFitProblem::Parameter>{{1, What::Elevation}}
            << std::vector<double>{-700} << true;
        QTest::newRow("finite-strike cylinder depth and radius")
            << std::vector<GeometryFitProblem::Parameter>{{1, What::Elevation},
                                                          {1, What::Radius, -1, 1.0}}
            << std::vector<double>{-700, 250} << true;
        QTest::newRow("finite-strike prism corner depth")
            << std::vector<GeometryFitProblem::Parameter>{{2, What::CornerHeight, 3}}
            << std::vector<double>{-650} << true;
    }
    void recoversTheTrueGeometry() {
        QFETCH(std::vector<GeometryFitProblem::Parameter>, parameters);
        QFETCH(std::vector<double>, truth);
        QFETCH(bool, finite);
        const Scene truthScene(finite);
        const std::vector<double> measured = truthScene.data(2e-5);
        GeometryFitProblem p = problemFor(truthScene, measured, parameters);
        for (size_t k = 0; k < truth.size(); ++k)
            p.setValue(p.bodies, k, truth[k] * 1.2);

        int progressCalls = 0;
        const GeometryFitResult r = GeometryFit::solve(p, nullptr, [&](int, double rms) {
            QVERIFY(std::isfinite(rms));
            ++progressCalls;
        });
        QVERIFY2(r.outcome == GeometryFitResult::Outcome::Converged, qPrintable(r.message));
        QVERIFY(progressCalls > 1);
        for (size_t k = 0; k < truth.size(); ++k)
            QVERIFY2(std::fabs(r.values[k] - truth[k]) < 1e-6,
                     qPrintable(QStringLiteral("%1: %2 against %3")
                                    .arg(p.label(k))
                                    .arg(r.values[k], 0, 'g', 15)
                                    .arg(truth[k])));
        QVERIFY(r.rmsBefore > 1e-7);
        QVERIFY(r.rmsAfter < 1e-12);
        QVERIFY(std::fabs(r.offset - 2e-5) < 1e-12);
        // The fitted copies carry the values; the start is untouched.
        for (size_t k = 0; k < truth.size(); ++k)
            QCOMPARE(p.value(r.bodies, k), r.values[k]);
    }

    // A bound that excludes the truth: the fit ends exactly on it.
    void boundsHold() {
        const Scene truth;
        GeometryFitProblem p =
            problemFor(truth, truth.data(0), {{0, What::Elevation, -1, -430.0, -100.0}});
        p.setValue(p.bodies, 0, -300);
        const GeometryFitResult r = GeometryFit::solve(p);
        QVERIFY(r.usable());
        QCOMPARE(r.values[0], -430.0);
        QVERIFY(r.onBound[0]);
        QVERIFY(r.rmsAfter < r.rmsBefore);
    }

    void cancelStopsTheFit() {
        const Scene truth;
        GeometryFitProblem p = problemFor(truth, truth.data(0), {{0, What::Elevation}});
        p.setValue(p.bodies, 0, -600);
        std::atomic<bool> cancel{true};
        const GeometryFitResult r = GeometryFit::solve(p, &cancel);
        QCOMPARE(int(r.outcome), int(GeometryFitResult::Outcome::Cancelled));
        QVERIFY(!r.usable());
    }

    void tooFewIterationsIsReported() {
        const Scene truth;
        GeometryFitProblem p =
            problemFor(truth, truth.data(0),
                       {{0, What::Elevation}, {0, What::Radius}, {2, What::CornerHeight, 2}});
        p.setValue(p.bodies, 0, -700);
        p.setValue(p.bodies, 1, 100);
        p.maxIterations = 1;
        const GeometryFitResult r = GeometryFit::solve(p);
        QCOMPARE(int(r.outcome), int(GeometryFitResult::Outcome::NotConverged));
        QVERIFY2(r.message.contains(QStringLiteral("did not converge")), qPrintable(r.message));
    }

    void refusedProblems_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("no measured station") << "no data"
                                             << "No station";
        QTest::newRow("nothing chosen") << "nothing"
                                        << "at least one value";
        QTest::newRow("density zero") << "zero"
                                      << "sphere has density 0";
        QTest::newRow("radius of a prism") << "prism radius"
                                           << "prism has no radius";
        QTest::newRow("corner that is not there") << "corner"
                                                  << "prism has no corner depth";
        QTest::newRow("crossed bounds") << "crossed"
                                        << "lower bound of sphere: depth";
        QTest::newRow("start above the stations") << "above"
                                                  << "sphere reaches above the stations";
    }
    void refusedProblems() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        Scene scene;
        std::vector<double> measured = scene.data(0);
        std::vector<GeometryFitProblem::Parameter> parameters{{0, What::Elevation}};
        if (setup == "no data")
            measured.clear();
        else if (setup == "nothing")
            parameters.clear();
        else if (setup == "zero")
            scene.sphere.setDensity(0);
        else if (setup == "prism radius")
            parameters = {{2, What::Radius}};
        else if (setup == "corner")
            parameters = {{2, What::CornerHeight, 4}};
        else if (setup == "crossed")
            parameters = {{0, What::Elevation, -1, -100, -200}};
        else if (setup == "above")
            scene.sphere.setPosition(Point3D(-1200, 0, 20));
        GeometryFitProblem p = problemFor(scene, measured, parameters);
        if (setup == "no data")
            p.stations.clear();
        const GeometryFitResult r = GeometryFit::solve(p);
        QCOMPARE(int(r.outcome), int(GeometryFitResult::Outcome::Failed));
        QVERIFY2(r.message.contains(message), qPrintable(r.message));
    }

    // A copy evaluates exactly as the item it was taken from, a finite one too.
    void copiesEvaluateLikeTheItems_data() {
        QTest::addColumn<bool>("finite");
        QTest::newRow("two-dimensional") << false;
        QTest::newRow("finite strike") << true;
    }
    void copiesEvaluateLikeTheItems() {
        QFETCH(bool, finite);
        const Scene scene(finite);
        const std::vector<FitBody> bodies = scene.bodies();
        const MassItem* items[] = {&scene.sphere, &scene.cylinder, &scene.prism, &scene.cloud};
        for (size_t j = 0; j < 4; ++j)
            for (const Point3D& s : scene.stations)
                QCOMPARE(bodies[j].effect(s), items[j]->getGravityEffect(s.x, s.y, s.z));
    }
    // The bounds that keep the model physical hold where the data pull across them: a body
    // stays below the stations, an outline never crosses itself, a corner moves no further
    // than allowed; each ends marked at its bound with a lower misfit than at the start.
    void physicalBoundsHoldAgainstTheData_data() {
        QTest::addColumn<QString>("bound");
        QTest::newRow("sphere pulled above the stations") << "surface";
        QTest::newRow("corner pulled across the outline") << "simple";
        QTest::newRow("corner pulled further than one move") << "move";
    }
    void physicalBoundsHoldAgainstTheData() {
        QFETCH(QString, bound);
        Scene truth;
        GeometryFitProblem p;
        if (bound == "surface") {
            // The data want the centre 150 m down with a radius of 180 m: its top 30 m up.
            truth.sphere.setPosition(Point3D(-1200, 0, -150));
            p = problemFor(truth, truth.data(0), {{0, What::Elevation}});
            p.setValue(p.bodies, 0, -450);
        } else {
            // Corner 3 of the outline (-600,0) (600,0) (350,-500) (-300,-650), made to sit
            // 100 m above the top edge in the data: on the way it would cross that edge.
            std::vector<Point3D> crossed = truth.prism.vertexList();
            crossed[2].y = 100;
            truth.prism.setVertices(crossed);
            p = problemFor(truth, truth.data(0), {{2, What::CornerHeight, 2}});
            p.setValue(p.bodies, 0, -500);
            p.keepBelowStations = false;
            p.maxCornerMove = bound == "move" ? 200.0 : std::numeric_limits<double>::infinity();
        }
        const GeometryFitResult r = GeometryFit::solve(p);
        QVERIFY2(r.usable(), qPrintable(r.message));
        QVERIFY(r.rmsAfter < r.rmsBefore);
        QVERIFY2(r.onBound[0], qPrintable(QString::number(r.values[0])));
        QVERIFY2(GeometryFit::violation(p, r.bodies).isEmpty(),
                 qPrintable(GeometryFit::violation(p, r.bodies)));
        if (bound == "surface") {
            // The station above the centre is 6 m up: the top ends there.
            const double top = r.bodies[0].position.z + r.bodies[0].radius;
            QVERIFY2(std::fabs(top - 6.0) < 1e-9, qPrintable(QString::number(top)));
        } else if (bound == "simple") {
            // Within a hundredth of the outline's 1200 m of touching itself.
            QVERIFY2(r.values[0] < 0.0 && r.values[0] > -12.0,
                     qPrintable(QString::number(r.values[0])));
        } else {
            QCOMPARE(r.values[0], -300.0);
        }
    }

    // A fit that leaves the noise: every value gets a finite standard error, the offset counted.
    void standardErrorsOfAWellPosedFit() {
        const Scene truth;
        std::vector<double> measured = truth.data(1e-5);
        for (size_t i = 0; i < measured.size(); ++i)
            measured[i] += 2e-8 * std::sin(1.7 * static_cast<double>(i));
        GeometryFitProblem p =
            problemFor(truth, measured, {{0, What::Elevation}, {0, What::Radius, -1, 1.0}});
        p.setValue(p.bodies, 0, -500);
        const GeometryFitResult r = GeometryFit::solve(p);
        QVERIFY2(r.outcome == GeometryFitResult::Outcome::Converged, qPrintable(r.message));
        const FitUncertainty& u = r.uncertainty;
        QCOMPARE(u.size(), size_t(2));
        for (size_t k = 0; k < u.size(); ++k) {
            QVERIFY2(std::isfinite(u.standardErrors[k]) && u.standardErrors[k] > 0.0 &&
                         u.standardErrors[k] < 50.0,
                     qPrintable(QString::number(u.standardErrors[k])));
        }
        // Depth and radius of one sphere trade off strongly (a deeper, larger sphere looks alike).
        QVERIFY(std::fabs(u.correlation(0, 1)) > 0.5);
    }
};

QTEST_MAIN(TestGeometryFit)
#include "tst_geometryfit.moc"
