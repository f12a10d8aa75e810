// SPDX-License-Identifier: GPL-3.0-or-later

#include "figure/figurecontent.h"

#include "core/document/projectdocument.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/model/strikeextent.h"
#include "core/observations/stationset.h"
#include "core/section/scenegeometry.h"
#include "core/section/sectiongeometry.h"

#include <QDateTime>
#include <QPolygonF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Only the end points are copied; the margins, range and scene width keep their defaults, so only
// the along-line projection of this geometry is used here.
SectionGeometry sectionOf(const FigureLine& line) {
    SectionGeometry g;
    g.x1 = line.x1;
    g.y1 = line.y1;
    g.x2 = line.x2;
    g.y2 = line.y2;
    return g;
}

// Direction of the line in map coordinates, in radians from the x axis (-π to π). It is added to
// each body's azimuth to orient cylinders and prisms.
double lineDirection(const FigureLine& line) {
    return std::atan2(line.y2 - line.y1, line.x2 - line.x1);
}

// The along-line part of a horizontal offset (dx, dy), measured from the start point as the
// drawing in the program does, so that a body sits where the program shows it.
double alongLine(const SectionGeometry& g, double dx, double dy) {
    // Example: for a line from (0, 0) to (10, 0), the offset (3, 4) gives 3.
    return g.alongLineDistance(g.x1 + dx, g.y1 + dy);
}

// An ellipse of half width `halfWidth`, half height `halfHeight` about `centre`.
void addEllipse(QPainterPath& path, QPointF centre, double halfWidth, double halfHeight) {
    path.addEllipse(centre, halfWidth, halfHeight);
}

// Passes the line direction plus the cylinder's azimuth, in radians, to
// scenegeometry::cylinderOutline. The path is an end ellipse of half height r, and when the band
// length is positive also a band and a second end ellipse half a band either side of the axis.
// Winding fill and simplified merge these into one outline.
QPainterPath cylinderOutline(const CylinderItem& cylinder, QPointF axis, double theta) {
    // A negative radius draws the same as its magnitude.
    const double r = std::fabs(cylinder.getRadius());
    const scenegeometry::CylinderOutline o =
        scenegeometry::cylinderOutline(theta + cylinder.getAzimuthRadians(), r);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const double half = o.bandLength / 2;
    addEllipse(path, axis + QPointF(-half, 0), o.endHalfWidth, r);
    if (half > 0) {
        path.addRect(QRectF(axis.x() - half, axis.y() - r, o.bandLength, 2 * r));
        addEllipse(path, axis + QPointF(half, 0), o.endHalfWidth, r);
    }
    return path.simplified();
}

// Both faces of a prism, as the program draws an oblique one; a prism across the line has
// them on top of each other.
QPainterPath prismOutline(const PolygonPrismItem& prism, const SectionGeometry& g, QPointF axis,
                          double theta) {
    const double alpha = prism.getAzimuthRadians();
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    QPolygonF polygon;
    for (const Point3D& v : prism.vertexList())
        polygon << axis + QPointF(alongLine(g, v.x * ca, -v.x * sa), v.y);
    QPainterPath path;
    // Fewer than three vertices give an empty outline.
    if (polygon.size() < 3)
        return path;
    const QRectF bounds = polygon.boundingRect();
    // The face shift depends on the combined angle and the polygon's larger extent. Each face
    // moves half of it, left and right, so the pair stays centred; a zero shift leaves one face.
    const double shift =
        scenegeometry::prismFaceShift(theta + alpha, std::max(bounds.width(), bounds.height()));
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(polygon.translated(-shift / 2, 0));
    path.closeSubpath();
    if (shift > 0) {
        path.addPolygon(polygon.translated(shift / 2, 0));
        path.closeSubpath();
    }
    return path;
}

QString densityText(const MassItem& item) {
    // A cloud is described by its mass per point; every other body by its density.
    if (auto* cloud = dynamic_cast<const CloudItem*>(&item))
        return QStringLiteral("mass %1 %2 per point")
            .arg(figureNumber(massToDisplay(cloud->getPointMass())), figureUnit(massUnitLabel()));
    return QStringLiteral("density %1 %2")
        .arg(figureNumber(densityToDisplay(item.getDensity())), figureUnit(densityUnitLabel()));
}

QStringList propertiesOf(const MassItem& item) {
    QStringList lines{densityText(item)};
    const Magnetization& m = item.getMagnetization();
    // Zero susceptibility or zero remanence leaves its line out.
    if (m.susceptibility != 0.0)
        lines << QStringLiteral("susceptibility %1 SI").arg(figureNumber(m.susceptibility));
    if (m.remanentIntensity != 0.0)
        lines << QStringLiteral("remanence %1 A/m, I %2\u00b0, D %3\u00b0")
                     .arg(figureNumber(m.remanentIntensity), figureNumber(m.remanentInclination, 3),
                          figureNumber(m.remanentDeclination, 3));
    StrikeExtent extent;
    // Only prisms and cylinders carry a strike extent; other bodies use a default-constructed one,
    // and an empty label adds no line.
    if (auto* prism = dynamic_cast<const PolygonPrismItem*>(&item))
        extent = prism->getStrikeExtent();
    else if (auto* cylinder = dynamic_cast<const CylinderItem*>(&item))
        extent = cylinder->getStrikeExtent();
    const QString strike = strikeExtentLabel(extent);
    if (!strike.isEmpty())
        lines << strike;
    return lines;
}

FigureBody bodyOf(const MassItem& item, const SectionGeometry& g, double theta) {
    FigureBody body;
    body.name = ProjectDocument::displayName(&item);
    body.color = item.getColor();
    body.properties = propertiesOf(item);
    const Point3D p = item.getPosition();
    // The body's centre is projected to its along-line distance, with z as the vertical
    // coordinate.
    const QPointF at(g.alongLineDistance(p.x, p.y), p.z);
    if (auto* sphere = dynamic_cast<const SphereItem*>(&item)) {
        const double r = std::fabs(sphere->getRadius());
        addEllipse(body.outline, at, r, r);
    } else if (auto* cylinder = dynamic_cast<const CylinderItem*>(&item)) {
        body.outline = cylinderOutline(*cylinder, at, theta);
    } else if (auto* prism = dynamic_cast<const PolygonPrismItem*>(&item)) {
        body.outline = prismOutline(*prism, g, at, theta);
    } else if (auto* cloud = dynamic_cast<const CloudItem*>(&item)) {
        // Clouds give dots, not an outline: each point's horizontal offset is projected and its z
        // added to the centre's. A body of any other type gets neither.
        for (const Point3D& q : cloud->pointList())
            body.dots.emplace_back(at.x() + alongLine(g, q.x, q.y), at.y() + q.z);
    }
    return body;
}

} // namespace

QRectF FigureBody::extent() const {
    // The outline's bounds when there is an outline, otherwise the bounds of the dots (an empty
    // rectangle when there are none).
    if (!outline.isEmpty())
        return outline.boundingRect();
    return QPolygonF(QVector<QPointF>(dots.begin(), dots.end())).boundingRect();
}

FigureContent figureContentOf(const ProjectDocument& document, const StationSet* set,
                              const FigureLine& line, double sLow, double sHigh) {
    FigureContent content;
    content.line = line;
    content.sLow = sLow;
    content.sHigh = sHigh;
    content.date = figureDate();
    const SectionGeometry g = sectionOf(line);
    // Profile data is filled only for a loaded set; otherwise the figure holds the bodies alone.
    if (set && set->isLoaded()) {
        FigureProfile profile = figureProfileOf(*set, line);
        content.setName = profile.setName;
        content.field = profile.field;
        content.fieldTitle = figureFieldTitle(profile.field);
        content.measured = std::move(profile.measured);
        content.modeled = std::move(profile.modeled);
        content.regional = std::move(profile.regional);
        content.distances = std::move(profile.distances);
        content.misfit = profile.misfit;
        const std::vector<Point3D>& points = set->pointList();
        // Pairs each distance with its station's z, up to the shorter of the two lists.
        for (std::size_t i = 0; i < points.size() && i < content.distances.size(); ++i)
            content.stations.emplace_back(content.distances[i], points[i].z);
    }
    const double theta = lineDirection(line);
    const std::vector<MassItem*>& items = document.massItems();
    // The first body of the list lies on top, so it is drawn last.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const MassItem* item = *it;
        if (item && item->isVisible() && item->isActive())
            content.bodies.push_back(bodyOf(*item, g, theta));
    }
    return content;
}

FigureProfile figureProfileOf(const StationSet& set, const FigureLine& line) {
    FigureProfile profile;
    profile.setName = set.getName();
    profile.field = set.getField();
    // An unloaded set yields its name and field only.
    if (!set.isLoaded())
        return profile;
    profile.measured = set.empiricalList();
    profile.modeled = set.getModeledGravities();
    profile.regional = set.regionalCurve();
    const SectionGeometry g = sectionOf(line);
    for (const Point3D& p : set.pointList()) {
        profile.distances.push_back(g.alongLineDistance(p.x, p.y));
        profile.stations.emplace_back(profile.distances.back(), p.z);
    }
    // The misfit is left at its default when the set has no points.
    if (!profile.distances.empty())
        profile.misfit = misfitOf(profile.measured, profile.modeled);
    return profile;
}

// Gravity keeps the word its figures always had; the others are known by their symbols.
QString figureFieldTitle(FieldKind field) {
    return field == FieldKind::gravity ? QStringLiteral("Gravity") : fieldSymbol(field);
}

// Example: {120, 480, NaN} gives farthest 480 and pad 9.6, so the range is (-9.6, 489.6).
std::pair<double, double> automaticFigureRange(const std::vector<double>& distances) {
    double farthest = -std::numeric_limits<double>::infinity();
    for (double s : distances)
        if (std::isfinite(s))
            farthest = std::max(farthest, s);
    // No finite positive distance gives the range 0 to 1.
    if (!std::isfinite(farthest) || farthest <= 0.0)
        return {0.0, 1.0};
    const double pad = farthest * 0.02;
    return {-pad, farthest + pad};
}

FigureLine lineThroughStations(const StationSet& set) {
    FigureLine line;
    const std::vector<Point3D>& points = set.pointList();
    // The line runs from the first station to the last; with no stations the FigureLine defaults
    // stay.
    if (!points.empty()) {
        line.x1 = points.front().x;
        line.y1 = points.front().y;
        line.x2 = points.back().x;
        line.y2 = points.back().y;
    }
    return line;
}

QString figureDate() {
    bool ok = false;
    // When SOURCE_DATE_EPOCH parses as a number, the date comes from it in UTC and is the same on
    // every run; otherwise it is today's local date.
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    const QDate date =
        ok ? QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC).date() : QDate::currentDate();
    return date.toString(Qt::ISODate);
}

QString figureNumber(double value, int digits) {
    if (!std::isfinite(value))
        return QStringLiteral("?");
    const double size = std::fabs(value);
    // Zero and magnitudes from 1e-3 up to 1e6 stay plain. Precision covers at least every integer
    // digit: 45678.9 with 3 digits uses 5 and gives "45679".
    if (size == 0.0 || (size >= 1e-3 && size < 1e6))
        return QString::number(value, 'g', std::max(digits, int(std::floor(std::log10(size))) + 1));
    // 1.52e+06 becomes 1.52×10⁶.
    const QString text = QString::number(value, 'e', digits - 1);
    // Example: 0.00025 with 3 digits gives "2.50e-04". The mantissa becomes "2.5", and toInt reads
    // the exponent as -4, giving "2.5×10⁻⁴".
    const int e = text.indexOf(QLatin1Char('e'));
    QString mantissa = text.left(e);
    // Trailing zeros are stripped only after a decimal point, so an integer mantissa is left
    // alone.
    if (mantissa.contains(QLatin1Char('.'))) {
        mantissa.remove(QRegularExpression(QStringLiteral("0+$")));
        mantissa.remove(QRegularExpression(QStringLiteral("\\.$")));
    }
    static const QString superscripts = QStringLiteral("\u2070\u00b9\u00b2\u00b3\u2074\u2075"
                                                       "\u2076\u2077\u2078\u2079");
    QString exponent;
    for (QChar c : QString::number(text.mid(e + 1).toInt()))
        exponent += c == QLatin1Char('-') ? QChar(0x207b) : superscripts.at(c.digitValue());
    return mantissa + QStringLiteral("\u00d710") + exponent;
}

QString figureUnit(const QString& unit) {
    QString text = unit;
    // Example: "kg/m^3" becomes "kg/m³"; other carets stay as written.
    text.replace(QStringLiteral("^2"), QStringLiteral("\u00b2"));
    text.replace(QStringLiteral("^3"), QStringLiteral("\u00b3"));
    return text;
}
