// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/fieldevaluation.h"
#include "core/kernels/gradientkernels.h"
#include "core/kernels/kernellanes.h"
#include "core/kernels/magnetickernels.h"
#include "tests/fieldtestbodies.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace fieldtestbodies;

namespace {
constexpr double PI = 3.141592653589793;
constexpr double MU0 = 4 * PI * 1e-7;
using Vec = std::array<double, 3>;

Vec direction(double inclination, double declination) {
    const double i = inclination * PI / 180, d = declination * PI / 180;
    return {std::cos(i) * std::sin(d), std::cos(i) * std::cos(d), -std::sin(i)};
}

double dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// What a magnetometer reads: the anomalous field of the dipoles projected on the Earth's field.
struct Dipole {
    Vec at;
    Vec moment; // A m^2
};

// B = mu0 / (4 pi) (3 (m.r) r / r^5 - m / r^3), the point dipole (Blakely 1995, eq. 4.13).
double dipoleAnomaly(const std::vector<Dipole>& dipoles, const Vec& f, const Vec& station) {
    double sum = 0.0;
    for (const Dipole& d : dipoles) {
        const Vec r{station[0] - d.at[0], station[1] - d.at[1], station[2] - d.at[2]};
        const double r2 = dot(r, r), r1 = std::sqrt(r2);
        const double mr = dot(d.moment, r);
        sum += (3 * mr * dot(r, f) / (r2 * r2 * r1) - dot(d.moment, f) / (r2 * r1));
    }
    return 1e-7 * sum;
}

// An infinite line of dipoles of moment m per metre along unit vector a through p: the
// two-dimensional dipole, B = mu0 / (4 pi) 2 (2 (m.r) r / r^4 - m / r^2) with r the offset
// across the line and m its part across the line.
double lineDipoleAnomaly(const std::vector<Dipole>& lines, const Vec& a, const Vec& f,
                         const Vec& station) {
    double sum = 0.0;
    for (const Dipole& d : lines) {
        Vec r{station[0] - d.at[0], station[1] - d.at[1], station[2] - d.at[2]};
        const double along = dot(r, a), mAlong = dot(d.moment, a);
        Vec m = d.moment;
        for (int i = 0; i < 3; ++i) {
            r[i] -= along * a[i];
            m[i] -= mAlong * a[i];
        }
        const double r2 = dot(r, r);
        sum += 2 * (2 * dot(m, r) * dot(r, f) / (r2 * r2) - dot(m, f) / r2);
    }
    return 1e-7 * sum;
}

Vec magnetisationOf(const Magnetization& m, const EarthField& earth) {
    const Vec induced = direction(earth.inclination, earth.declination);
    const Vec remanent = direction(m.remanentInclination, m.remanentDeclination);
    Vec v;
    for (int i = 0; i < 3; ++i)
        v[i] = m.susceptibility * earth.intensity * 1e-9 / MU0 * induced[i] +
               m.remanentIntensity * remanent[i];
    return v;
}

// The section cells of a convex polygon: each fan triangle cut into n^2 similar ones, each
// standing for its area at its centroid. Section coordinates (across, up).
struct Cell {
    double x, y, area;
};

std::vector<Cell> sectionCells(const std::vector<Point3D>& corners, int n) {
    std::vector<Cell> cells;
    for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
        const Point3D &a = corners[0], &b = corners[k], &c = corners[k + 1];
        const double area =
            0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / (n * n);
        const auto at = [&](double u, double v) {
            return Point3D(a.x + (b.x - a.x) * u / n + (c.x - a.x) * v / n,
                           a.y + (b.y - a.y) * u / n + (c.y - a.y) * v / n, 0);
        };
        for (int i = 0; i < n; ++i)
            for (int j = 0; i + j < n; ++j) {
                const Point3D c1 = at((3 * i + 1) / 3.0, (3 * j + 1) / 3.0);
                cells.push_back({c1.x, c1.y, area});
                if (i + j + 1 < n) {
                    const Point3D c2 = at((3 * i + 2) / 3.0, (3 * j + 2) / 3.0);
                    cells.push_back({c2.x, c2.y, area});
                }
            }
    }
    return cells;
}

struct StrikeAxes {
    Vec across, along;
    explicit StrikeAxes(double azimuthDegrees) {
        const double a = azimuthDegrees * PI / 180;
        across = {std::cos(a), -std::sin(a), 0};
        along = {std::sin(a), std::cos(a), 0};
    }
};

// The body as point dipoles (3-D) or as lines of dipoles (2-D, `lines` true).
std::vector<Dipole> dipolesOf(const MassItem& body, const Vec& m, bool* lines, Vec* lineAxis) {
    std::vector<Dipole> out;
    *lines = false;
    const auto scaled = [&](double volume) {
        return Vec{m[0] * volume, m[1] * volume, m[2] * volume};
    };
    if (auto sphere = dynamic_cast<const SphereItem*>(&body)) {
        const Point3D c = sphere->getPosition();
        out.push_back({{c.x, c.y, c.z}, scaled(sphere->getVolume())});
    } else if (auto cloud = dynamic_cast<const CloudItem*>(&body)) {
        const Point3D c = cloud->getPosition();
        for (const Point3D& p : cloud->pointList())
            out.push_back({{c.x + p.x, c.y + p.y, c.z + p.z},
                           scaled(cloud->getMagnetization().volumePerPoint)});
    } else if (auto cylinder = dynamic_cast<const CylinderItem*>(&body)) {
        const StrikeAxes axes(cylinder->getAzimuth());
        const Point3D c = cylinder->getPosition();
        const double area = PI * cylinder->getRadius() * cylinder->getRadius();
        const StrikeExtent strike = cylinder->getStrikeExtent();
        if (strike.isInfinite()) {
            *lines = true;
            *lineAxis = axes.along;
            out.push_back({{c.x, c.y, c.z}, scaled(area)});
        } else {
            const int n = 6000;
            const double step = (strike.ahead + strike.behind) / n;
            for (int i = 0; i < n; ++i) {
                const double t = -strike.behind + (i + 0.5) * step;
                out.push_back(
                    {{c.x + t * axes.along[0], c.y + t * axes.along[1], c.z}, scaled(area * step)});
            }
        }
    } else if (auto prism = dynamic_cast<const PolygonPrismItem*>(&body)) {
        const StrikeAxes axes(prism->getAzimuth());
        const Point3D c = prism->getPosition();
        const StrikeExtent strike = prism->getStrikeExtent();
        const std::vector<Cell> cells = sectionCells(prism->vertexList(), 20);
        const int n = strike.isInfinite() ? 1 : 300;
        const double step = strike.isInfinite() ? 1.0 : (strike.ahead + strike.behind) / n;
        *lines = strike.isInfinite();
        *lineAxis = axes.along;
        for (const Cell& cell : cells)
            for (int i = 0; i < n; ++i) {
                const double t = strike.isInfinite() ? 0.0 : -strike.behind + (i + 0.5) * step;
                const Vec at{c.x + cell.x * axes.across[0] + t * axes.along[0],
                             c.y + cell.x * axes.across[1] + t * axes.along[1], c.z + cell.y};
                out.push_back({at, scaled(cell.area * step)});
            }
    }
    return out;
}

double largestMagnitude(const std::vector<double>& values) {
    double m = 0.0;
    for (double v : values)
        m = std::max(m, std::fabs(v));
    return m;
}

double anomaly(const MassItem& body, const EarthField& earth, const Point3D& st) {
    return fieldEffect(body, FieldKind::magnetic, earth, st.x, st.y, st.z);
}

const char* const allKinds[] = {"sphere", "cylinder", "cylinder2.5", "cylinder2.75",
                                "prism",  "prism2.5", "prism2.75",   "cloud"};
} // namespace

Q_DECLARE_METATYPE(EarthField)
Q_DECLARE_METATYPE(Magnetization)

class TestMagneticKernels : public QObject {
    Q_OBJECT

private slots:
    void matchesDipoleSums_data();
    void matchesDipoleSums();
    void poleAndEquatorSigns_data();
    void poleAndEquatorSigns();
    void alongStrikeMagnetisationOfInfiniteBodies_data();
    void alongStrikeMagnetisationOfInfiniteBodies();
    void turningTheWholeSurveyChangesNothing_data();
    void turningTheWholeSurveyChangesNothing();
    void columnEqualsSingleStations_data();
    void columnEqualsSingleStations();
    void prismLanesEqualTheScalarSumToTheBit();
    void finitePrismMatchesGmtOkabe_data();
    void finitePrismMatchesGmtOkabe();
};

void TestMagneticKernels::matchesDipoleSums_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<EarthField>("earth");
    QTest::addColumn<Magnetization>("magnetization");
    QTest::addColumn<double>("height");
    const EarthField midLatitude{48000, 62, -8};
    const EarthField lowLatitude{35000, 18, 25};
    Magnetization induced;
    induced.susceptibility = 0.03;
    induced.volumePerPoint = 1.2e4;
    Magnetization remanent;
    remanent.remanentIntensity = 1.8;
    remanent.remanentInclination = -35;
    remanent.remanentDeclination = 160;
    remanent.volumePerPoint = 1.2e4;
    Magnetization both = induced;
    both.remanentIntensity = 0.7;
    both.remanentInclination = 10;
    both.remanentDeclination = 75;
    for (const char* kind : allKinds) {
        QTest::newRow(qPrintable(QString("%1, induced, ground").arg(kind)))
            << QString(kind) << midLatitude << induced << 0.0;
        QTest::newRow(qPrintable(QString("%1, remanent, airborne").arg(kind)))
            << QString(kind) << midLatitude << remanent << 200.0;
        QTest::newRow(qPrintable(QString("%1, both, low latitude").arg(kind)))
            << QString(kind) << lowLatitude << both << 60.0;
    }
}

// Every kind against its body cut into small dipoles (or lines of dipoles for the infinite
// ones), written here from the textbook dipole alone.
void TestMagneticKernels::matchesDipoleSums() {
    QFETCH(QString, kind);
    QFETCH(EarthField, earth);
    QFETCH(Magnetization, magnetization);
    QFETCH(double, height);
    const auto body = makeBody(kind);
    body->setMagnetization(magnetization);
    const Vec f = direction(earth.inclination, earth.declination);
    bool lines = false;
    Vec axis{0, 0, 0};
    const std::vector<Dipole> dipoles =
        dipolesOf(*body, magnetisationOf(magnetization, earth), &lines, &axis);
    std::vector<double> got, expected;
    for (const Point3D& st : stationLine(height)) {
        const Vec at{st.x, st.y, st.z};
        got.push_back(anomaly(*body, earth, st));
        expected.push_back(lines ? lineDipoleAnomaly(dipoles, axis, f, at)
                                 : dipoleAnomaly(dipoles, f, at));
    }
    const double scale = largestMagnitude(expected);
    QVERIFY(scale > 1e-10); // above 0.1 nT
    for (std::size_t i = 0; i < got.size(); ++i)
        QVERIFY2(std::fabs(got[i] - expected[i]) <= 1e-3 * scale,
                 qPrintable(QString("station %1: %2 nT vs %3 nT (largest %4 nT)")
                                .arg(i)
                                .arg(got[i] * 1e9, 0, 'g', 10)
                                .arg(expected[i] * 1e9, 0, 'g', 10)
                                .arg(scale * 1e9)));
}

void TestMagneticKernels::poleAndEquatorSigns_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : allKinds)
        QTest::newRow(kind) << QString(kind);
}

// At the pole a susceptible body strengthens the vertical field straight above it; at the
// equator it weakens the horizontal field there, for a body whose strike runs east-west... or
// any: the induced dipole's return field above it points against the Earth's.
void TestMagneticKernels::poleAndEquatorSigns() {
    QFETCH(QString, kind);
    const auto body = makeBody(kind);
    Magnetization m;
    m.susceptibility = 0.01;
    m.volumePerPoint = 1e4;
    body->setMagnetization(m);
    const Point3D c = body->getPosition();
    const Point3D above(c.x, c.y, 0.0);
    if (auto prism = dynamic_cast<PolygonPrismItem*>(body.get()))
        prism->setAzimuth(90); // across the strike lies north
    if (auto cylinder = dynamic_cast<CylinderItem*>(body.get()))
        cylinder->setAzimuth(90);
    QVERIFY(anomaly(*body, EarthField{50000, 90, 0}, above) > 0);
    QVERIFY(anomaly(*body, EarthField{30000, 0, 0}, above) < 0);
    // Without magnetisation nothing, whatever the density.
    body->setMagnetization(Magnetization{});
    QCOMPARE(anomaly(*body, EarthField{50000, 90, 0}, above), 0.0);
}

void TestMagneticKernels::alongStrikeMagnetisationOfInfiniteBodies_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("infinite");
    QTest::newRow("prism, 2-D") << "prism" << true;
    QTest::newRow("cylinder, 2-D") << "cylinder" << true;
    QTest::newRow("prism, 2.75-D") << "prism2.75" << false;
    QTest::newRow("cylinder, 2.5-D") << "cylinder2.5" << false;
}

// A magnetisation along the strike has its poles at the ends: an infinite body makes no field
// of it, a finite one does.
void TestMagneticKernels::alongStrikeMagnetisationOfInfiniteBodies() {
    QFETCH(QString, kind);
    QFETCH(bool, infinite);
    const auto body = makeBody(kind);
    const double azimuth = kind.startsWith("prism") ? -28 : 35;
    Magnetization m;
    m.remanentIntensity = 2.0;
    m.remanentDeclination = azimuth;
    body->setMagnetization(m);
    const EarthField alongField{50000, 0, azimuth};
    const EarthField steepField{50000, 70, azimuth};
    for (const Point3D& st : stationLine(30.0, 9)) {
        const double along = anomaly(*body, alongField, st);
        const double steep = anomaly(*body, steepField, st);
        if (infinite) {
            QVERIFY2(std::fabs(along) < 1e-22, qPrintable(QString::number(along)));
            QVERIFY2(std::fabs(steep) < 1e-22, qPrintable(QString::number(steep)));
        } else {
            QVERIFY(along != 0.0);
        }
    }
}

void TestMagneticKernels::turningTheWholeSurveyChangesNothing_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"cylinder", "cylinder2.75", "prism", "prism2.5", "prism2.75"})
        QTest::newRow(kind) << QString(kind);
}

// Strike, field, remanence and stations turned together about the body's axis point: the
// oblique strike's frame must carry every vector along.
void TestMagneticKernels::turningTheWholeSurveyChangesNothing() {
    QFETCH(QString, kind);
    const auto body = makeBody(kind);
    Magnetization m;
    m.susceptibility = 0.02;
    m.remanentIntensity = 1.1;
    m.remanentInclination = 40;
    m.remanentDeclination = -60;
    body->setMagnetization(m);
    const EarthField earth{52000, 55, 12};
    const Point3D centre = body->getPosition();
    const double turn = 73.0;
    const auto turned = body->clone();
    if (auto prism = dynamic_cast<PolygonPrismItem*>(turned))
        prism->setAzimuth(prism->getAzimuth() + turn);
    if (auto cylinder = dynamic_cast<CylinderItem*>(turned))
        cylinder->setAzimuth(cylinder->getAzimuth() + turn);
    Magnetization mt = m;
    mt.remanentDeclination += turn;
    turned->setMagnetization(mt);
    const EarthField earthTurned{52000, 55, 12 + turn};
    const double a = turn * PI / 180;
    std::vector<double> before, after;
    for (const Point3D& st : stationLine(80.0)) {
        const double dx = st.x - centre.x, dy = st.y - centre.y;
        // Declination turns clockwise seen from above, so do the stations.
        const Point3D st2(centre.x + dx * std::cos(a) + dy * std::sin(a),
                          centre.y - dx * std::sin(a) + dy * std::cos(a), st.z);
        before.push_back(anomaly(*body, earth, st));
        after.push_back(anomaly(*turned, earthTurned, st2));
    }
    delete turned;
    const double scale = largestMagnitude(before);
    QVERIFY(scale > 1e-10);
    for (std::size_t i = 0; i < before.size(); ++i)
        QVERIFY2(std::fabs(before[i] - after[i]) <= 1e-10 * scale,
                 qPrintable(QString("%1: %2 vs %3").arg(i).arg(before[i]).arg(after[i])));
}

void TestMagneticKernels::columnEqualsSingleStations_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : allKinds)
        QTest::newRow(kind) << QString(kind);
}

// A column, the 2-D prism's lanes included, gives each station's single value to the bit on
// any number of threads.
void TestMagneticKernels::columnEqualsSingleStations() {
    QFETCH(QString, kind);
    const auto body = makeBody(kind);
    Magnetization m;
    m.susceptibility = 0.05;
    m.remanentIntensity = 0.4;
    m.remanentInclination = -20;
    m.volumePerPoint = 3e3;
    body->setMagnetization(m);
    const EarthField earth{47000, -38, 5};
    std::vector<Point3D> stations = stationLine(15.0, 43);
    for (const Point3D& corner : pentagon()) // prism corners and a point on an edge
        stations.emplace_back(20 + corner.x * std::cos(28 * PI / 180),
                              -15 + corner.x * std::sin(28 * PI / 180), -40 + corner.y);
    std::vector<double> x, y, z;
    for (const Point3D& st : stations) {
        x.push_back(st.x);
        y.push_back(st.y);
        z.push_back(st.z);
    }
    for (int threads : {1, 2, 3}) {
        std::vector<double> column(stations.size());
        fieldEffectColumn(*body, FieldKind::magnetic, earth, x.data(), y.data(), z.data(),
                          stations.size(), column.data(), threads);
        for (std::size_t i = 0; i < stations.size(); ++i) {
            const double one = anomaly(*body, earth, stations[i]);
            QVERIFY2(std::memcmp(&column[i], &one, sizeof one) == 0,
                     qPrintable(QString("%1 threads, station %2: %3 vs %4")
                                    .arg(threads)
                                    .arg(i)
                                    .arg(column[i])
                                    .arg(one)));
        }
    }
}

// Every instruction set's section sum against the scalar one, bit for bit, at random stations
// and weights and at the awkward ones: corners, an edge, inside, level with corners.
void TestMagneticKernels::prismLanesEqualTheScalarSumToTheBit() {
    const std::vector<Point3D> corners = pentagon();
    const Point3D centre(15, -25, -30);
    std::vector<Point3D> stations;
    for (const Point3D& c : corners)
        stations.emplace_back(centre.x + c.x, centre.y, centre.z + c.y);
    stations.emplace_back(centre.x - 15, centre.y, centre.z - 70); // on the top edge
    stations.emplace_back(centre.x, centre.y, centre.z - 200);     // inside
    stations.emplace_back(centre.x + 500, centre.y, centre.z - 190);
    std::mt19937 random(41);
    std::uniform_real_distribution<double> spread(-4000, 4000), up(-500, 300), weight(-3, 3);
    for (int i = 0; i < 301; ++i)
        stations.emplace_back(spread(random), 0.2 * spread(random), up(random));
    for (const double azimuth : {0.0, 33.0, -117.0}) {
        const double a = azimuth * PI / 180;
        const double sinA = std::sin(a), cosA = std::cos(a);
        const double alpha = weight(random), beta = weight(random), gamma = weight(random);
        for (const KernelLanes* lanes : supportedKernelLanes()) {
            std::vector<double> out(stations.size());
            lanes->prismSection(stations.data(), stations.size(), centre, sinA, cosA,
                                corners.data(), corners.size(), alpha, beta, gamma, out.data());
            for (std::size_t i = 0; i < stations.size(); ++i) {
                const double dx = stations[i].x - centre.x, dy = stations[i].y - centre.y;
                const double s = cosA * dx - dy * sinA, h = stations[i].z - centre.z;
                const double scalar =
                    polygonSectionSum(s, h, corners.data(), corners.size(), alpha, beta, gamma);
                QVERIFY2(std::memcmp(&out[i], &scalar, sizeof scalar) == 0,
                         qPrintable(QString("%1, station %2: %3 vs %4")
                                        .arg(lanes->name)
                                        .arg(i)
                                        .arg(out[i], 0, 'g', 17)
                                        .arg(scalar, 0, 'g', 17)));
            }
        }
    }
}

void TestMagneticKernels::finitePrismMatchesGmtOkabe_data() {
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("height");
    QTest::addColumn<EarthField>("earth");
    QTest::addColumn<Magnetization>("magnetization");
    Magnetization induced;
    induced.susceptibility = 0.02;
    Magnetization remanent;
    remanent.remanentIntensity = 1.5;
    remanent.remanentInclination = -50;
    remanent.remanentDeclination = 200;
    QTest::newRow("induced, ground") << 0.0 << 0.0 << EarthField{50000, 65, 0} << induced;
    QTest::newRow("induced, oblique field, airborne")
        << 0.0 << 150.0 << EarthField{45000, 40, -15} << induced;
    QTest::newRow("remanent, ground") << 0.0 << 0.0 << EarthField{50000, 65, 10} << remanent;
}

// GMT's gmtgravmag3d (Okabe's method) on the 2.75-D prism cut into triangles. It takes the
// total magnetisation as an intensity and a direction, and stations on the level z = 0, so
// the prism is moved down by the station height instead of the stations up. GMT 6.4 reads the
// field's declination (not the magnetisation's) the other way round from north, projecting on
// (cos I sin D, -cos I cos D, -sin I), so the field is handed over as 180 - D. Only a strike
// running north is compared: for other strikes GMT 6.4's anomaly depends on how the body is
// turned (a prism and the same prism turned with its field and magnetisation disagree), while
// the dipole sums above hold for any strike.
void TestMagneticKernels::finitePrismMatchesGmtOkabe() {
    QFETCH(double, azimuth);
    QFETCH(double, height);
    QFETCH(EarthField, earth);
    QFETCH(Magnetization, magnetization);
    const QString gmt = QStandardPaths::findExecutable("gmt");
    if (gmt.isEmpty())
        QSKIP("GMT is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    PolygonPrismItem prism(nullptr);
    prism.setVertices(pentagon());
    prism.setPosition(Point3D(20, -15, -40));
    prism.setAzimuth(azimuth);
    prism.setStrikeExtent(StrikeExtent{700, 260});
    prism.setMagnetization(magnetization);

    const Vec m = magnetisationOf(magnetization, earth);
    const double intensity = std::sqrt(dot(m, m));
    const double inclination = std::asin(-m[2] / intensity) * 180 / PI;
    const double declination = std::atan2(m[0], m[1]) * 180 / PI;

    // Triangles with their corners clockwise seen from outside, which GMT takes for outward
    // (its gravity of the body below is then positive).
    const StrikeAxes axes(azimuth);
    const std::vector<Point3D> corners = pentagon();
    const auto world = [&](const Point3D& c, double t) {
        return Vec{20 + c.x * axes.across[0] + t * axes.along[0],
                   -15 + c.x * axes.across[1] + t * axes.along[1], -40 + c.y - height};
    };
    QByteArray triangles;
    const auto add = [&](const Vec& a, const Vec& c, const Vec& b) {
        for (const Vec* v : {&a, &b, &c})
            for (double x : *v)
                triangles += QByteArray::number(x, 'g', 17) + ' ';
        triangles += '\n';
    };
    const double ahead = 700, behind = -260;
    const std::size_t n = corners.size();
    for (std::size_t k = 1; k + 1 < n; ++k) {
        add(world(corners[0], ahead), world(corners[k + 1], ahead), world(corners[k], ahead));
        add(world(corners[0], behind), world(corners[k], behind), world(corners[k + 1], behind));
    }
    for (std::size_t k = 0; k < n; ++k) {
        const Point3D &a = corners[k], &b = corners[(k + 1) % n];
        add(world(a, behind), world(b, behind), world(b, ahead));
        add(world(a, behind), world(b, ahead), world(a, ahead));
    }
    QFile raw(dir.filePath("prism.raw"));
    QVERIFY(raw.open(QIODevice::WriteOnly));
    raw.write(triangles);
    raw.close();

    const std::vector<Point3D> stations = stationLine(0.0, 21);
    QFile xy(dir.filePath("stations.txt"));
    QVERIFY(xy.open(QIODevice::WriteOnly));
    for (const Point3D& st : stations)
        xy.write(QByteArray::number(st.x, 'g', 17) + ' ' + QByteArray::number(st.y, 'g', 17) +
                 '\n');
    xy.close();

    QProcess process;
    process.start(gmt, {"gmtgravmag3d", "-Tr" + raw.fileName(), "-F" + xy.fileName(),
                        QString("-H%1/%2/%3/%4/%5")
                            .arg(180 - earth.declination, 0, 'g', 17)
                            .arg(earth.inclination, 0, 'g', 17)
                            .arg(intensity, 0, 'g', 17)
                            .arg(declination, 0, 'g', 17)
                            .arg(inclination, 0, 'g', 17),
                        "--FORMAT_FLOAT_OUT=%.15g"});
    QVERIFY(process.waitForFinished(120000));
    std::vector<double> reference;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 3)
            reference.push_back(fields[2].toDouble() * 1e-9);
    }
    QCOMPARE(reference.size(), stations.size());
    const double scale = largestMagnitude(reference);
    QVERIFY(scale > 1e-9);
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const Point3D st(stations[i].x, stations[i].y, height);
        const double got = anomaly(prism, earth, st);
        QVERIFY2(std::fabs(got - reference[i]) <= 1e-6 * scale,
                 qPrintable(QString("station %1: %2 nT vs GMT %3 nT")
                                .arg(i)
                                .arg(got * 1e9, 0, 'g', 12)
                                .arg(reference[i] * 1e9, 0, 'g', 12)));
    }
}

QTEST_GUILESS_MAIN(TestMagneticKernels)
#include "tst_magnetickernels.moc"
