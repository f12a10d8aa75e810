// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/projectdocument.h"
#include "core/kernels/effectevaluation.h"
#include "core/kernels/keptprismterms.h"
#include "core/kernels/kernellanes.h"
#include "core/model/polygonprismitem.h"
#include "core/observations/stationset.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

Q_DECLARE_METATYPE(std::vector<Point3D>)

namespace {
constexpr double PI = 3.141592653589793;

// A section with a horizontal top, vertical sides, sloping edges and a corner below the
// top's level, so that stations cross every branch of the edge term.
const std::vector<Point3D> awkwardSection{
    {-100, -200, 0}, {100, -200, 0}, {100, -400, 0}, {-50, -350, 0}, {-100, -300, 0}};

std::vector<Point3D> manyCorners(int count) {
    std::vector<Point3D> corners;
    for (int k = 0; k < count; ++k) {
        const double a = -2 * PI * k / count;
        corners.emplace_back(300 * std::cos(a), -600 + 200 * std::sin(a), 0);
    }
    return corners;
}

// Stations across the section at azimuth 0 and axis point at the origin (x across the strike,
// z up): on corners, on edges, level with corners, inside, and a random line above and below;
// 77 of them, so that the last lane block is short.
std::vector<Point3D> stationsAround(const std::vector<Point3D>& corners) {
    std::vector<Point3D> s;
    for (const Point3D& c : corners) {
        s.emplace_back(c.x, 13.0, c.y);
        s.emplace_back(c.x + 500, -4.0, c.y);
    }
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const Point3D& a = corners[k];
        const Point3D& b = corners[(k + 1) % corners.size()];
        s.emplace_back(0.5 * (a.x + b.x), 0.0, 0.5 * (a.y + b.y));
    }
    std::mt19937 random(29);
    std::uniform_real_distribution<double> across(-1500, 1500), up(-900, 60);
    while (s.size() < 77)
        s.emplace_back(across(random), 0.1 * across(random), up(random));
    return s;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

QString firstDifference(const std::vector<double>& got, const std::vector<double>& expected) {
    for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i)
        if (std::memcmp(&got[i], &expected[i], sizeof(double)) != 0)
            return QStringLiteral("station %1: %2 vs %3")
                .arg(i)
                .arg(got[i], 0, 'g', 17)
                .arg(expected[i], 0, 'g', 17);
    return QStringLiteral("sizes %1 vs %2").arg(got.size()).arg(expected.size());
}

std::size_t keptTermCount(std::size_t stations, std::size_t edges) {
    return (stations + kernelLaneBlock - 1) / kernelLaneBlock * kernelLaneBlock * edges;
}

// Lengths ahead and behind along the strike; an infinite pair is the two-dimensional prism.
struct Ends {
    double ahead, behind;
    std::size_t termsPerEdge() const { return std::isinf(ahead) && std::isinf(behind) ? 1 : 2; }
};
constexpr double endless = HUGE_VAL;

// The kept-term kernel over stations [0, n) in two shares split at a lane block, as the
// threads split it.
void keptInShares(const KernelLanes& lanes, const std::vector<Point3D>& stations,
                  const std::vector<Point3D>& corners, Ends ends,
                  const std::vector<unsigned char>& recompute, std::vector<double>& terms,
                  std::vector<double>& out, std::vector<int>& critical) {
    const std::size_t n = stations.size(), perStation = corners.size() * ends.termsPerEdge();
    const std::size_t split = std::min(n, kernelLaneBlock * 2);
    for (const auto& [begin, end] : {std::pair{std::size_t(0), split}, std::pair{split, n}})
        lanes.finitePrismKeptTerms(
            stations.data() + begin, end - begin, Point3D(0, 0, 0), 0.3, 0.95, corners.data(),
            corners.size(), ends.ahead, ends.behind, recompute.data(), 2.5, 0.7, PI,
            terms.data() + begin * perStation, out.data() + begin, critical.data() + begin);
}

void fullKernel(const KernelLanes& lanes, const std::vector<Point3D>& stations,
                const std::vector<Point3D>& corners, Ends ends, std::vector<double>& out,
                std::vector<int>& critical) {
    lanes.finitePrism(stations.data(), stations.size(), Point3D(0, 0, 0), 0.3, 0.95, corners.data(),
                      corners.size(), ends.ahead, ends.behind, 2.5, 0.7, PI, out.data(),
                      critical.data());
}

// A prism as the user edits it, outside any window.
struct Edit {
    const char* what;
    std::function<void(PolygonPrismItem&, unsigned& revision)> apply;
    int evaluatedEdges;
};
} // namespace

class TestKeptPrismTerms : public QObject {
    Q_OBJECT

private slots:
    // On every instruction set, terms kept for all edges and then renewed for the two edges at
    // a moved corner sum to the full kernel's bits, critical counts included, wherever the
    // corner goes: onto a station, onto its neighbour (an edge of no length), across the
    // station level, back again; for prisms of infinite strike and prisms that end.
    void keptTermsSumToTheFullKernel_data() {
        QTest::addColumn<std::vector<Point3D>>("corners");
        QTest::addColumn<int>("moved");
        QTest::addColumn<double>("ahead");
        QTest::addColumn<double>("behind");
        QTest::newRow("awkward section, corner 2") << awkwardSection << 2 << endless << endless;
        QTest::newRow("awkward section, corner 0 (edges wrap)")
            << awkwardSection << 0 << endless << endless;
        QTest::newRow("20 corners, corner 5") << manyCorners(20) << 5 << endless << endless;
        QTest::newRow("triangle, last corner") << manyCorners(3) << 2 << endless << endless;
        QTest::newRow("awkward section ending both ways, corner 3")
            << awkwardSection << 3 << 500.0 << 800.0;
        QTest::newRow("20 corners ending ahead only, corner 19")
            << manyCorners(20) << 19 << 600.0 << endless;
    }
    void keptTermsSumToTheFullKernel() {
        QFETCH(std::vector<Point3D>, corners);
        QFETCH(int, moved);
        QFETCH(double, ahead);
        QFETCH(double, behind);
        const Ends ends{ahead, behind};
        const std::vector<Point3D> stations = stationsAround(corners);
        const std::size_t n = stations.size(), count = corners.size();
        const auto k = static_cast<std::size_t>(moved);
        const Point3D next = corners[(k + 1) % count];
        const std::vector<Point3D> places{{stations[60].x, stations[60].z, 0}, // a station
                                          {next.x, next.y, 0},                 // its neighbour
                                          {corners[k].x + 37.5, 25.0, 0},      // above the line
                                          corners[k]};
        for (const KernelLanes* lanes : supportedKernelLanes()) {
            std::vector<Point3D> now = corners;
            std::vector<double> terms(keptTermCount(n, count * ends.termsPerEdge()), std::nan(""));
            std::vector<double> kept(n), full(n);
            std::vector<int> keptCritical(n, -1), fullCritical(n, -1);
            keptInShares(*lanes, stations, now, ends, std::vector<unsigned char>(count, 1), terms,
                         kept, keptCritical);
            fullKernel(*lanes, stations, now, ends, full, fullCritical);
            QVERIFY2(sameBits(kept, full), qPrintable(firstDifference(kept, full)));
            std::vector<unsigned char> twoEdges(count, 0);
            twoEdges[k] = twoEdges[(k + count - 1) % count] = 1;
            for (const Point3D& place : places) {
                now[k] = Point3D(place.x, place.y, 0);
                keptInShares(*lanes, stations, now, ends, twoEdges, terms, kept, keptCritical);
                fullKernel(*lanes, stations, now, ends, full, fullCritical);
                const QString where = QStringLiteral("%1, corner at (%2, %3): ")
                                          .arg(lanes->name)
                                          .arg(place.x)
                                          .arg(place.y);
                QVERIFY2(sameBits(kept, full), qPrintable(where + firstDifference(kept, full)));
                QVERIFY2(keptCritical == fullCritical, qPrintable(where + "critical counts"));
            }
        }
    }

    // An edge term of exactly -999 is counted from kept terms as the full kernel counts it.
    void keptTermsCountCriticalTerms() {
        for (const KernelLanes* lanes : supportedKernelLanes()) {
            // The edge's height is searched with each set's own logarithm.
            double z = 999.0 * std::sqrt(std::exp(2.0) - 1.0);
            const std::vector<Point3D> stations(3, Point3D(0, 0, 0));
            std::vector<double> terms(keptTermCount(3, 2)), kept(3), full(3);
            std::vector<int> keptCritical(3), fullCritical(3);
            std::vector<Point3D> corners;
            for (int i = 0; i < 100000; ++i) {
                corners = {Point3D(-999, 0, 0), Point3D(-999, -z, 0)};
                lanes->prism(stations.data(), 3, Point3D(), 0, 1, corners.data(), 2, PI, 1,
                             full.data(), fullCritical.data());
                if (fullCritical[0] == 1)
                    break;
                z = std::nextafter(z, (i % 2) ? 1e9 : 0.0);
            }
            QVERIFY2(fullCritical[0] == 1, lanes->name);
            // Kept with every edge evaluated, then read back with none.
            for (int pass = 0; pass < 2; ++pass) {
                std::fill(keptCritical.begin(), keptCritical.end(), -1);
                lanes->prism(stations.data(), 3, Point3D(), 0, 1, corners.data(), 2, PI, 1,
                             full.data(), fullCritical.data());
                const std::vector<unsigned char> recompute(2, pass == 0 ? 1 : 0);
                lanes->prismKeptTerms(stations.data(), 3, Point3D(), 0, 1, corners.data(), 2,
                                      recompute.data(), PI, 1, terms.data(), kept.data(),
                                      keptCritical.data());
                QVERIFY2(keptCritical == fullCritical, lanes->name);
                QVERIFY2(sameBits(kept, full), lanes->name);
            }
        }
    }

    // A run of edits as a drag and the editors make them: every result is the full
    // evaluation's to the bit, for one thread and for two, and only the edges that changed are
    // evaluated once terms are kept.
    void editsGiveTheFullEvaluation_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<double>("ahead");
        QTest::addColumn<double>("behind");
        QTest::newRow("one thread") << 1 << endless << endless;
        QTest::newRow("two threads") << 2 << endless << endless;
        QTest::newRow("ending along the strike, two threads") << 2 << 900.0 << 400.0;
    }
    void editsGiveTheFullEvaluation() {
        QFETCH(int, threads);
        QFETCH(double, ahead);
        QFETCH(double, behind);
        PolygonPrismItem prism(nullptr);
        prism.setStrikeExtent(StrikeExtent{ahead, behind});
        prism.setVertices(manyCorners(20));
        prism.setPosition(Point3D(40, -10, 5));
        prism.setDensity(-300);
        std::vector<Point3D> stations = stationsAround(manyCorners(20));
        for (int i = 0; i < 3000; ++i)
            stations.emplace_back(-3000 + 2.0 * i, 0.5 * i, 30 * std::sin(i / 90.0));
        const std::vector<Point3D> otherStations(stations.begin() + 5, stations.end());
        const std::vector<Point3D>* at = &stations;
        const std::vector<Edit> edits{
            {"a corner moved, nothing kept yet", [](auto& p, auto&) { p.setVertex(5, 10, -350); },
             20},
            {"moved again: terms kept", [](auto& p, auto&) { p.setVertex(5, 12, -352); }, 20},
            {"the same corner", [](auto& p, auto&) { p.setVertex(5, 30, -390); }, 2},
            {"the first corner, whose edges wrap",
             [](auto& p, auto&) { p.setVertex(0, 310, -590); }, 2},
            {"a corner onto its neighbour",
             [](auto& p, auto&) {
                 const Point3D next = p.vertexList()[8];
                 p.setVertex(7, next.x, next.y);
             },
             2},
            {"the density alone", [](auto& p, auto&) { p.setDensity(250); }, 0},
            {"two corners apart",
             [](auto& p, auto&) {
                 std::vector<Point3D> v = p.getVertices();
                 v[2].x += 3;
                 v[12].y -= 4;
                 p.setVertices(v);
             },
             4},
            {"the axis point", [](auto& p, auto&) { p.setPosition(Point3D(41, -10, 5)); }, 20},
            {"the azimuth", [](auto& p, auto&) { p.setAzimuth(12); }, 20},
            {"a corner inserted", [](auto& p, auto&) { p.insertVertexAfter(3, 200, -700); }, 21},
            {"a corner removed", [](auto& p, auto&) { p.removeVertex(3); }, 20},
            {"the strike extent",
             [](auto& p, auto&) {
                 p.setStrikeExtent(StrikeExtent{700, 300});
             },
             20},
            {"another station list",
             [&](auto& p, unsigned& revision) {
                 at = &otherStations;
                 ++revision;
                 p.setVertex(1, 280, -610);
             },
             20},
            {"then a corner again", [](auto& p, auto&) { p.setVertex(1, 281, -611); }, 2},
        };
        KeptPrismTerms kept;
        unsigned revision = 1;
        for (const Edit& edit : edits) {
            edit.apply(prism, revision);
            std::vector<double> got(at->size(), std::nan(""));
            QVERIFY2(kept.evaluate(prism, at->data(), at->size(), revision, got.data(), threads),
                     edit.what);
            const std::vector<double> expected = evaluateGravityEffects(prism, *at, threads);
            QVERIFY2(sameBits(got, expected),
                     qPrintable(QString(edit.what) + ": " + firstDifference(got, expected)));
            QVERIFY2(kept.lastEvaluatedEdges() == std::size_t(edit.evaluatedEdges), edit.what);
        }
        QVERIFY(kept.keptBytes() >= at->size() * 20 * 2 * sizeof(double));
        kept.clear();
        QCOMPARE(kept.keptBytes(), std::size_t(0));
    }

    // A corner dragged in a document: inside the gesture the set's column comes from kept
    // terms and is the full evaluation's to the bit at every step; the gesture's end frees
    // them, and undo puts the column back as it was.
    void aDocumentDragKeepsColumnsExact() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("line.txt"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
            QTextStream out(&file);
            out << "Line\n";
            for (const Point3D& s : stationsAround(awkwardSection))
                out << QString::number(s.x, 'g', 17) << '\t' << QString::number(s.y, 'g', 17)
                    << '\t' << QString::number(s.z, 'g', 17) << "\t0\n";
        }
        ProjectDocument doc;
        doc.setRecording(true);
        auto* set = new StationSet(&doc);
        set->loadFile(path, 1, 0);
        doc.add(set);
        auto* prism = new PolygonPrismItem(&doc);
        prism->setVertices(awkwardSection);
        prism->setDensity(400);
        doc.add(prism);
        const int row = doc.rowOf(prism);
        const std::vector<double> before = set->massItemGravityEffect(row);

        doc.beginGesture(QStringLiteral("Move a corner"));
        for (int step = 1; step <= 6; ++step) {
            prism->setVertex(3, -50 + 7.5 * step, -350 + 20 * step);
            const std::vector<double> expected = evaluateGravityEffects(*prism, set->pointList());
            const std::vector<double> column = set->massItemGravityEffect(row);
            QVERIFY2(sameBits(column, expected), qPrintable(QStringLiteral("step %1: ").arg(step) +
                                                            firstDifference(column, expected)));
        }
        QVERIFY(set->keptTermBytes() > 0);
        doc.endGesture();
        QCOMPARE(set->keptTermBytes(), std::size_t(0));
        doc.undoStack()->undo();
        QVERIFY(sameBits(set->massItemGravityEffect(row), before));
    }
};

QTEST_GUILESS_MAIN(TestKeptPrismTerms)
#include "tst_keptprismterms.moc"
