// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/projectfilereader.h"

#include "core/files/projectreadersink.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/earthfield.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"

#include <QColor>
#include <QTextStream>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace {
// The separator of every line the reader splits. A line without a tab splits into a single field,
// and so does an empty line (one empty field), so fields.at(0) is always present.
const QChar tab = QLatin1Char('\t');

// Gives nothing when Qt cannot read the field as an int. An empty field from fieldOrEmpty also
// gives nothing, so a missing optional column leaves that setting as it was.
std::optional<int> toInteger(const QString& field) {
    bool ok = false;
    const int value = field.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A NaN or infinite value would poison every gravity sum it reaches, so it counts as a
// value that could not be converted.
std::optional<double> toReal(const QString& field) {
    bool ok = false;
    const double value = field.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A strike length: "inf", or metres from 0 up to StrikeExtent::maximumLength.
std::optional<double> toStrikeLength(const QString& field) {
    // "inf" is tested before toReal, which would refuse it as not finite, so this exact lowercase
    // spelling is the only way a side gets an infinite length.
    if (field == QLatin1String("inf"))
        return StrikeExtent::infinite;
    const auto value = toReal(field);
    // StrikeExtent::isValidLength does the range check; readStrike's message gives the range as 0
    // to 1e+12 metres.
    if (!value || !StrikeExtent::isValidLength(*value))
        return std::nullopt;
    return value;
}

std::optional<Point3D> toPoint(const QString& x, const QString& y, const QString& z) {
    // All three fields are converted before any is tested, so a single bad coordinate makes the
    // whole point nothing, and the callers then put the body at Point3D().
    const auto px = toReal(x), py = toReal(y), pz = toReal(z);
    if (!px || !py || !pz)
        return std::nullopt;
    return Point3D(*px, *py, *pz);
}

bool toBoolean(const QString& field) {
    // Only the exact lowercase "true" is true. "True", "1" or a misspelling reads as false, and no
    // complaint is made.
    return field == QLatin1String("true");
}

QString fieldOrEmpty(const QStringList& fields, int i) {
    // An index past the end gives an empty string, which toInteger and toReal turn into nothing,
    // so a short header line leaves its trailing settings untouched.
    return i < fields.size() ? fields.at(i) : QString();
}

// Name, marks and colour, shared by all four kinds.
void readCommonFields(MassItem& item, const QString& kind, const QStringList& fields,
                      const std::function<void(const QString&)>& complain) {
    // Fields 1 to 4 are read without a bounds check; each caller has already checked that the line
    // has at least 10 fields.
    item.setName(fields.at(1));
    item.setActive(toBoolean(fields.at(2)));
    item.setVisible(toBoolean(fields.at(3)));
    // QColor's string constructor takes a colour name or a hex form. The alpha is then forced to
    // 255, so a body read from the file is always opaque.
    QColor color(fields.at(4));
    if (color.isValid()) {
        color.setAlpha(255);
        item.setColor(color);
    } else {
        complain(QStringLiteral("\t%1 %2: Color could not be parsed.").arg(kind, item.getName()));
        // The grey fallback keeps the body usable. The complaint has already counted the line as a
        // problem line.
        item.setColor(QColor(170, 170, 170, 255));
    }
}

// The kind's message prefix: a tab, the kind, a blank and the item's name.
QString prefix(const QString& kind, const QString& name) {
    // Callers that use the prefix as a record name drop the leading tab with mid(1); for example,
    // "\tSphereItem Ore" becomes "SphereItem Ore".
    return QStringLiteral("\t") + kind + QLatin1Char(' ') + name;
}
} // namespace

ProjectFileReader::ProjectFileReader(ProjectReaderSink& sink) : sink(sink) {
    // The tag tables are filled once per reader, so every later read finds its handlers already
    // registered.
    setUpTags();
}

void ProjectFileReader::read(QTextStream& in) {
    // Adapts a text stream to the line-source form that the other read overload takes;
    // readLineInto returns false at the end of the stream, and that ends the main loop.
    read([&in](QString& line) { return in.readLineInto(&line); });
}

void ProjectFileReader::read(const LineSource& nextLine) {
    // Every read resets all per-read state, so one reader can read several files in turn.
    // pendingOffset starts from its default, so offset settings from an earlier file do not leak
    // into this one.
    state = State::expectHeader;
    pendingOffset = ProjectOffsetRecord();
    problemLines = 0;
    pushedBack.reset();
    lineNumber = 0;
    // Wraps the caller's source so that a line given back by pushBack comes out first. lineNumber
    // counts every line handed out, and pushBack decrements it, so a line that is pushed back and
    // then read again keeps its own number.
    const LineSource next = [this, &nextLine](QString& line) {
        ++lineNumber;
        if (!pushedBack)
            return nextLine(line);
        line = *pushedBack;
        pushedBack.reset();
        return true;
    };
    QString line;
    // The loop stops at END even if more lines follow; those lines are never echoed or read.
    while (state != State::finished && next(line)) {
        // Each top-level line is echoed before it is interpreted, so the sink gets the line first
        // and any complaints about it afterwards.
        sink.echo(line);
        // The flag is reset for each line, so complain counts a line once however many messages it
        // produces.
        lineHasProblem = false;
        handleLine(line, next);
        // The offset record, with whatever the header lines have set so far, is handed to the sink
        // after every top-level line. A record's tag lines, which handleLine reads itself, arrive
        // before this call.
        sink.applyPendingOffset(pendingOffset);
    }
    // A file cut short (a full disk, an interrupted copy) is read as far as it goes, but the
    // user must know that what follows is missing.
    if (state != State::finished)
        sink.log(QStringLiteral("\tWarning: missing END: the project file ends before its last "
                                "section is complete"));
}

void ProjectFileReader::complain(const QString& text) {
    // problemLines counts distinct lines that drew a complaint. For example, a SphereItem line
    // with a bad colour and a bad radius logs two messages but adds 1.
    sink.log(text);
    if (!lineHasProblem)
        ++problemLines;
    lineHasProblem = true;
}

namespace {
bool isSectionKeyword(const QString& line) {
    // Each keyword is matched against the whole line, so "MASS\t" or " MASS" is not a keyword. The
    // static list is built on first use.
    static const QStringList keywords = {QStringLiteral("HEADER"), QStringLiteral("MASS"),
                                         QStringLiteral("OBSERVATION SETS"),
                                         QStringLiteral("CROSS SECTIONS"), QStringLiteral("END")};
    return keywords.contains(line);
}
} // namespace

bool ProjectFileReader::looksLikeProject(QTextStream& in) {
    // The stream is left just past the first keyword it finds, or at the end when none is found,
    // so a caller that reads the same stream afterwards must seek back first.
    QString line;
    while (in.readLineInto(&line))
        if (isSectionKeyword(line))
            return true;
    return false;
}

QString ProjectFileReader::notAProjectMessage(const QString& path) {
    // Names the five keywords that isSectionKeyword accepts.
    return QStringLiteral("%1 is not a project file: none of its lines is HEADER, MASS, "
                          "OBSERVATION SETS, CROSS SECTIONS or END.")
        .arg(path);
}

void ProjectFileReader::pushBack(const QString& line) {
    // Only one line can be held; a second pushBack before the held line is read again would
    // replace it.
    pushedBack = line;
    --lineNumber;
}

bool ProjectFileReader::startsRecordOrSection(const QString& line) const {
    // Marks where a record's tag lines end: at any section keyword, or at a line whose first field
    // starts a new record of the current section. Every other line, unknown tags included, stays
    // with the current record.
    if (isSectionKeyword(line))
        return true;
    // The text before the first tab, or the whole line when it has no tab.
    const QString keyword = line.section(tab, 0, 0);
    switch (state) {
    case State::mass:
        return keyword == QLatin1String("SphereItem") || keyword == QLatin1String("CylinderItem") ||
               keyword == QLatin1String("CloudItem") ||
               keyword == QLatin1String("PolygonPrismItem");
    case State::observationSets:
        return keyword == QLatin1String("ObservationSet");
    case State::crossSections:
        return keyword == QLatin1String("CrossSection");
    // In the header and in the other states no record keyword applies, so only the section
    // keywords end a record.
    default:
        return false;
    }
}

// Hands each line after a record to the handler for its tag until the next record, a section
// keyword or the end of input. A null record means the record was refused: its lines are still
// consumed and echoed but not read, so they do not reappear as stray lines of the section.
template <class Record>
void ProjectFileReader::readTaggedLines(Record* record, const RecordTags<Record>& tags,
                                        const QString& recordName, const LineSource& nextLine) {
    // Holds every tag met so far for this record; the handlers use it, through repeated, to ignore
    // a second line of a kind that may appear only once.
    QStringList seen;
    QString line;
    while (nextLine(line)) {
        if (startsRecordOrSection(line)) {
            // The line that ends the record goes back to the source, so read's loop gets it,
            // echoes it and handles it; without this the next record or section keyword would be
            // lost.
            pushBack(line);
            return;
        }
        // Echoed here because these lines never pass through the echo in read's loop.
        sink.echo(line);
        lineHasProblem = false;
        // Blank lines have always been passed over; a line of a refused record goes with it.
        if (!record || line.isEmpty())
            continue;
        TaggedLine tagged{line.split(tab), line, lineNumber, false};
        // repeated is worked out before this tag is added to seen, so the first line with a tag
        // reads false and every later one reads true.
        tagged.repeated = seen.contains(tagged.tag());
        seen << tagged.tag();
        // Handlers complain through complain, so their messages count against the current line.
        const auto complainer = [this](const QString& text) { complain(text); };
        // The message treats a false return as a tag that has no handler. Handlers that refuse a
        // line's content make their own complaint and do not take this path.
        if (!tags.read(*record, tagged, complainer))
            complain(QStringLiteral("\tline %1: \"%2\" is no line known to follow %3; it was "
                                    "skipped.")
                         .arg(QString::number(lineNumber), tagged.tag(), recordName));
    }
}

void ProjectFileReader::addBody(std::unique_ptr<MassItem> body, const LineSource& nextLine) {
    // The tag lines are read while the body is still owned here, so the handlers can change it;
    // only then is it passed to the sink. The body is added even when some of its fields fell back
    // to defaults.
    readTaggedLines(body.get(), bodyLines, prefix(body->getTypeName(), body->getName()).mid(1),
                    nextLine);
    sink.addMassItem(std::move(body));
}

void ProjectFileReader::handleLine(const QString& line, const LineSource& nextLine) {
    // One step of the section machine. The sections are taken in the order HEADER, MASS,
    // OBSERVATION SETS, CROSS SECTIONS, END. A keyword out of that order goes to the current
    // section's handler as an ordinary line, and that handler ignores it.
    switch (state) {
    case State::expectHeader:
        // A first line other than HEADER draws a complaint and is then dropped, not read as a
        // header line; a file that starts with "displayunits" loses that line.
        if (line != QLatin1String("HEADER"))
            complain(QStringLiteral("\tWarning: missing HEADER section"));
        state = State::header;
        return;
    case State::header:
        if (line == QLatin1String("MASS"))
            state = State::mass;
        else
            handleHeaderLine(line.split(tab));
        return;
    case State::mass:
        if (line == QLatin1String("OBSERVATION SETS")) {
            state = State::observationSets;
        } else {
            handleMassLine(line.split(tab), nextLine);
        }
        return;
    case State::observationSets:
        if (line == QLatin1String("CROSS SECTIONS"))
            state = State::crossSections;
        else
            handleObservationSetLine(line.split(tab), nextLine);
        return;
    case State::crossSections:
        if (line == QLatin1String("END"))
            state = State::finished;
        else
            handleCrossSectionLine(line.split(tab), nextLine);
        return;
    case State::finished:
        return;
    }
}

void ProjectFileReader::handleHeaderLine(const QStringList& fields) {
    // The first field selects the setting; any other keyword in the header is ignored without a
    // complaint.
    const QString& keyword = fields.at(0);
    if (keyword == QLatin1String("displayunits")) {
        // Each of the four unit codes is taken on its own, without a range check here. A missing
        // or non-integer field leaves that unit as it was, so "displayunits\t1\tx" sets only the
        // gravity display unit.
        if (auto code = toInteger(fieldOrEmpty(fields, 1)))
            sink.setGravityDisplayUnit(*code);
        if (auto code = toInteger(fieldOrEmpty(fields, 2)))
            sink.setDistanceDisplayUnit(*code);
        if (auto code = toInteger(fieldOrEmpty(fields, 3)))
            sink.setDensityDisplayUnit(*code);
        if (auto code = toInteger(fieldOrEmpty(fields, 4)))
            sink.setMassDisplayUnit(*code);
    } else if (keyword == QLatin1String("offset")) {
        // Only the three known modes are taken: any other number has no meaning for the
        // offset calculation.
        if (auto mode = toInteger(fieldOrEmpty(fields, 1)); mode && *mode >= 0 && *mode <= 2)
            pendingOffset.mode = *mode;
        // The two anchor indices are stored exactly as read, with no range check.
        if (auto index = toInteger(fieldOrEmpty(fields, 2)))
            pendingOffset.anchorSetIndex = *index;
        if (auto index = toInteger(fieldOrEmpty(fields, 3)))
            pendingOffset.anchorPointIndex = *index;
        if (auto value = toReal(fieldOrEmpty(fields, 4)))
            pendingOffset.manualOffset = *value;
    } else if (keyword == QLatin1String("fieldoffset")) {
        readFieldOffset(fields);
    } else if (keyword == QLatin1String("regional")) {
        readRegionalLine(fields);
    } else if (keyword == wellline::tag()) {
        QString problem;
        if (const auto source = wellline::parse(fields, problem))
            sink.setWellSource(*source);
        else
            complain(QStringLiteral("\tline %1: %2. The project shows no wells.")
                         .arg(lineNumber)
                         .arg(problem));
    } else if (keyword == QLatin1String("crs")) {
        // The line must hold exactly one field after crs, and isEpsgCode must accept it; otherwise
        // no CRS is set.
        if (fields.size() == 2 && isEpsgCode(fields.at(1)))
            sink.setProjectCrs(fields.at(1));
        else
            complain(QStringLiteral("\tcrs must be one EPSG code such as EPSG:32633. The "
                                    "project keeps a local frame."));
    }
}

void ProjectFileReader::readRegionalLine(const QStringList& fields) {
    // regional [FIELD] DEGREE [C1 ...]: the field is gravity unless named.
    int at = 1;
    FieldKind kind = FieldKind::gravity;
    // When fieldFromName accepts field 1 as a name, the degree is read from field 2; otherwise
    // field 1 is taken as the degree and the trend applies to gravity.
    if (RegionalFields::fieldFromName(fieldOrEmpty(fields, at), kind))
        ++at;
    const auto degree = toInteger(fieldOrEmpty(fields, at));
    if (!degree || *degree < 1 || *degree > RegionalField::maximumDegree) {
        complain(QStringLiteral("\tregional: the degree must be 1 (a plane) or 2 (a quadratic). "
                                "The offset stays a constant."));
        return;
    }
    RegionalField regional;
    regional.setDegree(*degree);
    // Counts the fields after the degree. For "regional\tmagnetic\t1\ta\tb\tc", at is 2 and the
    // size is 6, so given is 6 - 2 - 1 = 3.
    const int given = fields.size() - at - 1;
    // Either the degree alone or exactly regional.termCount() coefficients are accepted; any other
    // count is refused as a whole.
    if (given != 0 && given != regional.termCount()) {
        complain(QStringLiteral("\tregional: a degree %1 trend has %2 coefficients after the "
                                "degree. The offset stays a constant.")
                     .arg(*degree)
                     .arg(regional.termCount()));
        return;
    }
    // Coefficients are copied in order into the first given slots; the first one that does not
    // read stops the whole line.
    for (int k = 0; k < given; ++k) {
        const auto value = toReal(fields.at(at + 1 + k));
        if (!value) {
            complain(QStringLiteral("\tregional: coefficient %1 is not a number. The offset "
                                    "stays a constant.")
                         .arg(k + 1));
            return;
        }
        regional.coefficients[static_cast<size_t>(k)] = *value;
    }
    // Stored only after every coefficient has been read, so a refused line leaves any earlier
    // trend for that field untouched. regionalTyped records whether the coefficients came from the
    // file or only the degree did.
    pendingOffset.regional.of(kind) = regional;
    pendingOffset.regionalTyped[static_cast<size_t>(kind)] = given > 0;
}

// "fieldoffset, gradient, E" or "fieldoffset, magnetic, nT": the manual offset of a field other
// than gravity, in that field's own unit.
void ProjectFileReader::readFieldOffset(const QStringList& fields) {
    const QString kind = fieldOrEmpty(fields, 1);
    // Exactly one value must follow the kind; any other field count makes the value nothing and
    // the line is refused.
    const auto value = fields.size() == 3 ? toReal(fields.at(2)) : std::nullopt;
    // One eotvos is 1e-9 per second squared and one nT is 1e-9 tesla, so both values are stored in
    // SI units; "fieldoffset\tmagnetic\t25" stores 2.5e-8.
    if (value && kind == QLatin1String("gradient"))
        pendingOffset.manualGradientOffset = *value * 1e-9;
    else if (value && kind == QLatin1String("magnetic"))
        pendingOffset.manualMagneticOffset = *value * 1e-9;
    else
        complain(QStringLiteral("\tline %1: fieldoffset must be \"gradient\" and a value in E, "
                                "or \"magnetic\" and a value in nT. That field's manual offset "
                                "stays 0.")
                     .arg(lineNumber));
}

void ProjectFileReader::handleMassLine(const QStringList& fields, const LineSource& nextLine) {
    // The field counts include the keyword, so "9 parameters" means 10 fields. A blank line or an
    // unknown first field is dropped without a complaint. When a body's count is wrong it is
    // refused, and its tag lines then come back through this handler one by one; only a strike
    // line among them draws a complaint.
    const QString& keyword = fields.at(0);
    // A body's own lines are read with it; here they follow no body.
    if (keyword == QLatin1String("strike")) {
        complain(misplacedStrike());
        return;
    }
    const int count = fields.size();
    if (keyword == QLatin1String("SphereItem")) {
        if (count != 10)
            complain(QStringLiteral(
                "\tSphereItem must have 9 parameters. This item could not be added."));
        else
            readSphere(fields, nextLine);
    } else if (keyword == QLatin1String("CylinderItem")) {
        if (count != 11)
            complain(QStringLiteral(
                "\tCylinderItem must have 10 parameters. This item could not be added."));
        else
            readCylinder(fields, nextLine);
    } else if (keyword == QLatin1String("CloudItem")) {
        if (count != 11)
            complain(QStringLiteral(
                "\tCloudItem must have 10 parameters. This item could not be added."));
        else
            readCloud(fields, nextLine);
    } else if (keyword == QLatin1String("PolygonPrismItem")) {
        if (count != 10)
            complain(QStringLiteral(
                "PolygonPrismItem must have 9 parameters. This item could not be added."));
        else
            readPrism(fields, nextLine);
    }
}

void ProjectFileReader::readSphere(const QStringList& f, const LineSource& nextLine) {
    // Fields 1 to 4 hold the common fields, 5 the density, 6 to 8 the centre and 9 the radius.
    // Each number that fails falls back to zero with a complaint, and the sphere is still added.
    const QString kind = QStringLiteral("SphereItem");
    auto sphere = std::make_unique<SphereItem>(sink.massItemObserver());
    readCommonFields(*sphere, kind, f, [this](const QString& t) { complain(t); });
    // The name is taken after readCommonFields, so every message uses the name from the file.
    const QString name = sphere->getName();
    if (auto density = toReal(f.at(5))) {
        sphere->setDensity(*density);
    } else {
        complain(prefix(kind, name) +
                 QStringLiteral(": Density could not be converted to double."));
        sphere->setDensity(0.0);
    }
    if (auto centre = toPoint(f.at(6), f.at(7), f.at(8))) {
        sphere->setPosition(*centre);
    } else {
        complain(prefix(kind, name) +
                 QStringLiteral(": Center coordinate could not be converted to doubles."));
        sphere->setPosition(Point3D());
    }
    if (auto radius = toReal(f.at(9))) {
        sphere->setRadius(*radius);
    } else {
        complain(prefix(kind, name) + QStringLiteral(": Radius could not be converted to double."));
        sphere->setRadius(0.0);
    }
    addBody(std::move(sphere), nextLine);
}

void ProjectFileReader::readCylinder(const QStringList& f, const LineSource& nextLine) {
    // Field 5 holds the density, 6 to 8 a point on the axis, 9 the azimuth and 10 the radius; each
    // number that fails falls back to zero.
    const QString kind = QStringLiteral("CylinderItem");
    auto cylinder = std::make_unique<CylinderItem>(sink.massItemObserver());
    readCommonFields(*cylinder, kind, f, [this](const QString& t) { complain(t); });
    const QString name = cylinder->getName();
    // These two messages have always been worded without the colon; logs are compared
    // against them, so they stay as they are.
    if (auto density = toReal(f.at(5))) {
        cylinder->setDensity(*density);
    } else {
        complain(prefix(kind, name) + QStringLiteral(" Density could not be converted to double."));
        cylinder->setDensity(0.0);
    }
    if (auto axis = toPoint(f.at(6), f.at(7), f.at(8))) {
        cylinder->setPosition(*axis);
    } else {
        complain(prefix(kind, name) +
                 QStringLiteral("Center coordinate could not be converted to doubles."));
        cylinder->setPosition(Point3D());
    }
    if (auto azimuth = toReal(f.at(9))) {
        cylinder->setAzimuth(*azimuth);
    } else {
        complain(prefix(kind, name) +
                 QStringLiteral(": Azimuth could not be converted to double."));
        cylinder->setAzimuth(0.0);
    }
    if (auto radius = toReal(f.at(10))) {
        cylinder->setRadius(*radius);
    } else {
        complain(prefix(kind, name) + QStringLiteral(": Radius could not be converted to double."));
        cylinder->setRadius(0.0);
    }
    addBody(std::move(cylinder), nextLine);
}

void ProjectFileReader::readCloud(const QStringList& f, const LineSource& nextLine) {
    // Field 5 holds the point file, 6 its distance unit code, 7 the mass of each point and 8 to 10
    // the centre.
    const QString kind = QStringLiteral("CloudItem");
    auto cloud = std::make_unique<CloudItem>(sink.massItemObserver());
    readCommonFields(*cloud, kind, f, [this](const QString& t) { complain(t); });
    const QString name = cloud->getName();
    // The unit must be known before the source, whose setter loads the point file at once.
    if (auto unit = toInteger(f.at(6)))
        cloud->setSourceUnit(*unit);
    else
        complain(prefix(kind, name) + QStringLiteral(": Distance unit could not be parsed."));
    // Called even when the unit failed, so the point file is then loaded in the cloud's default
    // unit.
    cloud->setSource(f.at(5));
    // When the point mass does not read, no fallback value is set here, unlike the other bodies'
    // numbers.
    if (auto mass = toReal(f.at(7)))
        cloud->setPointMass(*mass);
    else
        complain(prefix(kind, name) +
                 QStringLiteral(": Point mass could not be converted to double."));
    if (auto centre = toPoint(f.at(8), f.at(9), f.at(10))) {
        cloud->setPosition(*centre);
    } else {
        complain(prefix(kind, name) +
                 QStringLiteral(": Center coordinate could not be converted to doubles."));
        cloud->setPosition(Point3D());
    }
    addBody(std::move(cloud), nextLine);
}

void ProjectFileReader::readPrism(const QStringList& f, const LineSource& nextLine) {
    // Same field layout as the cylinder's first ten fields, without the radius. The vertex block
    // is read directly after this line and before the body's tag lines.
    const QString kind = QStringLiteral("PolygonPrismItem");
    auto prism = std::make_unique<PolygonPrismItem>(sink.massItemObserver());
    readCommonFields(*prism, kind, f, [this](const QString& t) { complain(t); });
    const QString name = prism->getName();
    if (auto density = toReal(f.at(5))) {
        prism->setDensity(*density);
    } else {
        complain(prefix(kind, name) +
                 QStringLiteral(": Density could not be converted to double."));
        prism->setDensity(0.0);
    }
    if (auto axis = toPoint(f.at(6), f.at(7), f.at(8))) {
        prism->setPosition(*axis);
    } else {
        complain(prefix(kind, name) +
                 QStringLiteral(": Center coordinate could not be converted to doubles."));
        prism->setPosition(Point3D());
    }
    if (auto azimuth = toReal(f.at(9))) {
        prism->setAzimuth(*azimuth);
    } else {
        complain(prefix(kind, name) +
                 QStringLiteral(": Azimuth could not be converted to double."));
        prism->setAzimuth(0.0);
    }
    // Each bad vertex line is logged and counted as a problem line of its own, without going
    // through lineHasProblem, so two bad vertex lines add 2.
    prism->setVertices(readVertexBlock(nextLine, name, [this](const QString& text) {
        // Each complaint is about a vertex line of its own.
        sink.log(text);
        ++problemLines;
    }));
    // The winding check runs on the vertices as read. The warning is only logged and not counted
    // as a problem line, and the vertices are kept in the order given.
    if (prism->isCounterClockwise())
        sink.log(PolygonPrismItem::counterClockwiseWarning(name));
    addBody(std::move(prism), nextLine);
}

std::vector<Point3D> ProjectFileReader::readVertexBlock(const LineSource& nextLine,
                                                        const QString& itemName, const Log& log) {
    const QString where = prefix(QStringLiteral("PolygonPrismItem"), itemName);
    std::vector<Point3D> vertices;
    QString line;
    while (nextLine(line) && line != QLatin1String("endvertices")) {
        const QStringList fields = line.split(tab);
        if (fields.size() != 3) {
            log(where +
                QStringLiteral(":Vertex could not be read. Vertices must be formatted like this: "
                               "\"vertex[tab]x[tab]z\".  Don't forget that your vertex list should "
                               "end with a single line that says \"endvertices\"."));
        } else if (fields.at(0) != QLatin1String("vertex")) {
            log(where + QStringLiteral(": vertex keyword expected. Don't forget that your vertex "
                                       "list should end with a single line that says "
                                       "\"endvertices\"."));
        } else {
            // A vertex line is "vertex\tX\tZ". The two numbers become the first two coordinates of
            // the Point3D and the third is 0. A line that fails is left out, so the polygon keeps
            // the other vertices in order.
            const auto x = toReal(fields.at(1)), z = toReal(fields.at(2));
            if (x && z)
                vertices.emplace_back(*x, *z, 0.0);
            else
                log(where + QStringLiteral(": Vertex could not be converted to doubles."));
        }
    }
    return vertices;
}

void ProjectFileReader::handleObservationSetLine(const QStringList& fields,
                                                 const LineSource& nextLine) {
    // Any line other than an ObservationSet record is dropped silently in this section.
    if (fields.at(0) != QLatin1String("ObservationSet"))
        return;
    const QString setName = QStringLiteral("an ObservationSet");
    // Fields 1 to 4 hold the set's name, its data file and the file's gravity and distance unit
    // codes. A refused set still has its tag lines consumed, with a null record, so they do not
    // turn up as stray lines.
    if (fields.size() != 5) {
        complain(QStringLiteral("\tObservationSet must have 4 parameters. This Observation Set "
                                "could not be added."));
        readTaggedLines<ProjectObservationSetRecord>(nullptr, setLines, setName, nextLine);
        return;
    }
    ProjectObservationSetRecord record;
    record.name = fields.at(1);
    record.source = fields.at(2);
    const auto gravity = toInteger(fields.at(3));
    const auto distance = toInteger(fields.at(4));
    if (!gravity || !distance) {
        complain(QStringLiteral("\tImproper units in observation set ") + record.source);
        readTaggedLines<ProjectObservationSetRecord>(nullptr, setLines, setName, nextLine);
        return;
    }
    record.fileGravityUnit = *gravity;
    record.fileDistanceUnit = *distance;
    // The columns handler sets this flag; it is reset for each set so a refusal does not carry
    // over to the next one.
    columnsRefused = false;
    // Kept as read for a set whose file turns out to be missing, which writes them back.
    const LineSource keepingLines = [this, &nextLine, &record](QString& line) {
        if (!nextLine(line))
            return false;
        if (!line.isEmpty() && !startsRecordOrSection(line))
            record.linesAsRead << line;
        return true;
    };
    // Reads the set's tag lines (columns, field, noise) into the record before the record goes to
    // the sink.
    readTaggedLines(&record, setLines, setName, keepingLines);
    // A set whose columns cannot be told is not read at all: any other reading of its file
    // would give wrong stations. That was said on the columns line.
    if (columnsRefused)
        return;
    // Said about the set as a whole, not about the last of its lines.
    lineHasProblem = false;
    // The noise is applied only after the sink has accepted the set; a set that fails to load gets
    // its complaint and no noise.
    if (!sink.addObservationSetRecord(record)) {
        complain(QStringLiteral("\tObservation set could not be loaded from ") + record.source);
        return;
    }
    if (record.noise) {
        // The scope object exists only around the conversion and carries the set's file gravity
        // unit, so the noise, given in the set's own unit, is converted while that unit is in
        // force.
        const ScopedGravityUnit unit(record.fileGravityUnit);
        // In the set's own unit: the file's gravity unit, or E or nT.
        sink.setObservationSetNoise(fieldFromDisplay(record.field, *record.noise));
    }
}

std::optional<ColumnLayout> ProjectFileReader::readColumnsLine(const QStringList& f) {
    // The expected form is "columns\tDELIM\tROWS\tX\tY\tZ\tG\tCRS", for example
    // "columns\tcomma\t1\t1\t2\t3\t4\t-". The checks run in order, and the first one that fails
    // complains and stops, so a line gets at most one message.
    if (f.size() != 8) {
        complain(QStringLiteral("\tcolumns must have 7 parameters."));
        return std::nullopt;
    }
    ColumnLayout layout;
    const auto delimiter = delimiterFromName(f.at(1));
    const auto headerRows = toInteger(f.at(2));
    const auto x = toInteger(f.at(3)), y = toInteger(f.at(4)), z = toInteger(f.at(5)),
               g = toInteger(f.at(6));
    if (!delimiter) {
        complain(
            QStringLiteral("\tcolumns: the delimiter must be tab, comma, semicolon or space."));
        return std::nullopt;
    }
    if (!headerRows || *headerRows < 0) {
        complain(QStringLiteral("\tcolumns: the header rows must be a number from 0 up."));
        return std::nullopt;
    }
    // Column numbers count from 1; 0 or a negative number is refused, as is any column that does
    // not read.
    if (!x || !y || !z || !g || *x < 1 || *y < 1 || *z < 1 || *g < 1) {
        complain(
            QStringLiteral("\tcolumns: x, y, z and gravity must be column numbers from 1 up."));
        return std::nullopt;
    }
    if (f.at(7) != QLatin1String("-") && !isEpsgCode(f.at(7))) {
        complain(QStringLiteral("\tcolumns: the coordinate system must be an EPSG code or -."));
        return std::nullopt;
    }
    layout.delimiter = *delimiter;
    layout.headerRows = *headerRows;
    layout.x = *x;
    layout.y = *y;
    layout.z = *z;
    layout.g = *g;
    // "-" means the data file's coordinates have no CRS and is stored as an empty string; anything
    // else must already have passed isEpsgCode.
    layout.crs = f.at(7) == QLatin1String("-") ? QString() : f.at(7);
    return layout;
}

void ProjectFileReader::handleCrossSectionLine(const QStringList& f, const LineSource& nextLine) {
    // Any line other than a CrossSection record is dropped silently in this section.
    if (f.at(0) != QLatin1String("CrossSection"))
        return;
    const QString sectionName = QStringLiteral("a CrossSection");
    // The 15 fields are the keyword, the set index, the bounds flag, x1 x2 y1 y2, the y-axis flag,
    // ylow yhigh ytick0 ytickinterval, xmin xmax and realzoffset.
    if (f.size() != 15) {
        complain(QStringLiteral(
            "CrossSection must have 14 parameters. This cross section could not be added."));
        readTaggedLines<ProjectCrossSectionRecord>(nullptr, crossSectionLines, sectionName,
                                                   nextLine);
        return;
    }
    ProjectCrossSectionRecord record;
    record.observationSetIndex = toInteger(f.at(1));
    // An index that does not read draws a complaint, but the record is still added.
    if (!record.observationSetIndex)
        complain(
            QStringLiteral("CrossSection: The ObservationSet index could not be read as an int."));
    // The optional is returned as it is, so a number that fails stays empty in the record rather
    // than becoming 0.
    auto real = [this, &f](int i, const char* name) {
        auto value = toReal(f.at(i));
        if (!value)
            complain(QStringLiteral("CrossSection: %1 could not be converted to double.")
                         .arg(QLatin1String(name)));
        return value;
    };
    record.automaticBounds = toBoolean(f.at(2));
    record.x1 = real(3, "x1");
    record.x2 = real(4, "x2");
    record.y1 = real(5, "y1");
    record.y2 = real(6, "y2");
    record.automaticYAxis = toBoolean(f.at(7));
    record.ylow = real(8, "ylow");
    record.yhigh = real(9, "yhigh");
    record.ytick0 = real(10, "ytick0");
    record.ytickinterval = real(11, "ytickinterval");
    record.xmin = real(12, "xmin");
    record.xmax = real(13, "xmax");
    record.realzoffset = real(14, "realzoffset");
    readTaggedLines(&record, crossSectionLines, sectionName, nextLine);
    // The section is handed over after its tag lines; whatever builds it receives any empty values
    // and indices that are not checked here.
    sink.addCrossSection(record);
}

// ---- The lines that follow records ----

QString ProjectFileReader::misplacedStrike() {
    // Shared by handleMassLine, for a strike line that follows no body, and readStrike, for one
    // that follows a body that cannot take it.
    return QStringLiteral(
        "\tA strike line must follow a CylinderItem or a PolygonPrismItem. It was ignored.");
}

namespace {
// The strike line of a cylinder or prism; a side that does not read stays infinite, as the
// body was before the line.
void readStrike(MassItem& body, const TaggedLine& line,
                const RecordTags<MassItem>::Complain& complain) {
    auto* cylinder = dynamic_cast<CylinderItem*>(&body);
    auto* prism = dynamic_cast<PolygonPrismItem*>(&body);
    // A strike line after a sphere or a cloud is treated as misplaced. A second strike line is
    // treated the same way, so the first one stands.
    if ((!cylinder && !prism) || line.repeated) {
        complain(ProjectFileReader::misplacedStrike());
        return;
    }
    const QStringList& f = line.fields;
    const QString where = prefix(body.getTypeName(), body.getName());
    if (f.size() != 3) {
        complain(where + QStringLiteral(
                             ": strike must have 2 parameters. The body stays infinitely long."));
        return;
    }
    // Each side is checked on its own. "strike\t500\tx" draws one complaint and gives 500 metres
    // ahead with the side behind infinite.
    const auto ahead = toStrikeLength(f.at(1)), behind = toStrikeLength(f.at(2));
    if (!ahead || !behind)
        complain(where + QStringLiteral(": Strike length could not be read; it must be inf or 0 "
                                        "to 1e+12 metres. That side stays infinitely long."));
    StrikeExtent extent;
    extent.ahead = ahead.value_or(StrikeExtent::infinite);
    extent.behind = behind.value_or(StrikeExtent::infinite);
    if (cylinder)
        cylinder->setStrikeExtent(extent);
    else
        prism->setStrikeExtent(extent);
}

// "magnetization, susceptibility, remanent intensity, inclination, declination" and for a
// cloud the volume each point stands for. Anything unreadable leaves the body non-magnetic:
// a half-read magnetisation would draw a wrong anomaly without anyone noticing.
void readMagnetization(MassItem& body, const TaggedLine& line,
                       const RecordTags<MassItem>::Complain& complain) {
    const bool cloud = dynamic_cast<const CloudItem*>(&body) != nullptr;
    const QStringList& f = line.fields;
    const QString where = QStringLiteral("\tline %1: ").arg(line.number) +
                          prefix(body.getTypeName(), body.getName()).mid(1);
    if (line.repeated) {
        complain(where + QStringLiteral(": a second magnetization line was ignored."));
        return;
    }
    std::vector<double> values;
    // Only fields that convert are collected, so any field that fails makes the count of values
    // differ from the count of fields.
    for (int i = 1; i < f.size(); ++i)
        if (const auto value = toReal(f.at(i)))
            values.push_back(*value);
    const int expected = cloud ? 6 : 5;
    // values[1] is the remanent intensity and values[4] a cloud's volume per point, and both must
    // be 0 or more. The size tests come first, so neither index is read out of range. A sphere
    // line "magnetization\t0.01\t2\t60\t10" has 5 fields and 4 values and is accepted.
    const bool readable = f.size() == expected && static_cast<int>(values.size()) == expected - 1 &&
                          values[1] >= 0.0 && (!cloud || values[4] >= 0.0);
    if (!readable) {
        complain(where +
                 (cloud ? QStringLiteral(": magnetization must hold the susceptibility (SI), the "
                                         "remanent intensity (A/m, 0 or more), its inclination "
                                         "and declination (degrees) and the volume per point "
                                         "(m3, 0 or more).")
                        : QStringLiteral(": magnetization must hold the susceptibility (SI), the "
                                         "remanent intensity (A/m, 0 or more), its inclination "
                                         "and declination (degrees).")) +
                 QStringLiteral(" The body is read as non-magnetic."));
        // A default Magnetization is set explicitly, so the body ends up non-magnetic whatever it
        // held before.
        body.setMagnetization(Magnetization());
        return;
    }
    Magnetization m;
    m.susceptibility = values[0];
    m.remanentIntensity = values[1];
    m.remanentInclination = values[2];
    m.remanentDeclination = values[3];
    m.volumePerPoint = cloud ? values[4] : 0.0;
    body.setMagnetization(m);
}

// "field, gradient" or "field, magnetic, F, I, D". A set whose field cannot be told is kept
// for its stations but must never pass for gravity, nor for any other field.
void readField(ProjectObservationSetRecord& set, const TaggedLine& line,
               const RecordTags<ProjectObservationSetRecord>::Complain& complain) {
    const QString where =
        QStringLiteral("\tline %1: ObservationSet %2").arg(line.number).arg(set.name);
    if (line.repeated) {
        complain(where + QStringLiteral(": a second field line was ignored."));
        return;
    }
    const QStringList& f = line.fields;
    // value(1) gives an empty string when the field is missing, so a bare "field" line ends in the
    // complaint below.
    const QString kind = f.value(1);
    if (kind == QLatin1String("gradient") && f.size() == 2) {
        set.field = FieldKind::gradient;
        return;
    }
    if (kind == QLatin1String("magnetic") && f.size() == 5) {
        const auto intensity = toReal(f.at(2)), inclination = toReal(f.at(3)),
                   declination = toReal(f.at(4));
        // The three values are filled with 0 only so that isPossibleEarthField can be called; the
        // field is used only when all three read and the check accepts them.
        const EarthField earth{intensity.value_or(0.0), inclination.value_or(0.0),
                               declination.value_or(0.0)};
        if (intensity && inclination && declination && isPossibleEarthField(earth)) {
            set.field = FieldKind::magnetic;
            set.earthField = earth;
            return;
        }
    }
    // The raw line is kept on the set, and set.field is not changed by this handler.
    set.unreadFieldLine = line.text;
    complain(where + QStringLiteral(": field must be \"gradient\" or \"magnetic\" with the "
                                    "Earth's field intensity (nT, above 0), inclination (-90 to "
                                    "90 degrees) and declination (degrees). The set is kept but "
                                    "used in no fit and no misfit."));
}
// A backdrop line that cannot be read is kept as it stands and written back so: the picture is
// lost to the drawing, not to the project.
void readBackdrop(ProjectCrossSectionRecord& section, const TaggedLine& line,
                  const RecordTags<ProjectCrossSectionRecord>::Complain& complain) {
    const QString where = QStringLiteral("\tline %1: ").arg(line.number);
    if (line.repeated) {
        complain(where + QStringLiteral("a cross section has one backdrop; a second backdrop "
                                        "line was ignored."));
        return;
    }
    QString problem;
    // The text is stored before parsing, so it is kept whether or not parse succeeds; parse fills
    // problem when it fails.
    section.backdrop.readLine = line.text;
    section.backdrop.backdrop = backdropline::parse(line.fields, problem);
    if (!section.backdrop.backdrop)
        complain(where + problem + QStringLiteral(". The section is shown without it."));
}

// "secondset, index": whether the index names a set is known only to whoever builds the
// section, once every set is read.
void readSecondSet(ProjectCrossSectionRecord& section, const TaggedLine& line,
                   const RecordTags<ProjectCrossSectionRecord>::Complain& complain) {
    const QString where = QStringLiteral("\tline %1: ").arg(line.number);
    if (line.repeated) {
        complain(where + QStringLiteral("a cross section shows one second set; a second "
                                        "secondset line was ignored."));
        return;
    }
    const std::optional<int> index =
        line.fields.size() == 2 ? toInteger(line.fields.at(1)) : std::nullopt;
    if (!index || *index < 0) {
        complain(where + QStringLiteral("secondset must hold the index of an observation set "
                                        "(0 for the first). The section shows no second set."));
        return;
    }
    section.secondSetIndex = index;
}

// "secondyaxis, ylow, yhigh, ytick0, ytickinterval": the second profile's axis set by hand.
void readSecondYAxis(ProjectCrossSectionRecord& section, const TaggedLine& line,
                     const RecordTags<ProjectCrossSectionRecord>::Complain& complain) {
    const QString where = QStringLiteral("\tline %1: ").arg(line.number);
    if (line.repeated) {
        complain(where + QStringLiteral("a second secondyaxis line was ignored."));
        return;
    }
    // The values start at zero; the loop stops at the first field that does not read.
    std::array<double, 4> values{};
    bool readable = line.fields.size() == 5;
    for (int i = 1; readable && i < 5; ++i) {
        const std::optional<double> value = toReal(line.fields.at(i));
        readable = value.has_value();
        if (readable)
            values[size_t(i - 1)] = *value;
    }
    // High must be strictly above low and the interval above 0, while the first tick may be any
    // number. "secondyaxis\t-5\t5\t-5\t2.5" is accepted; a line with low and high both 5 is
    // refused.
    if (!readable || !(values[1] > values[0]) || !(values[3] > 0.0)) {
        complain(where + QStringLiteral("secondyaxis must hold the low and high end of the second "
                                        "profile's axis, its first tick and a positive tick "
                                        "interval. That axis follows its values."));
        return;
    }
    section.secondYAxis = YAxisValues{values[0], values[1], values[2], values[3]};
}
} // namespace

void ProjectFileReader::setUpTags() {
    // The strike and magnetization handlers are registered for every kind of body; they refuse
    // what does not fit, such as a strike line after a sphere.
    bodyLines.add(QStringLiteral("strike"), readStrike);
    bodyLines.add(QStringLiteral("magnetization"), readMagnetization);
    // This handler captures this because it uses readColumnsLine and sets columnsRefused, which
    // handleObservationSetLine tests after the set's lines.
    setLines.add(QStringLiteral("columns"),
                 [this](ProjectObservationSetRecord& set, const TaggedLine& line,
                        const RecordTags<ProjectObservationSetRecord>::Complain& complain) {
                     // A second columns line is ignored even when the first was refused, so the
                     // first columns line alone decides the set.
                     if (line.repeated) {
                         complain(QStringLiteral("\tline %1: a second columns line was ignored.")
                                      .arg(line.number));
                         return;
                     }
                     set.columns = readColumnsLine(line.fields);
                     if (!set.columns) {
                         columnsRefused = true;
                         // readColumnsLine has already complained; this second message falls on
                         // the same line, so problemLines still grows by only 1.
                         complain(QStringLiteral("\tObservation set could not be loaded from ") +
                                  set.source);
                     }
                 });
    setLines.add(QStringLiteral("field"), readField);
    // The data's standard deviation in the set's unit: the stations' weight in fits.
    setLines.add(QStringLiteral("noise"),
                 [](ProjectObservationSetRecord& set, const TaggedLine& line,
                    const RecordTags<ProjectObservationSetRecord>::Complain& complain) {
                     // Exactly one value must follow the tag, and it must be above 0; otherwise
                     // the set gets no noise.
                     const auto sigma =
                         line.fields.size() == 2 ? toReal(line.fields.at(1)) : std::nullopt;
                     if (!sigma || *sigma <= 0.0) {
                         complain(QStringLiteral("\tnoise must be one standard deviation above "
                                                 "0, in the set's unit. The set's "
                                                 "stations are weighted alike."));
                         return;
                     }
                     // Stored in the set's own unit; handleObservationSetLine converts it and
                     // passes it to the sink only once the set has been accepted.
                     set.noise = sigma;
                 });
    // A second line with a registered tag reaches its handler with repeated set, and each of these
    // three handlers ignores it with a complaint.
    crossSectionLines.add(backdropline::tag(), readBackdrop);
    crossSectionLines.add(QStringLiteral("secondset"), readSecondSet);
    crossSectionLines.add(QStringLiteral("secondyaxis"), readSecondYAxis);
}
