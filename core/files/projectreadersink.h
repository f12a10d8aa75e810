// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/files/projectrecords.h"
#include "core/model/displayunits.h"
#include "core/observations/wells.h"

#include <QString>

#include <memory>

class MassItem;
class MassItemObserver;

// What the project reader hands its results to. The main window implements it for the GUI; a
// command-line tool implements it without widgets; both then report the same messages.
class ProjectReaderSink {
public:
    virtual ~ProjectReaderSink() = default;

    // Every message of the reader.
    virtual void log(const QString& text) = 0;
    // Every line of the file as it is read; owners that tell echoes from messages override it.
    virtual void echo(const QString& line) { log(line); }

    // Display units take effect at once, in file order; most owners want just the globals.
    virtual void setGravityDisplayUnit(int code) { setGravityUnit(code); }
    virtual void setDistanceDisplayUnit(int code) { setDistanceUnit(code); }
    virtual void setDensityDisplayUnit(int code) { setDensityUnit(code); }
    virtual void setMassDisplayUnit(int code) { setMassUnit(code); }

    // Called after every line; the anchor is to be taken only if
    // offset.anchorTakesHold(...) says the named set and point exist by now.
    virtual void applyPendingOffset(const ProjectOffsetRecord& offset) = 0;

    // The observer new items report to while the reader fills them in.
    virtual MassItemObserver* massItemObserver() = 0;
    // A complete item, every value already set; the sink takes ownership.
    virtual void addMassItem(std::unique_ptr<MassItem> item) = 0;
    // Creates the set from its file (a relative path against the current directory); false,
    // with nothing added, when the file could not be loaded.
    virtual bool addObservationSet(const QString& source, int fileGravityUnit,
                                   int fileDistanceUnit) = 0;
    // A set read from a column file by its layout, named by the record; same contract as
    // addObservationSet. An owner that cannot place such stations refuses them.
    virtual bool addImportedObservationSet(const ProjectObservationSetRecord& record) {
        (void)record;
        return false;
    }
    // Every set as the reader hands it over, with all the lines that followed it. Owners that
    // know fields other than gravity take it here; the default passes it on to the two above,
    // and refuses a set of another field, or of one that could not be read, rather than
    // taking it for gravity.
    virtual bool addObservationSetRecord(const ProjectObservationSetRecord& record) {
        if (record.field != FieldKind::gravity || !record.unreadFieldLine.isEmpty())
            return false;
        return record.columns ? addImportedObservationSet(record)
                              : addObservationSet(record.source, record.fileGravityUnit,
                                                  record.fileDistanceUnit);
    }
    // The standard deviation (m/s^2) of the data of the set added last, from its "noise" line.
    virtual void setObservationSetNoise(double sigma) { (void)sigma; }
    // The model's map frame from the header's "crs" line, before any set is read.
    virtual void setProjectCrs(const QString& code) { (void)code; }
    // The header's "wells" line: the project's well file and the distance within which the
    // sections show its wells.
    virtual void setWellSource(const WellSource& source) { (void)source; }
    // Opens a cross section and sets every value the record holds, end points in metres.
    virtual void addCrossSection(const ProjectCrossSectionRecord& record) = 0;
};
