// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/files/projectrecords.h"
#include "core/observations/stationset.h"

#include <QString>

#include <cstddef>
#include <vector>

class ObservationSetUnitsUIClass;
class ObservationSetTable;
class ProjectDocument;
class QListWidgetItem;
class QWidget;
class WindowServices;

// A station set as the window shows it: its entry in the set index and its open table follow
// every change of its name and cache.
class ObservationSet : public StationSet {
public:
    // Interactive: asks for the path type and the file units, then reads the file.
    ObservationSet(const QString& path, WindowServices* window);
    // From a project line: reads the file at once in the given units.
    ObservationSet(const QString& source, int gravityUnit, int distanceUnit,
                   ProjectDocument* document);
    ObservationSet(const QString& source, int gravityUnit, int distanceUnit,
                   WindowServices* window);
    // A set of no document.
    ObservationSet(const QString& source, int gravityUnit, int distanceUnit, std::nullptr_t)
        : ObservationSet(source, gravityUnit, distanceUnit,
                         static_cast<ProjectDocument*>(nullptr)) {}
    // From a project line with its "columns" line: an imported set, named by the project.
    ObservationSet(const ProjectObservationSetRecord& record, ProjectDocument* document);
    ObservationSet(const ProjectObservationSetRecord& record, WindowServices* window);
    ~ObservationSet() override;

    void setListItem(QListWidgetItem* item);
    // The set's entry in the set index: its name, and the field when it is not gravity.
    QString indexText() const;
    QListWidgetItem* getListItem() const { return listItem; }
    void setTable(ObservationSetTable* newTable, QWidget* window);
    ObservationSetTable* getTable() const { return table; }
    void closeTable();
    void updateTable();
    // The frame an import read the set in when the project had none yet: adding the set is to
    // give the project that frame. Empty otherwise.
    const QString& frameToSet() const { return importFrame; }

protected:
    void nameChanged() override;
    void cacheChanged() override { updateTable(); }

private:
    // The entry shows the name, and a missing file greyed with the reason.
    void refreshListItem();
    void importColumns(const QString& path, QWidget* parent);
    // The field chosen in the units dialog; false, the user told why, when a magnetic set's
    // Earth's field cannot be read.
    bool takeFieldFrom(const ObservationSetUnitsUIClass& form, QWidget* parent);

    ObservationSetTable* table = nullptr;
    // What the table's cells were made for; new values at the same stations need no new cells.
    struct TableShape {
        unsigned stationsRevision = 0;
        int rows = -1;
        QString distanceUnit, gravityUnit;
        bool operator==(const TableShape& o) const {
            return stationsRevision == o.stationsRevision && rows == o.rows &&
                   distanceUnit == o.distanceUnit && gravityUnit == o.gravityUnit;
        }
    };
    TableShape tableShape;
    QWidget* tableWindow = nullptr;
    QListWidgetItem* listItem = nullptr;
    QString importFrame;
};

// The document's sets that a window shows, in the document's order.
std::vector<ObservationSet*> observationSetsOf(const ProjectDocument* document);
