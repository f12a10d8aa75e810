// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/files/projectrecords.h"
#include "core/files/recordtags.h"
#include "core/model/massitem.h"
#include "core/model/point3d.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ProjectReaderSink;
class QTextStream;

// Interprets a project file line by line and builds the model through a sink. Reading never
// stops on a bad line: it reports and goes on, and never fails as a whole.
class ProjectFileReader {
public:
    // Hands out the next line (without its line end); false once the input is exhausted.
    using LineSource = std::function<bool(QString& line)>;
    using Log = std::function<void(const QString& text)>;

    explicit ProjectFileReader(ProjectReaderSink& sink);

    // Reads until the end of the input or the "END" line of the last section.
    void read(QTextStream& in);
    void read(const LineSource& nextLine);

    // Whether some line of the input is a section keyword ("HEADER", "MASS", ...). A file
    // without one is no project, however lenient the reading; reads the input to the first
    // such line.
    static bool looksLikeProject(QTextStream& in);
    static QString notAProjectMessage(const QString& path);
    // The message for a strike line that follows no cylinder or prism.
    static QString misplacedStrike();

    // Lines that were skipped or read only in part (a value replaced by its default).
    int problemLineCount() const { return problemLines; }
    // The number of the line being handled, counted from 1; the record's own line while the
    // reader looks past it. Tells a message's line to owners that collect them.
    int currentLineNumber() const { return lineNumber; }
    // Whether the input ended before the "END" line.
    bool endMissing() const { return state != State::finished; }

    // The lines after a prism line up to "endvertices" or the end of the input; bad lines are
    // reported and skipped. Each vertex is (horizontal, vertical, 0) in metres.
    static std::vector<Point3D> readVertexBlock(const LineSource& nextLine, const QString& itemName,
                                                const Log& log);

    // The lines each kind of record may have after it, by tag; a line of another tag is
    // reported and skipped. Set up by the constructor; more may be added before read().
    RecordTags<MassItem>& bodyTags() { return bodyLines; }
    RecordTags<ProjectObservationSetRecord>& setTags() { return setLines; }
    RecordTags<ProjectCrossSectionRecord>& crossSectionTags() { return crossSectionLines; }

private:
    enum class State { expectHeader, header, mass, observationSets, crossSections, finished };

    void handleLine(const QString& line, const LineSource& nextLine);
    // Reports a problem with the current line; the line counts once however many it has.
    void complain(const QString& text);
    void handleHeaderLine(const QStringList& fields);
    void readFieldOffset(const QStringList& fields);
    void handleMassLine(const QStringList& fields, const LineSource& nextLine);
    void handleObservationSetLine(const QStringList& fields, const LineSource& nextLine);
    std::optional<ColumnLayout> readColumnsLine(const QStringList& fields);
    void readRegionalLine(const QStringList& fields);
    void handleCrossSectionLine(const QStringList& fields, const LineSource& nextLine);

    void readSphere(const QStringList& fields, const LineSource& nextLine);
    void readCylinder(const QStringList& fields, const LineSource& nextLine);
    void readCloud(const QStringList& fields, const LineSource& nextLine);
    void readPrism(const QStringList& fields, const LineSource& nextLine);
    void addBody(std::unique_ptr<MassItem> body, const LineSource& nextLine);
    // Reads the lines after a record up to the next record or section (left to be read next);
    // without a record (its line was refused) they are skipped silently.
    template <class Record>
    void readTaggedLines(Record* record, const RecordTags<Record>& tags, const QString& recordName,
                         const LineSource& nextLine);
    bool startsRecordOrSection(const QString& line) const;
    void pushBack(const QString& line);
    void setUpTags();

    ProjectReaderSink& sink;
    State state = State::expectHeader;
    ProjectOffsetRecord pendingOffset;
    int problemLines = 0;
    bool lineHasProblem = false;
    // A line read ahead to see whether the lines of a record end there; handled next.
    std::optional<QString> pushedBack;
    int lineNumber = 0;
    // The set being read had a columns line that could not be read.
    bool columnsRefused = false;
    RecordTags<MassItem> bodyLines;
    RecordTags<ProjectObservationSetRecord> setLines;
    RecordTags<ProjectCrossSectionRecord> crossSectionLines;
};
