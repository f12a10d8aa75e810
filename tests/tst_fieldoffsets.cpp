// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/offsetrecord.h"
#include "core/document/projectdocument.h"
#include "core/document/setearthfieldcommand.h"
#include "core/kernels/fieldevaluation.h"
#include "core/model/sphereitem.h"
#include "core/observations/offsettype.h"
#include "core/observations/stationset.h"

#include <QUndoStack>
#include <QtTest>

#include <cmath>
#include <memory>
#include <numeric>

namespace {
const EarthField earth{50000.0, 65.0, -3.5};

// A set of the given field whose measured values are the sphere's modeled ones plus `level`
// plus small misfits, so every offset mode has a known answer.
StationSet* addSet(ProjectDocument& doc, FieldKind field, double z, double level,
                   const std::vector<double>& misfits, const QString& unreadLine = QString()) {
    auto* set = new StationSet(&doc);
    set->setField(field, field == FieldKind::magnetic ? earth : EarthField());
    set->setUnreadFieldLine(unreadLine);
    StationSet::Stations stations;
    stations.loaded = true;
    stations.name = QStringLiteral("set");
    for (size_t i = 0; i < misfits.size(); ++i)
        stations.points.emplace_back(-100.0 + 100.0 * static_cast<double>(i), 0.0, z);
    stations.empiricalData.assign(misfits.size(), 0.0);
    set->swapStations(stations);
    std::vector<double> measured = set->getSumGravityEffects();
    for (size_t i = 0; i < measured.size(); ++i)
        measured[i] += level + misfits[i];
    StationSet::Stations withValues;
    withValues.loaded = true;
    withValues.name = QStringLiteral("set");
    withValues.points = set->getPoints();
    withValues.empiricalData = measured;
    set->swapStations(withValues);
    doc.addStationSet(set);
    return set;
}

double mean(const std::vector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}
} // namespace

// Every field has its own offset, found by the project's mode among the sets of that field.
class TestFieldOffsets : public QObject {
    Q_OBJECT

    std::unique_ptr<ProjectDocument> doc;
    SphereItem* sphere = nullptr;
    StationSet* gravity = nullptr;
    StationSet* magnetic = nullptr;
    StationSet* broken = nullptr;
    const std::vector<double> gravityMisfits{1e-6, -3e-6, 5e-6};
    const std::vector<double> magneticMisfits{2e-9, 4e-9, -9e-9};

private slots:
    void init() {
        doc = std::make_unique<ProjectDocument>();
        sphere = new SphereItem(doc.get());
        sphere->setDensity(1000);
        sphere->setPosition({0, 0, -100});
        sphere->setRadius(50);
        Magnetization m;
        m.susceptibility = 0.05;
        sphere->setMagnetization(m);
        doc->appendMassItem(sphere);
        gravity = addSet(*doc, FieldKind::gravity, 0, 3e-5, gravityMisfits);
        magnetic = addSet(*doc, FieldKind::magnetic, 120, 40e-9, magneticMisfits);
        // A set whose field line could not be read, with values that would pull any offset.
        broken = addSet(*doc, FieldKind::gravity, 0, 1.0, {0, 0, 0}, QStringLiteral("field\tx"));
    }
    void cleanup() { doc.reset(); }

    void eachModeFindsEachFieldsOwnOffset_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("anchorSet"); // 0 gravity, 1 magnetic
        QTest::addColumn<double>("gravityOffset");
        QTest::addColumn<double>("magneticOffset");
        const double gravityBest = 3e-5 + mean(gravityMisfits);
        const double magneticBest = 40e-9 + mean(magneticMisfits);
        QTest::newRow("best fit") << int(bestfit) << 0 << gravityBest << magneticBest;
        QTest::newRow("manual") << int(manual) << 0 << 1e-5 << 7e-9;
        QTest::newRow("anchor on the gravity set")
            << int(anchor) << 0 << 3e-5 + gravityMisfits[1] << magneticBest;
        QTest::newRow("anchor on the magnetic set")
            << int(anchor) << 1 << gravityBest << 40e-9 + magneticMisfits[1];
    }
    void eachModeFindsEachFieldsOwnOffset() {
        QFETCH(int, mode);
        QFETCH(int, anchorSet);
        QFETCH(double, gravityOffset);
        QFETCH(double, magneticOffset);
        OffsetSettings settings;
        settings.type = static_cast<Offsettype>(mode);
        settings.anchorSet = anchorSet == 0 ? gravity : magnetic;
        settings.anchorIndex = 1;
        settings.manualOffset = 1e-5;
        settings.manualMagneticOffset = 7e-9;
        settings.manualGradientOffset = 3e-9;
        doc->changeOffset(settings, QStringLiteral("Offset"));
        QVERIFY(std::fabs(doc->gravityOffset() - gravityOffset) < 1e-18);
        QVERIFY(std::fabs(doc->offsetOf(FieldKind::magnetic) - magneticOffset) < 1e-21);
        QCOMPARE(doc->offsetOf(*gravity), doc->gravityOffset());
        QCOMPARE(magnetic->getModeledGravity(0),
                 magnetic->getSumGravityEffect(0) + doc->offsetOf(FieldKind::magnetic));
        // No set of the gradient: a best fit over nothing is 0.
        QCOMPARE(doc->offsetOf(FieldKind::gradient), mode == manual ? 3e-9 : 0.0);
    }

    // The magnetic set holds the anomaly, not gravity, and neither depends on the other's
    // property; the set whose field is unknown holds nothing at all.
    void eachFieldFollowsItsOwnProperty() {
        const double expected = fieldEffect(*sphere, FieldKind::magnetic, earth, 0, 0, 120);
        QCOMPARE(magnetic->getSumGravityEffect(1), expected);
        QCOMPARE(magnetic->empiricalList()[1], expected + 40e-9 + magneticMisfits[1]);
        QCOMPARE(broken->getSumGravityEffects(), std::vector<double>(3, 0.0));
        const std::vector<double> gravityBefore = gravity->getSumGravityEffects();
        const std::vector<double> magneticBefore = magnetic->getSumGravityEffects();

        sphere->setDensity(2500);
        QCOMPARE(magnetic->getSumGravityEffects(), magneticBefore);
        QVERIFY(gravity->getSumGravityEffects() != gravityBefore);
        magnetic->scaleMassItemGravityEffects({{0, 2.5}});
        QCOMPARE(magnetic->getSumGravityEffects(), magneticBefore);

        const std::vector<double> gravityNow = gravity->getSumGravityEffects();
        Magnetization m = sphere->getMagnetization();
        m.susceptibility = 0.2;
        m.remanentIntensity = 3;
        sphere->setMagnetization(m);
        QCOMPARE(gravity->getSumGravityEffects(), gravityNow);
        QVERIFY(magnetic->getSumGravityEffects() != magneticBefore);
    }

    // A magnetic line on a regional gradient: its own trend, fitted with its offset in best-fit
    // mode and as typed otherwise, explains the gradient exactly, and the gravity background
    // stays a constant.
    void eachFieldHasItsOwnRegional_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("best fit") << int(bestfit);
        QTest::newRow("manual") << int(manual);
        QTest::newRow("anchor") << int(anchor);
    }
    void eachFieldHasItsOwnRegional() {
        QFETCH(int, mode);
        const double slope = 5e-11; // T/m along x; the stations' centre is x = 0
        StationSet* trended =
            addSet(*doc, FieldKind::magnetic, 60, 40e-9, {-100 * slope, 0.0, 100 * slope});
        doc->takeStationSet(magnetic).reset();
        const double gravityBefore = doc->gravityOffset();
        OffsetSettings settings;
        settings.type = static_cast<Offsettype>(mode);
        settings.anchorSet = trended;
        settings.anchorIndex = 2;
        settings.manualMagneticOffset = 40e-9;
        settings.manualOffset = gravityBefore;
        RegionalField& regional = settings.regional.of(FieldKind::magnetic);
        regional.setDegree(1);
        if (mode != bestfit)
            regional.coefficients = {slope, 0.0};
        doc->changeOffset(settings, QStringLiteral("Offset"));

        const FieldBackground& background = doc->backgroundOf(FieldKind::magnetic);
        QVERIFY2(std::fabs(background.offset - 40e-9) < 1e-20,
                 qPrintable(QString::number(background.offset)));
        QVERIFY(std::fabs(background.regional.coefficients.at(0) - slope) < 1e-22);
        for (int i = 0; i < 3; ++i)
            QVERIFY(std::fabs(trended->getModeledGravity(i) - trended->empiricalList()[i]) < 1e-20);
        QVERIFY(doc->gravityRegional().isConstant());
        QVERIFY(std::fabs(doc->gravityOffset() - gravityBefore) < 1e-18);
        QVERIFY(doc->hasRegional());
    }

    // A fitted offset of one field becomes manual for every field, each keeping the
    // background it had, so no other field's curve moves; undo brings the best fit back.
    void aFittedOffsetFreezesTheOtherFields() {
        OffsetSettings settings;
        settings.regional.of(FieldKind::magnetic).setDegree(1);
        doc->changeOffset(settings, QStringLiteral("Offset"));
        doc->setRecording(true);
        const FieldBackground magneticBefore = doc->backgroundOf(FieldKind::magnetic);
        QVERIFY(magneticBefore.offset != 0.0);
        const OffsetSettings fitted = fittedManualOffset(*doc, 1e-5, {}, {}, FieldKind::gravity);
        doc->applyModelState(QStringLiteral("Fit"), {}, &fitted);
        QCOMPARE(doc->offsetType(), manual);
        QCOMPARE(doc->gravityOffset(), 1e-5);
        QVERIFY(doc->backgroundOf(FieldKind::magnetic) == magneticBefore);
        QCOMPARE(doc->offsetSettings().manualMagneticOffset, magneticBefore.offset);
        doc->undoStack()->undo();
        QCOMPARE(doc->offsetType(), bestfit);
        QVERIFY(doc->offsetSettings().regional.of(FieldKind::magnetic).coefficients ==
                std::vector<double>(2, 0.0));
        QVERIFY(doc->backgroundOf(FieldKind::magnetic) == magneticBefore);
    }

    // The project line of a set carries its field, and a set takes it back from one.
    void recordCarriesTheField() {
        const ProjectObservationSetRecord record = magnetic->projectRecord(QStringLiteral("m.txt"));
        QCOMPARE(record.field, FieldKind::magnetic);
        QVERIFY(record.earthField == earth);
        QCOMPARE(broken->projectRecord(QString()).unreadFieldLine, QStringLiteral("field\tx"));
        StationSet copy(doc.get());
        copy.takeRecordLines(record);
        QCOMPARE(copy.getField(), FieldKind::magnetic);
        QVERIFY(copy.getEarthField() == earth);
        QVERIFY(copy.isUsable());
        QVERIFY(!broken->measures(FieldKind::gravity));
    }

    // The Earth's field of a magnetic set changes as one step that every column and the
    // magnetic offset follow; undo gives back the values of before to the bit. What no survey
    // can have met, or a set of another field, makes no step.
    void earthFieldChangesAsOneStep_data() {
        QTest::addColumn<int>("target"); // 0 magnetic, 1 gravity, 2 broken
        QTest::addColumn<double>("intensity");
        QTest::addColumn<double>("inclination");
        QTest::addColumn<double>("declination");
        QTest::addColumn<bool>("changed");
        QTest::newRow("southern survey") << 0 << 31000.0 << -40.0 << 12.0 << true;
        QTest::newRow("the same field")
            << 0 << earth.intensity << earth.inclination << earth.declination << false;
        QTest::newRow("no intensity") << 0 << 0.0 << 65.0 << 12.0 << false;
        QTest::newRow("beyond the pole") << 0 << 50000.0 << 90.5 << 12.0 << false;
        QTest::newRow("not a number") << 0 << std::nan("") << 65.0 << 12.0 << false;
        QTest::newRow("infinite declination") << 0 << 50000.0 << 65.0 << HUGE_VAL << false;
        QTest::newRow("a gravity set") << 1 << 31000.0 << -40.0 << 12.0 << false;
        QTest::newRow("a set of unknown field") << 2 << 31000.0 << -40.0 << 12.0 << false;
    }
    void earthFieldChangesAsOneStep() {
        QFETCH(int, target);
        QFETCH(double, intensity);
        QFETCH(double, inclination);
        QFETCH(double, declination);
        QFETCH(bool, changed);
        StationSet* set = target == 0 ? magnetic : target == 1 ? gravity : broken;
        doc->setRecording(true);
        const std::vector<double> before = magnetic->getSumGravityEffects();
        const double offsetBefore = doc->offsetOf(FieldKind::magnetic);
        const EarthField next{intensity, inclination, declination};

        QCOMPARE(changeEarthField(*doc, set, next), changed);
        QCOMPARE(doc->undoStack()->count(), changed ? 1 : 0);
        if (!changed) {
            QVERIFY(set->getEarthField() == (set == magnetic ? earth : EarthField()));
            QCOMPARE(magnetic->getSumGravityEffects(), before);
            return;
        }
        QVERIFY(magnetic->getEarthField() == next);
        QCOMPARE(magnetic->getSumGravityEffect(1),
                 fieldEffect(*sphere, FieldKind::magnetic, next, 0, 0, 120));
        QVERIFY(doc->offsetOf(FieldKind::magnetic) != offsetBefore);
        QCOMPARE(doc->undoStack()->undoText(), QStringLiteral("Earth's field of \u201cset\u201d"));

        doc->undoStack()->undo();
        QVERIFY(magnetic->getEarthField() == earth);
        QCOMPARE(magnetic->getSumGravityEffects(), before);
        QCOMPARE(doc->offsetOf(FieldKind::magnetic), offsetBefore);
        doc->undoStack()->redo();
        QVERIFY(magnetic->getEarthField() == next);
    }
};

QTEST_GUILESS_MAIN(TestFieldOffsets)
#include "tst_fieldoffsets.moc"
