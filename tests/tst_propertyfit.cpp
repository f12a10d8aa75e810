// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/projectdocument.h"
#include "core/fitting/densityfit.h"
#include "core/fitting/densityfitsetup.h"
#include "core/fitting/fitbody.h"
#include "core/fitting/geometryfit.h"
#include "core/fitting/propertyfit.h"
#include "core/kernels/fieldevaluation.h"
#include "core/model/displayunits.h"
#include "core/model/sphereitem.h"
#include "core/observations/offsettype.h"
#include "core/observations/stationset.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace {
const EarthField earth{50000.0, 65.0, -3.5};

// A sphere with these properties and a remanence that no fit here changes.
void configure(SphereItem& sphere, double density, double susceptibility) {
    sphere.setName(QStringLiteral("sphere"));
    sphere.setDensity(density);
    sphere.setPosition({0, 0, -100});
    sphere.setRadius(50);
    sphere.setMagnetization({susceptibility, 1.5, 60, -10});
}

// The model that made the measured values, apart from the document's own sphere.
struct TrueSphere {
    std::unique_ptr<ProjectDocument> owner = std::make_unique<ProjectDocument>();
    SphereItem* sphere = new SphereItem(owner.get());
    TrueSphere(double density, double susceptibility) {
        configure(*sphere, density, susceptibility);
        owner->appendMassItem(sphere);
    }
};

// A set of `field` at height z whose measured values are the true sphere's plus `level` plus
// `slope` times x (a regional along the line).
StationSet* addSet(ProjectDocument& doc, const SphereItem& truth, FieldKind field, double z,
                   double level, double slope = 0.0) {
    auto* set = new StationSet(&doc);
    set->setField(field, field == FieldKind::magnetic ? earth : EarthField());
    StationSet::Stations stations;
    stations.loaded = true;
    stations.name = QStringLiteral("set");
    for (int i = 0; i < 9; ++i) {
        const double x = -400.0 + 100.0 * i;
        stations.points.emplace_back(x, 0.0, z);
        stations.empiricalData.push_back(fieldEffect(truth, field, earth, x, 0.0, z) + level +
                                         slope * x);
    }
    set->swapStations(stations);
    doc.addStationSet(set);
    return set;
}

std::vector<const StationSet*> allSets(const ProjectDocument& doc) {
    return {doc.stationSets().begin(), doc.stationSets().end()};
}
} // namespace

// Densities and susceptibilities fitted together, each field with its own offset and
// regional and its misfit in units of its noise.
class TestPropertyFit : public QObject {
    Q_OBJECT

    std::unique_ptr<ProjectDocument> doc;
    SphereItem* sphere = nullptr;

private slots:
    void init() {
        doc = std::make_unique<ProjectDocument>();
        sphere = new SphereItem(doc.get());
        configure(*sphere, 1000.0, 0.05);
        doc->appendMassItem(sphere);
    }
    void cleanup() { doc.reset(); }

    // One gravity line and one magnetic line over the same sphere, the magnetic line on a
    // regional gradient: the joint fit finds both properties, both offsets and the magnetic
    // trend, and leaves no misfit in either field.
    void jointFitFindsBothPropertiesAndBackgrounds() {
        const TrueSphere truth(400.0, 0.03);
        addSet(*doc, *truth.sphere, FieldKind::gravity, 0.0, 2e-5);
        addSet(*doc, *truth.sphere, FieldKind::magnetic, 120.0, 40e-9, 3e-11);
        OffsetSettings settings;
        settings.regional.of(FieldKind::magnetic).setDegree(1);
        doc->changeOffset(settings, QStringLiteral("Offset"));

        const std::vector<PropertyFit::Unknown> unknowns{
            PropertyFit::defaultUnknown(*sphere, 0, FittedProperty::density),
            PropertyFit::defaultUnknown(*sphere, 0, FittedProperty::susceptibility)};
        PropertyFit::Layout layout;
        const DensityFitProblem p =
            PropertyFit::problem(*doc, unknowns, allSets(*doc), false, 0.0, &layout);
        QVERIFY(layout.joint());
        QCOMPARE(layout.offsetField, FieldKind::gravity);
        const DensityFitResult fit = DensityFit::solve(p);
        QVERIFY2(fit.solved(), qPrintable(fit.message));
        QVERIFY(std::fabs(fit.values[0] - 400.0) < 1e-6);
        QVERIFY(std::fabs(fit.values[1] - 0.03) < 1e-10);
        QVERIFY(std::fabs(fit.offset - 2e-5) < 1e-15);
        QVERIFY(PropertyFit::fieldRms(p, layout, fit, FieldKind::gravity) < 1e-14);
        QVERIFY(PropertyFit::fieldRms(p, layout, fit, FieldKind::magnetic) < 1e-17);
        QCOMPARE(fit.uncertainty.names,
                 (std::vector<QString>{"sphere", "sphere susceptibility", "gravity offset",
                                       "magnetic offset", "magnetic regional x"}));

        const OffsetSettings fitted = PropertyFit::fittedOffsets(*doc, layout, fit);
        QCOMPARE(fitted.type, manual);
        QVERIFY(std::fabs(fitted.manualMagneticOffset - 40e-9) < 1e-18);
        QVERIFY(std::fabs(fitted.regional.of(FieldKind::magnetic).coefficients.at(0) - 3e-11) <
                1e-20);
        QVERIFY(fitted.regional.of(FieldKind::gravity).isConstant());
    }

    // One field alone is the density fit the program has always made, to the bit.
    void oneFieldIsTheDensityFit() {
        const TrueSphere truth(400.0, 0.03);
        StationSet* gravity = addSet(*doc, *truth.sphere, FieldKind::gravity, 0.0, 2e-5, 1e-9);
        gravity->setNoise(2e-7);
        OffsetSettings settings;
        settings.regional.of(FieldKind::gravity).setDegree(1);
        doc->changeOffset(settings, QStringLiteral("Offset"));
        const DensityFitProblem p = PropertyFit::problem(
            *doc, {PropertyFit::defaultUnknown(*sphere, 0, FittedProperty::density)}, allSets(*doc),
            false, 0.0);

        DensityFitSetup::StationSet view;
        view.points = &gravity->pointList();
        view.empirical = &gravity->empiricalList();
        view.sums = gravity->getSumGravityEffects();
        view.effect = [gravity](size_t i, size_t item) { return gravity->effectAt(i, item); };
        view.weight = 1.0 / 2e-7;
        DensityFitSetup::Offset offset;
        offset.regional = doc->gravityRegional();
        offset.centroid = doc->gravityCentroid();
        offset.current = doc->gravityOffset();
        const DensityBounds bounds = defaultDensityBounds(*sphere);
        const DensityFitProblem reference = DensityFitSetup::problem(
            {sphere}, {view}, {{0, bounds.lower, bounds.upper}}, offset, 0.0);
        QCOMPARE(p.columns, reference.columns);
        QCOMPARE(p.fixed, reference.fixed);
        QCOMPARE(p.trend, reference.trend);
        QCOMPARE(p.weights, reference.weights);
        QVERIFY(p.ones.empty());
        const DensityFitResult fit = DensityFit::solve(p);
        const DensityFitResult expected = DensityFit::solve(reference);
        QCOMPARE(fit.values, expected.values);
        QCOMPARE(fit.offset, expected.offset);
        QCOMPARE(fit.uncertainty.names, expected.uncertainty.names);
    }

    // Each field's rows count in units of its noise; a field whose sets give none counts one
    // per display unit in a joint fit, and alone is left unweighted as it always was.
    void fieldsAreWeightedByTheirNoise_data() {
        QTest::addColumn<double>("gravityNoise");
        QTest::addColumn<bool>("withMagnetic");
        QTest::addColumn<double>("gravityWeight");
        QTest::addColumn<double>("magneticWeight");
        QTest::newRow("gravity alone, no noise") << 0.0 << false << 0.0 << 0.0;
        QTest::newRow("joint, no noise") << 0.0 << true << 1e5 << 1e9;
        QTest::newRow("joint, gravity noise 0.1 mGal") << 1e-6 << true << 1e6 << 1e9;
    }
    void fieldsAreWeightedByTheirNoise() {
        QFETCH(double, gravityNoise);
        QFETCH(bool, withMagnetic);
        QFETCH(double, gravityWeight);
        QFETCH(double, magneticWeight);
        setGravityUnit(1);
        const TrueSphere truth(400.0, 0.03);
        addSet(*doc, *truth.sphere, FieldKind::gravity, 0.0, 0.0)->setNoise(gravityNoise);
        if (withMagnetic)
            addSet(*doc, *truth.sphere, FieldKind::magnetic, 120.0, 0.0);
        PropertyFit::Layout layout;
        const DensityFitProblem p = PropertyFit::problem(
            *doc,
            {PropertyFit::defaultUnknown(*sphere, 0, FittedProperty::density),
             PropertyFit::defaultUnknown(*sphere, 0, FittedProperty::susceptibility)},
            allSets(*doc), false, 0.0, &layout);
        if (gravityWeight == 0.0) {
            QVERIFY(p.weights.empty());
            QCOMPARE(p.columns.size(), size_t(2));
            QCOMPARE(p.columns[1], std::vector<double>(9, 0.0));
            return;
        }
        QCOMPARE(p.weights.size(), size_t(18));
        QVERIFY(std::fabs(p.weights.front() / gravityWeight - 1.0) < 1e-12);
        QVERIFY(std::fabs(p.weights.back() / magneticWeight - 1.0) < 1e-12);
    }

    // An anchor ties its own field's offset, which becomes the problem's own; a density at 0
    // is evaluated afresh in the field of each set, the gradient too.
    void anchorAndFreshColumnsFollowTheField() {
        const TrueSphere truth(400.0, 0.03);
        addSet(*doc, *truth.sphere, FieldKind::gradient, 80.0, 0.0);
        StationSet* magnetic = addSet(*doc, *truth.sphere, FieldKind::magnetic, 120.0, 40e-9);
        sphere->setDensity(0.0);
        OffsetSettings settings;
        settings.type = anchor;
        settings.anchorSet = magnetic;
        settings.anchorIndex = 4;
        doc->changeOffset(settings, QStringLiteral("Offset"));
        PropertyFit::Layout layout;
        const DensityFitProblem p = PropertyFit::problem(
            *doc,
            {PropertyFit::defaultUnknown(*sphere, 0, FittedProperty::density),
             PropertyFit::defaultUnknown(*sphere, 0, FittedProperty::susceptibility)},
            allSets(*doc), false, 0.0, &layout);
        QCOMPARE(layout.offsetField, FieldKind::magnetic);
        QCOMPARE(p.offsetRule, DensityFitProblem::OffsetRule::Anchored);
        QCOMPARE(p.anchorRow, 4);
        const DensityFitResult fit = DensityFit::solve(p);
        QVERIFY2(fit.solved(), qPrintable(fit.message));
        QVERIFY2(std::fabs(fit.values[0] - 400.0) < 1e-6,
                 qPrintable(QString::number(fit.values[0])));
        QVERIFY(std::fabs(fit.values[1] - 0.03) < 1e-10);
        QVERIFY(std::fabs(fit.offset - 40e-9) < 1e-18);
    }

    // A geometry fit takes the same rows: every set in its own field, each field with its own
    // offset and regional, found with the depth of the sphere the data were made over.
    void geometryFitUsesEveryFieldsBackground_data() {
        QTest::addColumn<bool>("gravity");
        QTest::addColumn<bool>("magnetic");
        QTest::addColumn<double>("gravitySlope");
        QTest::addColumn<double>("magneticSlope");
        QTest::newRow("gravity on a plane") << true << false << 4e-9 << 0.0;
        QTest::newRow("magnetic on a plane") << false << true << 0.0 << 3e-11;
        QTest::newRow("both, the magnetic on a plane") << true << true << 0.0 << 3e-11;
        QTest::newRow("both on planes") << true << true << -2e-9 << 3e-11;
    }
    void geometryFitUsesEveryFieldsBackground() {
        QFETCH(bool, gravity);
        QFETCH(bool, magnetic);
        QFETCH(double, gravitySlope);
        QFETCH(double, magneticSlope);
        const TrueSphere truth(1000.0, 0.05);
        if (gravity)
            addSet(*doc, *truth.sphere, FieldKind::gravity, 0.0, 2e-5, gravitySlope);
        if (magnetic)
            addSet(*doc, *truth.sphere, FieldKind::magnetic, 120.0, 40e-9, magneticSlope);
        OffsetSettings settings;
        settings.regional.of(FieldKind::gravity).setDegree(gravitySlope != 0.0 ? 1 : 0);
        settings.regional.of(FieldKind::magnetic).setDegree(magneticSlope != 0.0 ? 1 : 0);
        doc->changeOffset(settings, QStringLiteral("Offset"));
        sphere->setPosition({0, 0, -140});

        GeometryFitProblem p;
        p.bodies = {FitBody::fromItem(*sphere)};
        p.parameters = {{0, GeometryFitProblem::What::Elevation}};
        PropertyFit::Layout layout;
        PropertyFit::geometryRows(*doc, allSets(*doc), true, p, layout);
        QCOMPARE(p.blocks.size(), doc->stationSets().size());
        const GeometryFitResult r = GeometryFit::solve(p);
        QVERIFY2(r.outcome == GeometryFitResult::Outcome::Converged, qPrintable(r.message));
        QVERIFY(std::fabs(r.values[0] + 100.0) < 1e-4);
        const std::vector<double> rms = GeometryFit::fieldRms(p, r.bodies);
        QVERIFY(rms[static_cast<size_t>(FieldKind::gravity)] < 1e-12);
        QVERIFY(rms[static_cast<size_t>(FieldKind::magnetic)] < 1e-15);
        QCOMPARE(r.fieldRmsAfter.empty(), !(gravity && magnetic));

        const OffsetSettings fitted = PropertyFit::fittedOffsets(*doc, layout, r.offset, r.trend);
        if (gravity) {
            QVERIFY(std::fabs(fitted.manualOffset - 2e-5) < 1e-12);
            const RegionalField& plane = fitted.regional.of(FieldKind::gravity);
            QVERIFY(gravitySlope == 0.0 ||
                    std::fabs(plane.coefficients.at(0) - gravitySlope) < 1e-15);
        }
        if (magnetic) {
            QVERIFY(std::fabs(fitted.manualMagneticOffset - 40e-9) < 1e-15);
            QVERIFY(std::fabs(fitted.regional.of(FieldKind::magnetic).coefficients.at(0) -
                              magneticSlope) < 1e-18);
        }
    }
    // Over several fields each set's rows count in units of its noise, and a body that only
    // a magnetic set sees may be fitted though it has no density.
    void geometryFitWeighsEachFieldByItsNoise() {
        const TrueSphere truth(0.0, 0.05);
        StationSet* gravitySet = addSet(*doc, *truth.sphere, FieldKind::gravity, 0.0, 0.0);
        StationSet* magneticSet = addSet(*doc, *truth.sphere, FieldKind::magnetic, 120.0, 0.0);
        gravitySet->setNoise(1e-7);
        magneticSet->setNoise(2e-9);
        sphere->setDensity(0.0);
        sphere->setPosition({0, 0, -130});
        GeometryFitProblem p;
        p.bodies = {FitBody::fromItem(*sphere)};
        p.parameters = {{0, GeometryFitProblem::What::Elevation}};
        PropertyFit::Layout layout;
        PropertyFit::geometryRows(*doc, allSets(*doc), true, p, layout);
        QCOMPARE(p.weights.size(), p.measured.size());
        QCOMPARE(p.weights.front(), 1e7);
        QCOMPARE(p.weights.back(), 5e8);
        const GeometryFitResult r = GeometryFit::solve(p);
        QVERIFY2(r.outcome == GeometryFitResult::Outcome::Converged, qPrintable(r.message));
        QVERIFY(std::fabs(r.values[0] + 100.0) < 1e-4);
    }

    // A sphere magnetised by induction and by a remanence of another direction: its
    // susceptibility and remanent intensity come back exactly from noise-free magnetic values,
    // alone (the other held at its true value) or together, and with the density in a joint
    // fit; the remanent direction stays as it was.
    void recoversSusceptibilityAndRemanence_data() {
        QTest::addColumn<QList<int>>("fitted"); // FittedProperty values
        QTest::addColumn<double>("startDensity");
        QTest::addColumn<double>("startSusceptibility");
        QTest::addColumn<double>("startRemanence");
        const auto chi = static_cast<int>(FittedProperty::susceptibility);
        const auto mr = static_cast<int>(FittedProperty::remanence);
        const auto rho = static_cast<int>(FittedProperty::density);
        QTest::newRow("susceptibility alone") << QList<int>{chi} << 400.0 << 0.2 << 2.5;
        QTest::newRow("remanent intensity alone") << QList<int>{mr} << 400.0 << 0.03 << 0.0;
        QTest::newRow("both") << QList<int>{chi, mr} << 400.0 << 0.0 << 9.0;
        QTest::newRow("both with the density") << QList<int>{rho, chi, mr} << 0.0 << 0.1 << 1.0;
    }
    void recoversSusceptibilityAndRemanence() {
        QFETCH(QList<int>, fitted);
        QFETCH(double, startDensity);
        QFETCH(double, startSusceptibility);
        QFETCH(double, startRemanence);
        const TrueSphere truth(400.0, 0.03);
        truth.sphere->setMagnetization({0.03, 2.5, -40, 75});
        addSet(*doc, *truth.sphere, FieldKind::gravity, 0.0, 2e-5);
        addSet(*doc, *truth.sphere, FieldKind::magnetic, 120.0, 40e-9);
        sphere->setDensity(startDensity);
        sphere->setMagnetization({startSusceptibility, startRemanence, -40, 75});
        std::vector<PropertyFit::Unknown> unknowns;
        for (int property : fitted)
            unknowns.push_back(
                PropertyFit::defaultUnknown(*sphere, 0, static_cast<FittedProperty>(property)));
        PropertyFit::Layout layout;
        const DensityFitProblem p =
            PropertyFit::problem(*doc, unknowns, allSets(*doc), false, 0.0, &layout);
        const DensityFitResult fit = DensityFit::solve(p);
        QVERIFY2(fit.solved(), qPrintable(fit.message));
        const double truths[] = {400.0, 0.03, 2.5};
        for (int k = 0; k < fitted.size(); ++k) {
            const double expected = truths[fitted[k]];
            QVERIFY2(std::fabs(fit.values[static_cast<size_t>(k)] - expected) < 1e-9 * expected,
                     qPrintable(p.names[static_cast<size_t>(k)] + QStringLiteral(": ") +
                                QString::number(fit.values[static_cast<size_t>(k)], 'g', 17)));
            QVERIFY(!fit.onBound[static_cast<size_t>(k)]);
        }
        QVERIFY(PropertyFit::fieldRms(p, layout, fit, FieldKind::magnetic) < 1e-17);
        QCOMPARE(layout.joint(), fitted.contains(static_cast<int>(FittedProperty::density)));

        const MassItemState after = PropertyFit::stateWith(*sphere, FittedProperty::remanence, 2.5);
        sphere->setState(after);
        const Magnetization m = sphere->getMagnetization();
        QCOMPARE(m.remanentIntensity, 2.5);
        QCOMPARE(m.remanentInclination, -40.0);
        QCOMPARE(m.remanentDeclination, 75.0);
    }

    // A remanent intensity is fitted along the direction the body has; a body with neither
    // an intensity nor a direction has none to keep. Its bounds keep the direction (no
    // negative intensity) and stay below any rock's.
    void remanenceNeedsADirection_data() {
        QTest::addColumn<double>("intensity");
        QTest::addColumn<double>("inclination");
        QTest::addColumn<double>("declination");
        QTest::addColumn<bool>("direction");
        QTest::newRow("nothing given") << 0.0 << 0.0 << 0.0 << false;
        QTest::newRow("an intensity along north") << 1.0 << 0.0 << 0.0 << true;
        QTest::newRow("an inclination alone") << 0.0 << 30.0 << 0.0 << true;
        QTest::newRow("a declination alone") << 0.0 << 0.0 << -20.0 << true;
    }
    void remanenceNeedsADirection() {
        QFETCH(double, intensity);
        QFETCH(double, inclination);
        QFETCH(double, declination);
        QFETCH(bool, direction);
        sphere->setMagnetization({0.01, intensity, inclination, declination});
        QCOMPARE(PropertyFit::hasRemanentDirection(*sphere), direction);
        const PropertyFit::Unknown u =
            PropertyFit::defaultUnknown(*sphere, 0, FittedProperty::remanence);
        QCOMPARE(u.lower, 0.0);
        QCOMPARE(u.upper, 100.0);
        QCOMPARE(PropertyFit::unknownName(*sphere, FittedProperty::remanence),
                 QStringLiteral("sphere remanent intensity"));
    }

    // A sigma given for a field stands for the noise of each of its sets. Two gravity lines
    // at the same stations, one made with 400 kg/m^3 and noise 1e-6, the other with
    // 600 kg/m^3 and noise 2e-6, the offset held at 0: the noise weighs the first four times
    // as much (440), a gravity sigma weighs them alike (500), another field's changes nothing;
    // the chi-square per station follows the weights used.
    void typedSigmaStandsForTheSetsNoise_data() {
        QTest::addColumn<double>("gravitySigma");
        QTest::addColumn<double>("magneticSigma");
        QTest::addColumn<double>("density");
        QTest::newRow("each set's noise") << 0.0 << 0.0 << 440.0;
        QTest::newRow("a gravity sigma") << 4e-6 << 0.0 << 500.0;
        QTest::newRow("a magnetic sigma") << 0.0 << 1e-9 << 440.0;
    }
    void typedSigmaStandsForTheSetsNoise() {
        QFETCH(double, gravitySigma);
        QFETCH(double, magneticSigma);
        QFETCH(double, density);
        const TrueSphere first(400.0, 0.0);
        const TrueSphere second(600.0, 0.0);
        addSet(*doc, *first.sphere, FieldKind::gravity, 0.0, 0.0)->setNoise(1e-6);
        addSet(*doc, *second.sphere, FieldKind::gravity, 0.0, 0.0)->setNoise(2e-6);
        OffsetSettings settings;
        settings.type = manual;
        doc->changeOffset(settings, QStringLiteral("Offset"));
        QCOMPARE(PropertyFit::sigmaOfSets(allSets(*doc), FieldKind::gravity), 0.0);
        const PropertyFit::FieldSigmas sigmas{gravitySigma, 0.0, magneticSigma};
        const DensityFitProblem p = PropertyFit::problem(
            *doc, {PropertyFit::defaultUnknown(*sphere, 0, FittedProperty::density)}, allSets(*doc),
            false, 0.0, nullptr, sigmas);
        const DensityFitResult fit = DensityFit::solve(p);
        QVERIFY2(fit.solved(), qPrintable(fit.message));
        QVERIFY2(std::fabs(fit.values[0] - density) < 1e-9 * density,
                 qPrintable(QString::number(fit.values[0], 'g', 17)));
        double columnSquares = 0.0;
        for (size_t r = 0; r < 9; ++r)
            columnSquares += p.columns[0][r] * p.columns[0][r];
        const double w1 = gravitySigma > 0.0 ? 1.0 / gravitySigma : 1e6;
        const double w2 = gravitySigma > 0.0 ? 1.0 / gravitySigma : 5e5;
        const double chiSquare = (w1 * w1 * (400.0 - density) * (400.0 - density) +
                                  w2 * w2 * (600.0 - density) * (600.0 - density)) *
                                 columnSquares / 18.0;
        QVERIFY2(std::fabs(fit.chiSquarePerStation - chiSquare) < 1e-9 * chiSquare,
                 qPrintable(QString::number(fit.chiSquarePerStation, 'g', 17)));
    }

    // Where the fields disagree, their sigmas decide: gravity made by the sphere at 100 m,
    // the magnetic line by the same sphere at 120 m; a geometry fit of its depth follows the
    // field whose sigma is far the smaller.
    void sigmasDecideAGeometryFit_data() {
        QTest::addColumn<double>("gravitySigma");
        QTest::addColumn<double>("magneticSigma");
        QTest::addColumn<double>("depth");
        QTest::newRow("gravity counts") << 1e-12 << 1e-6 << 100.0;
        QTest::newRow("magnetic counts") << 1e-3 << 1e-16 << 120.0;
    }
    void sigmasDecideAGeometryFit() {
        QFETCH(double, gravitySigma);
        QFETCH(double, magneticSigma);
        QFETCH(double, depth);
        const TrueSphere shallow(1000.0, 0.05);
        const TrueSphere deep(1000.0, 0.05);
        deep.sphere->setPosition({0, 0, -120});
        addSet(*doc, *shallow.sphere, FieldKind::gravity, 0.0, 0.0);
        addSet(*doc, *deep.sphere, FieldKind::magnetic, 120.0, 0.0);
        OffsetSettings settings;
        settings.type = manual;
        doc->changeOffset(settings, QStringLiteral("Offset"));
        sphere->setPosition({0, 0, -110});
        GeometryFitProblem p;
        p.bodies = {FitBody::fromItem(*sphere)};
        p.parameters = {{0, GeometryFitProblem::What::Elevation}};
        PropertyFit::Layout layout;
        PropertyFit::geometryRows(*doc, allSets(*doc), false, p, layout,
                                  {gravitySigma, 0.0, magneticSigma});
        QCOMPARE(p.weights.front(), 1.0 / gravitySigma);
        QCOMPARE(p.weights.back(), 1.0 / magneticSigma);
        const GeometryFitResult r = GeometryFit::solve(p);
        QVERIFY2(r.outcome == GeometryFitResult::Outcome::Converged, qPrintable(r.message));
        QVERIFY2(std::fabs(r.values[0] + depth) < 0.05, qPrintable(QString::number(r.values[0])));
    }

    // What a field's sets give its sigma box: their common noise, one display unit where
    // none gives a noise, nothing where they give different ones.
    void sigmaOfSets_data() {
        QTest::addColumn<double>("firstNoise");
        QTest::addColumn<double>("secondNoise");
        QTest::addColumn<double>("sigma");
        QTest::newRow("no noise: one mGal") << 0.0 << 0.0 << 1e-5;
        QTest::newRow("one set's noise") << 0.0 << 2e-6 << 2e-6;
        QTest::newRow("a common noise") << 3e-7 << 3e-7 << 3e-7;
        QTest::newRow("different noises") << 3e-7 << 2e-6 << 0.0;
    }
    void sigmaOfSets() {
        QFETCH(double, firstNoise);
        QFETCH(double, secondNoise);
        QFETCH(double, sigma);
        setGravityUnit(1);
        const TrueSphere truth(400.0, 0.0);
        addSet(*doc, *truth.sphere, FieldKind::gravity, 0.0, 0.0)->setNoise(firstNoise);
        addSet(*doc, *truth.sphere, FieldKind::gravity, 0.0, 0.0)->setNoise(secondNoise);
        addSet(*doc, *truth.sphere, FieldKind::magnetic, 120.0, 0.0)->setNoise(5e-9);
        QVERIFY(std::fabs(PropertyFit::sigmaOfSets(allSets(*doc), FieldKind::gravity) - sigma) <=
                1e-15 * sigma);
        QCOMPARE(PropertyFit::sigmaOfSets(allSets(*doc), FieldKind::magnetic), 5e-9);
    }

    // A live fit renews one column, or the fixed part, of the problem it built: over gravity
    // and gradient sets with a regional the renewed problem is the one built afresh.
    void renewedColumnsEqualAFreshProblem() {
        const TrueSphere truth(400.0, 0.0);
        addSet(*doc, *truth.sphere, FieldKind::gravity, 0.0, 2e-5, 4e-9);
        addSet(*doc, *truth.sphere, FieldKind::gradient, 80.0, 3e-9);
        auto* other = new SphereItem(doc.get());
        other->setDensity(-200);
        other->setPosition({250, 0, -80});
        other->setRadius(30);
        doc->appendMassItem(other);
        OffsetSettings settings;
        settings.regional.of(FieldKind::gravity).setDegree(1);
        doc->changeOffset(settings, QStringLiteral("Offset"));
        const std::vector<PropertyFit::Unknown> unknowns{
            PropertyFit::defaultUnknown(*sphere, 0, FittedProperty::density)};
        PropertyFit::Layout layout;
        DensityFitProblem kept =
            PropertyFit::problem(*doc, unknowns, allSets(*doc), false, 0.0, &layout);
        QVERIFY(layout.joint());
        sphere->setPosition({-60, 0, -120});
        other->setPosition({200, 0, -90});
        PropertyFit::column(*doc, unknowns[0], layout, kept.columns[0]);
        PropertyFit::fixedPart(*doc, unknowns, layout, kept.columns, kept.fixed);
        PropertyFit::currentBackground(*doc, layout, kept);
        const DensityFitProblem fresh =
            PropertyFit::problem(*doc, unknowns, allSets(*doc), false, 0.0);
        QCOMPARE(kept.columns, fresh.columns);
        QCOMPARE(kept.fixed, fresh.fixed);
        QCOMPARE(kept.currentOffset, fresh.currentOffset);
        QCOMPARE(kept.currentTrend, fresh.currentTrend);
    }
};

QTEST_GUILESS_MAIN(TestPropertyFit)
#include "tst_propertyfit.moc"
