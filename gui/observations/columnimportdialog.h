// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/files/columnlayout.h"
#include "core/model/magnetization.h"
#include "core/model/point3d.h"
#include "core/observations/wells.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class FieldRows;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;

// Asks how to read a column file as an observation set: delimiter, header rows, which
// columns hold x, y, z and the measured value, the set's name, the field it measures (with the
// Earth's field of a magnetic set), the file's units and the CRS of x and y.
// Starts from a guess and shows at once which stations the choice gives and which rows it
// skips; OK only once the choice gives stations the project can place.
class ColumnImportDialog : public QDialog {
    Q_OBJECT

public:
    // What the rows are: stations of a set, or well tops (well name, x, y, collar elevation,
    // depth of the top below the collar, formation; one row per top).
    enum Purpose { stations, wells };
    // `projectCrs` is the project's frame, empty when it has none yet.
    ColumnImportDialog(const QString& path, const QString& projectCrs, QWidget* parent = nullptr,
                       Purpose purpose = stations);
    ~ColumnImportDialog() override;

    ColumnLayout layout() const;
    // For wells: z is the collar column, g the depth column.
    WellColumns wellColumns() const;
    QString setName() const;
    int gravityUnit() const;
    FieldKind field() const;
    // Of a magnetic set; a default one otherwise.
    EarthField earthField() const;
    int distanceUnit() const;
    // The project's frame after the import: as given, or the one proposed for the data.
    QString projectCrs() const;
    // Stations and skipped rows of the current choice, as the summary shows them.
    int stationCount() const { return stationRows; }
    int skippedCount() const { return skipped; }

private:
    void build();
    void applyGuess(const ColumnLayout& guess);
    void fillColumnLists();
    void refresh();
    void refreshPreview(const ColumnLayout& layout);
    QString problem(const ColumnLayout& layout) const;
    void proposeProjectCrs(const ColumnLayout& layout, const std::vector<Point3D>& points);
    static QString crsLabel(const QString& code);
    // The value column's name in the column list, the preview and the messages.
    QString valueName() const;
    void showField();

    std::vector<QComboBox*> columnLists() const;
    void guessWellColumns();

    QString path;
    QString givenProjectCrs;
    Purpose purpose = stations;
    QStringList head;
    QByteArray data;
    int stationRows = 0;
    int skipped = 0;
    bool updating = false;
    bool projectCrsEdited = false;

    QPlainTextEdit* rawLines = nullptr;
    QLineEdit* nameEdit = nullptr;
    QComboBox* delimiterList = nullptr;
    QSpinBox* headerRows = nullptr;
    QComboBox* xColumn = nullptr;
    QComboBox* yColumn = nullptr;
    QComboBox* zColumn = nullptr;
    QComboBox* gColumn = nullptr;
    QLabel* valueLabel = nullptr;
    QComboBox* nameColumn = nullptr;      // wells only
    QComboBox* formationColumn = nullptr; // wells only
    QComboBox* gravityUnitList = nullptr;
    std::unique_ptr<FieldRows> fieldRows; // stations only
    QComboBox* distanceUnitList = nullptr;
    QLineEdit* fileCrs = nullptr;
    QLabel* fileCrsName = nullptr;
    QLineEdit* projectCrsEdit = nullptr;
    QLabel* projectCrsName = nullptr;
    QTableWidget* preview = nullptr;
    QLabel* summary = nullptr;
    QDialogButtonBox* buttons = nullptr;
};
