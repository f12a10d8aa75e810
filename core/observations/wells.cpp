// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/observations/wells.h"

#include "core/files/columnfilereader.h"
#include "core/files/realtext.h"
#include "core/geo/crstransform.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <map>

namespace {
// The "wells" tag followed by its twelve parameters; parse rejects a line with any other count
// before it reads a field.
constexpr int kFieldCount = 13;
// Metres per foot, applied to every length of a file whose unit is 1.
constexpr double kFoot = 0.3048;

// Columns are counted from 1, so 0, a negative number or a non-integer text such as "1.5" gives no
// column.
std::optional<int> columnNumber(const QString& field) {
    bool ok = false;
    const int value = field.toInt(&ok);
    return ok && value >= 1 ? std::optional<int>(value) : std::nullopt;
}

// An empty std::function would throw if called, so callers may pass {} to get no reports.
void report(const WellLineSink& sink, const QString& text) {
    if (sink)
        sink(text);
}
} // namespace

// Starts from 0, so a well without tops, or with tops only above the collar (negative depths), has
// a total depth of 0; the order of the tops does not matter.
double Well::totalDepth() const {
    double deepest = 0.0;
    for (const WellTop& top : tops)
        deepest = std::max(deepest, top.depth);
    return deepest;
}

namespace wellline {

QString tag() {
    return QStringLiteral("wells");
}

// Fields are checked in order: 1 is the path, 2 the distance, 3 and 4 the delimiter and header
// rows, 5 to 10 the six columns, 11 the unit and 12 the CRS. The first failure sets `problem` and
// gives nothing; `problem` is left untouched on success.
std::optional<WellSource> parse(const QStringList& f, QString& problem) {
    if (f.size() != kFieldCount || f.at(0) != tag()) {
        problem = QStringLiteral("wells must have 12 parameters: the file, the distance from a "
                                 "section's line, the delimiter, the header rows, the columns "
                                 "of the well name, x, y, collar elevation, depth and "
                                 "formation, the unit and the coordinate system");
        return std::nullopt;
    }
    WellSource s;
    s.path = f.at(1);
    // `ok` is reused by every conversion below, each of which sets it afresh.
    bool ok = false;
    s.showWithin = f.at(2).toDouble(&ok);
    // NaN, infinity and negative distances are refused; 0 is allowed.
    if (!ok || !std::isfinite(s.showWithin) || s.showWithin < 0.0) {
        problem = QStringLiteral("wells: the distance must be a number of metres from 0 up");
        return std::nullopt;
    }
    const auto delimiter = delimiterFromName(f.at(3));
    const int headerRows = f.at(4).toInt(&ok);
    if (!delimiter || !ok || headerRows < 0) {
        problem = QStringLiteral("wells: the delimiter must be tab, comma, semicolon or space "
                                 "and the header rows a number from 0 up");
        return std::nullopt;
    }
    // In the order of the line: name, x, y, collar elevation, depth, formation.
    std::optional<int> columns[6];
    for (int i = 0; i < 6; ++i)
        columns[i] = columnNumber(f.at(5 + i));
    // The lambda turns each optional into a bool, so a single column without a number refuses the
    // line.
    if (!std::all_of(std::begin(columns), std::end(columns), [](auto c) { return c; })) {
        problem = QStringLiteral("wells: the columns must be numbers from 1 up");
        return std::nullopt;
    }
    const int unit = f.at(11).toInt(&ok);
    if (!ok || (unit != 0 && unit != 1)) {
        problem = QStringLiteral("wells: the unit must be 0 (m) or 1 (ft)");
        return std::nullopt;
    }
    if (f.at(12) != QLatin1String("-") && !isEpsgCode(f.at(12))) {
        problem = QStringLiteral("wells: the coordinate system must be an EPSG code or -");
        return std::nullopt;
    }
    // The depth goes into the layout's g column, so the shared column reader reads it as the row's
    // value; name and formation stay outside ColumnLayout because that reader does not know them.
    ColumnLayout& c = s.layout.columns;
    c.delimiter = *delimiter;
    c.headerRows = headerRows;
    s.layout.name = *columns[0];
    c.x = *columns[1];
    c.y = *columns[2];
    c.z = *columns[3];
    c.g = *columns[4];
    s.layout.formation = *columns[5];
    // "-" is kept as an empty CRS, which placeCollars takes as x and y already in the project's
    // frame; format writes it back as "-", so a line survives a parse and format unchanged.
    c.crs = f.at(12) == QLatin1String("-") ? QString() : f.at(12);
    s.distanceUnit = unit;
    return s;
}

// The inverse of parse, with the same field order, joined by tabs.
QString format(const WellSource& s) {
    const ColumnLayout& c = s.layout.columns;
    return QStringList{tag(),
                       s.path,
                       realText(s.showWithin, 12),
                       delimiterName(c.delimiter),
                       QString::number(c.headerRows),
                       QString::number(s.layout.name),
                       QString::number(c.x),
                       QString::number(c.y),
                       QString::number(c.z),
                       QString::number(c.g),
                       QString::number(s.layout.formation),
                       QString::number(s.distanceUnit),
                       c.crs.isEmpty() ? QStringLiteral("-") : c.crs}
        .join(QLatin1Char('\t'));
}

} // namespace wellline

namespace {
// One row's top, in the file's units and frame.
struct TopRow {
    // The name as written, trimmed; rows with the same name form one well.
    QString well;
    Point3D collar;
    WellTop top;
    // The row's line number in the file, counted from 1 with the header rows, for the skip
    // reports.
    int line = 0;
};

// The row's top, or why it gives none.
std::optional<TopRow> parseTopRow(const QString& line, const WellColumns& layout, QString& why) {
    // parseRow reads x, y, collar and depth through the layout; the split is needed only for the
    // name and formation columns, which that reader does not take.
    const ColumnLayout& c = layout.columns;
    const ColumnRow row = ColumnFileReader::parseRow(line, c);
    const QStringList fields = ColumnFileReader::splitFields(line, c.delimiter);
    // A blank line leaves `why` empty, so the caller neither counts nor reports it.
    if (row.outcome == RowOutcome::blank)
        return std::nullopt;
    // stationNoValue means x, y and the collar were read but the depth (the g column) was not.
    if (row.outcome != RowOutcome::station ||
        std::max(layout.name, layout.formation) > fields.size()) {
        why = row.outcome == RowOutcome::stationNoValue
                  ? QStringLiteral("its depth is no number")
                  : QStringLiteral("a column is missing or x, y or the collar is no number");
        return std::nullopt;
    }
    TopRow top;
    top.well = fields.at(layout.name - 1).trimmed();
    if (top.well.isEmpty()) {
        why = QStringLiteral("it names no well");
        return std::nullopt;
    }
    top.collar = row.point;
    // Still in the file's unit; placeCollars turns it into metres.
    top.top.depth = row.gravity;
    top.top.formation = fields.at(layout.formation - 1).trimmed();
    return top;
}

// Moves the collars into the project's frame; false, with the reason, when they cannot be.
bool placeCollars(std::vector<TopRow>& rows, const WellSource& source, const QString& projectCrs,
                  QString& problem, const WellLineSink& sink) {
    // Collar elevation and depth are always scaled to metres; x and y only without a CRS, since a
    // transform takes them in the CRS's own unit. For example, a depth of 100 ft becomes 30.48 m.
    const ColumnLayout& c = source.layout.columns;
    const double factor = source.distanceUnit == 1 ? kFoot : 1.0;
    for (TopRow& row : rows) {
        row.collar.z *= factor;
        row.top.depth *= factor;
        if (c.crs.isEmpty()) {
            row.collar.x *= factor;
            row.collar.y *= factor;
        }
    }
    if (c.crs.isEmpty())
        return true;
    // The rows are already scaled at this point, but the caller uses none of them once false is
    // returned.
    if (projectCrs.isEmpty()) {
        problem = QStringLiteral("Wells given in %1 need a coordinate system for the project, "
                                 "and it has none.")
                      .arg(c.crs);
        return false;
    }
    const CrsTransform transform(c.crs, projectCrs);
    if (!transform.isValid()) {
        problem = transform.error();
        return false;
    }
    // All collars go through the transform in one call; only x and y are taken from it, and the
    // elevation stays as read.
    std::vector<Point3D> points;
    for (const TopRow& row : rows)
        points.push_back(row.collar);
    transform.transform(points);
    std::vector<TopRow> placed;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A collar the transform could not place comes back with a NaN x; its row is reported with
        // its file line and dropped, and the other rows keep their order.
        if (std::isnan(points[i].x)) {
            report(sink, QStringLiteral("\tRow %1 skipped: its coordinates could not be "
                                        "transformed to %2.")
                             .arg(rows[i].line)
                             .arg(projectCrs));
            continue;
        }
        placed.push_back(rows[i]);
        placed.back().collar.x = points[i].x;
        placed.back().collar.y = points[i].y;
    }
    rows = std::move(placed);
    return true;
}
} // namespace

// opened is true here because the stream exists; readWellFile leaves it false only when the file
// will not open. Lines are counted from 1, and header rows are skipped by count, blank ones
// included.
WellFileContent readWellStream(QTextStream& in, const WellSource& source, const QString& projectCrs,
                               const WellLineSink& sink) {
    WellFileContent content;
    content.opened = true;
    std::vector<TopRow> rows;
    QString line;
    int number = 0;
    while (in.readLineInto(&line)) {
        ++number;
        if (number <= source.layout.columns.headerRows)
            continue;
        QString why;
        std::optional<TopRow> row = parseTopRow(line, source.layout, why);
        // Rows are kept with their line numbers; rows skipped with a reason are counted and
        // reported, while blank ones are neither.
        if (row) {
            row->line = number;
            rows.push_back(std::move(*row));
        } else if (!why.isEmpty()) {
            ++content.skippedRows;
            report(sink,
                   QStringLiteral("\tRow %1 of the well file skipped: %2.").arg(number).arg(why));
        }
    }
    // On failure the content keeps its skippedRows and the reason, and has no wells or tops.
    if (!placeCollars(rows, source, projectCrs, content.problem, sink))
        return content;
    // Maps a well's name to its place in content.wells, so wells keep the order of their first
    // rows. For example, rows for A, B, A make wells A (two tops) and B.
    std::map<QString, std::size_t> index;
    for (const TopRow& row : rows) {
        auto found = index.find(row.well);
        if (found == index.end()) {
            // Only a well's first row sets its position and collar; later rows of the same well
            // add tops and their collars are ignored.
            found = index.emplace(row.well, content.wells.size()).first;
            Well well;
            well.name = row.well;
            well.x = row.collar.x;
            well.y = row.collar.y;
            well.collar = row.collar.z;
            content.wells.push_back(well);
        }
        content.wells[found->second].tops.push_back(row.top);
        ++content.tops;
    }
    // stable_sort, so tops at equal depths keep their file order.
    for (Well& well : content.wells)
        std::stable_sort(well.tops.begin(), well.tops.end(),
                         [](const WellTop& a, const WellTop& b) { return a.depth < b.depth; });
    // Also covers rows that were all dropped by the transform; a reason from placeCollars is not
    // overwritten.
    if (content.wells.empty() && content.problem.isEmpty())
        content.problem = QStringLiteral("No row gives a well top with these columns.");
    return content;
}

WellFileContent readWellFile(const QString& path, const WellSource& source,
                             const QString& projectCrs, const WellLineSink& sink) {
    QFile file(path);
    // On failure, opened stays false and the problem names the path.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        WellFileContent content;
        content.problem = QStringLiteral("The well file %1 could not be opened.").arg(path);
        return content;
    }
    QTextStream in(&file);
    return readWellStream(in, source, projectCrs, sink);
}

std::vector<WellInSection> wellsNearSection(const std::vector<Well>& wells,
                                            const SectionGeometry& g, double within) {
    // The signed distance is the cross product of the line's direction with the vector from its
    // start, divided by the length. For a line from (0,0) to (10,0) and a well at (3,2), this
    // gives (10*2 - 0*3)/10 = 2, to the left.
    const double dx = g.x2 - g.x1, dy = g.y2 - g.y1;
    const double length = std::hypot(dx, dy);
    std::vector<WellInSection> near;
    for (const Well& well : wells) {
        const double wx = well.x - g.x1, wy = well.y - g.y1;
        // Left of the direction is positive; a line without length has no sides.
        const double offset = length > 0.0 ? (dx * wy - dy * wx) / length : std::hypot(wx, wy);
        // Written as a negation, so a NaN offset or a NaN `within` skips the well.
        if (!(std::abs(offset) <= within))
            continue;
        // The pointer refers into `wells`, so the result is valid only while that vector is
        // neither changed nor destroyed.
        near.push_back({&well, g.alongLineDistance(well.x, well.y), offset});
    }
    return near;
}
