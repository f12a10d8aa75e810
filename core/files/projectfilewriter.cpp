// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/projectfilewriter.h"

#include "core/files/realtext.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"

#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <cmath>

namespace {
// Item values keep 12 significant digits so a saved body reads back as it was.
QString itemReal(double value) {
    return realText(value, 12);
}

// The offset is written with the 6 digits it always had.
QString viewReal(double value) {
    return realText(value, 6);
}

// Cross-section end points may be map coordinates (a northing of 5216379.49 m), where 6 digits
// would move the line by metres. A value that 6 digits hold exactly is written as it always
// was, so existing projects keep their bytes.
QString sectionReal(double value) {
    // Six significant digits are tried first and kept only when they read back to the same double.
    // For example, 250.5 reads back equal and keeps its six-digit text. 5216379.49 reads back as
    // 5216380, so the twelve-digit form is used instead.
    const QString six = realText(value, 6);
    return six.toDouble() == value ? six : realText(value, 12);
}

QString boolean(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Each record is its fields joined by tabs, with the line end added here, so callers can
// concatenate lines directly.
QString line(const QStringList& fields) {
    return fields.join(QLatin1Char('\t')) + '\n';
}

// One line per field whose regional is more than the constant; the gravity one is named by
// its degree alone, as it has always been the field of the program.
QString regionalLines(const ProjectOffsetRecord& offset) {
    // Fields are written in a fixed order: gravity, then gradient, then magnetic. A field whose
    // regional is constant gets no line at all.
    QString text;
    for (FieldKind kind : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic}) {
        const RegionalField& regional = offset.regional.of(kind);
        if (regional.isConstant())
            continue;
        QStringList fields{QStringLiteral("regional")};
        if (kind != FieldKind::gravity)
            fields << RegionalFields::fieldName(kind);
        fields << QString::number(regional.degree);
        // Coefficients are written only for a trend typed by the user. An untyped one carries its
        // degree alone, which marks it as fitted together with the offset.
        if (offset.regionalTyped[static_cast<size_t>(kind)]) {
            // Exactly termCount values are written. Any term that the coefficient vector does not
            // hold is written as 0.0, so the line never comes up short.
            for (int k = 0; k < regional.termCount(); ++k) {
                const auto at = static_cast<size_t>(k);
                fields << itemReal(at < regional.coefficients.size() ? regional.coefficients[at]
                                                                     : 0.0);
            }
        }
        text += line(fields);
    }
    return text;
}

// These are the five leading fields shared by every body record: keyword, name, active, visible
// and colour.
QStringList commonFields(const char* keyword, const MassItem& item) {
    return {QLatin1String(keyword), item.getName(), boolean(item.isActive()),
            boolean(item.isVisible()), item.getColor().name()};
}

QStringList positionFields(const Point3D& p) {
    return {itemReal(p.x), itemReal(p.y), itemReal(p.z)};
}

QString strikeLength(double metres) {
    // Each side is written separately, so one end may be "inf" while the other is a finite length
    // in metres.
    return std::isinf(metres) ? QStringLiteral("inf") : itemReal(metres);
}

// A finite body's strike line follows its record. A body infinite both ways has none, so a
// project of two-dimensional bodies is written exactly as it always was.
QString strikeLine(const StrikeExtent& extent) {
    if (extent.isInfinite())
        return QString();
    return line(
        {QStringLiteral("strike"), strikeLength(extent.ahead), strikeLength(extent.behind)});
}
// A body that is magnetic, or has been given a volume per cloud point, has the line; any other
// has none, so a project without magnetics is written as it always was.
QString magnetizationLine(const MassItem& item) {
    const Magnetization& m = item.getMagnetization();
    // A magnetization equal to the default-constructed one counts as non-magnetic and gets no
    // line.
    if (m == Magnetization())
        return QString();
    QStringList fields{QStringLiteral("magnetization"), itemReal(m.susceptibility),
                       itemReal(m.remanentIntensity), itemReal(m.remanentInclination),
                       itemReal(m.remanentDeclination)};
    // Only clouds get the sixth value, so a cloud's magnetization line has one more field than any
    // other body's.
    if (dynamic_cast<const CloudItem*>(&item))
        fields << itemReal(m.volumePerPoint);
    return line(fields);
}

// An unreadable field line takes precedence over the parsed values, so it goes back to disk
// unchanged.
QString fieldLine(const ProjectObservationSetRecord& set) {
    if (!set.unreadFieldLine.isEmpty())
        return set.unreadFieldLine + '\n';
    switch (set.field) {
    // Gravity is the default when there is no field line, so writing none keeps the record
    // minimal.
    case FieldKind::gravity:
        return QString();
    case FieldKind::gradient:
        return line({QStringLiteral("field"), QStringLiteral("gradient")});
    case FieldKind::magnetic:
        return line({QStringLiteral("field"), QStringLiteral("magnetic"),
                     itemReal(set.earthField.intensity), itemReal(set.earthField.inclination),
                     itemReal(set.earthField.declination)});
    }
    // This is reached only if the field holds a value outside the three enumerators.
    return QString();
}

// Values in the field's own unit (E, nT), stored in SI.
QString fieldOffsetLine(const char* field, double offset) {
    // An offset of exactly zero writes nothing, matching the record's default.
    if (offset == 0.0)
        return QString();
    // Dividing by 1e-9 turns the stored SI value into E or nT. For example, a magnetic offset of
    // 2e-9 T is written as 2.
    return line({QStringLiteral("fieldoffset"), QLatin1String(field), itemReal(offset / 1e-9)});
}
} // namespace

QString ProjectFileWriter::massItemLines(const MassItem& item) {
    // The magnetization line always comes after everything bodyLines writes, including any strike
    // line.
    return bodyLines(item) + magnetizationLine(item);
}

QString ProjectFileWriter::bodyLines(const MassItem& item) {
    // Each known kind is tried in turn. An item of none of the four kinds produces no record line,
    // though its magnetization line may still be added.
    if (auto* sphere = dynamic_cast<const SphereItem*>(&item)) {
        QStringList fields = commonFields("SphereItem", item);
        fields << itemReal(sphere->getDensity()) << positionFields(sphere->getPosition())
               << itemReal(sphere->getRadius());
        return line(fields);
    }
    if (auto* cylinder = dynamic_cast<const CylinderItem*>(&item)) {
        QStringList fields = commonFields("CylinderItem", item);
        fields << itemReal(cylinder->getDensity()) << positionFields(cylinder->getPosition())
               << itemReal(cylinder->getAzimuth()) << itemReal(cylinder->getRadius());
        return line(fields) + strikeLine(cylinder->getStrikeExtent());
    }
    if (auto* cloud = dynamic_cast<const CloudItem*>(&item)) {
        QStringList fields = commonFields("CloudItem", item);
        // A cloud record has no density: it holds its source path, the source unit code and the
        // point mass instead.
        fields << cloud->getSource() << QString::number(cloud->getSourceUnit())
               << itemReal(cloud->getPointMass()) << positionFields(cloud->getPosition());
        return line(fields);
    }
    if (auto* prism = dynamic_cast<const PolygonPrismItem*>(&item)) {
        QStringList fields = commonFields("PolygonPrismItem", item);
        fields << itemReal(prism->getDensity()) << positionFields(prism->getPosition())
               << itemReal(prism->getAzimuth());
        QString text = line(fields);
        // Only x and y are written for each vertex. Vertices read back get z = 0.
        for (const Point3D& vertex : prism->vertexList())
            text += line({QStringLiteral("vertex"), itemReal(vertex.x), itemReal(vertex.y)});
        // The closing "endvertices" is written even when there are no vertices, so the vertex
        // block always ends before the strike line.
        return text + QStringLiteral("endvertices\n") + strikeLine(prism->getStrikeExtent());
    }
    return QString();
}

QString ProjectFileWriter::observationSetLines(const ProjectObservationSetRecord& set) {
    QString text =
        line({QStringLiteral("ObservationSet"), set.name, set.source,
              QString::number(set.fileGravityUnit), QString::number(set.fileDistanceUnit)});
    // The kept lines replace everything the record's values would produce, so a set that could not
    // be loaded keeps lines this writer does not know about.
    if (set.writeAsRead) {
        for (const QString& kept : set.linesAsRead)
            text += kept + QLatin1Char('\n');
        return text;
    }
    if (set.columns) {
        const ColumnLayout& c = *set.columns;
        // An empty frame code is written as "-" so that the line's last field is never empty.
        text += line({QStringLiteral("columns"), delimiterName(c.delimiter),
                      QString::number(c.headerRows), QString::number(c.x), QString::number(c.y),
                      QString::number(c.z), QString::number(c.g),
                      c.crs.isEmpty() ? QStringLiteral("-") : c.crs});
    }
    text += fieldLine(set);
    if (set.noise)
        text += line({QStringLiteral("noise"), itemReal(*set.noise)});
    return text;
}

QString ProjectFileWriter::crossSectionLine(const ProjectCrossSectionRecord& r) {
    // A missing set index is written as -1 and any other missing value as 0, so the line always
    // has fifteen fields.
    return line({QStringLiteral("CrossSection"),
                 QString::number(r.observationSetIndex.value_or(-1)), boolean(r.automaticBounds),
                 sectionReal(r.x1.value_or(0)), sectionReal(r.x2.value_or(0)),
                 sectionReal(r.y1.value_or(0)), sectionReal(r.y2.value_or(0)),
                 boolean(r.automaticYAxis), sectionReal(r.ylow.value_or(0)),
                 sectionReal(r.yhigh.value_or(0)), sectionReal(r.ytick0.value_or(0)),
                 sectionReal(r.ytickinterval.value_or(0)), sectionReal(r.xmin.value_or(0)),
                 sectionReal(r.xmax.value_or(0)), sectionReal(r.realzoffset.value_or(0))});
}

QString ProjectFileWriter::crossSectionTaggedLines(const ProjectCrossSectionRecord& r) {
    // An empty text from lineText() means there is no backdrop, and no line is written for it.
    const QString backdrop = r.backdrop.lineText();
    QString text = backdrop.isEmpty() ? QString() : backdrop + '\n';
    if (r.secondSetIndex)
        text += line({QStringLiteral("secondset"), QString::number(*r.secondSetIndex)});
    // A hand-set second axis is written only together with its second set, so an axis without a
    // set is dropped.
    if (r.secondSetIndex && r.secondYAxis)
        text += line({QStringLiteral("secondyaxis"), sectionReal(r.secondYAxis->ylow),
                      sectionReal(r.secondYAxis->yhigh), sectionReal(r.secondYAxis->ytick0),
                      sectionReal(r.secondYAxis->ytickinterval)});
    return text;
}

// Sections are written in a fixed order: HEADER, MASS, OBSERVATION SETS, CROSS SECTIONS, END.
// Cross-section and offset-anchor indices refer to positions in observationSets, so that vector's
// order must match the indices.
QString ProjectFileWriter::projectText(const ProjectContent& content) {
    const ProjectDisplayUnitsRecord& units = content.displayUnits;
    const ProjectOffsetRecord& offset = content.offset;
    QString text = QStringLiteral("HEADER\n");
    text += line({QStringLiteral("displayunits"), QString::number(units.gravity),
                  QString::number(units.distance), QString::number(units.density),
                  QString::number(units.mass)});
    text += line({QStringLiteral("offset"), QString::number(offset.mode),
                  QString::number(offset.anchorSetIndex), QString::number(offset.anchorPointIndex),
                  viewReal(offset.manualOffset)});
    text += regionalLines(offset);
    text += fieldOffsetLine("gradient", offset.manualGradientOffset);
    text += fieldOffsetLine("magnetic", offset.manualMagneticOffset);
    if (!content.crs.isEmpty())
        text += line({QStringLiteral("crs"), content.crs});
    if (content.wells)
        text += wellline::format(*content.wells) + '\n';
    text += QStringLiteral("MASS\n");
    for (const MassItem* item : content.massItems)
        text += massItemLines(*item);
    text += QStringLiteral("OBSERVATION SETS\n");
    for (const ProjectObservationSetRecord& set : content.observationSets)
        text += observationSetLines(set);
    text += QStringLiteral("CROSS SECTIONS\n");
    for (const ProjectCrossSectionRecord& section : content.crossSections)
        text += crossSectionLine(section) + crossSectionTaggedLines(section);
    return text + QStringLiteral("END\n");
}

// An empty source, an absolute path and the "[invalid source]" marker are all returned untouched.
QString ProjectFileWriter::rebasedSource(const QString& source, const QDir& from, const QDir& to) {
    if (source.isEmpty() || QDir::isAbsolutePath(source) ||
        source == QLatin1String("[invalid source]"))
        return source;
    // Both folders are compared after cleaning, so "x/." and "x" count as the same folder and the
    // source stays exactly as given.
    if (QDir::cleanPath(from.absolutePath()) == QDir::cleanPath(to.absolutePath()))
        return source;
    // The source is resolved against `from`, then made relative to `to`. For example, "data/g.txt"
    // moved from /p/a to /p/b becomes "../a/data/g.txt".
    return to.relativeFilePath(QDir::cleanPath(from.absoluteFilePath(source)));
}

bool ProjectFileWriter::writeFile(const QString& path, const QString& text) {
    // QSaveFile writes to a temporary file beside `path`, and the target is left alone until
    // commit().
    QSaveFile file(path);
    // Text mode lets the platform's line-end convention apply to the "\n" endings.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << text;
    out.flush();
    // Stream errors are checked before committing, so a partly written temporary file is discarded
    // rather than renamed over the target.
    if (out.status() != QTextStream::Ok) {
        file.cancelWriting();
        return false;
    }
    // commit() performs the replacement itself and returns false if that step fails.
    return file.commit();
}
