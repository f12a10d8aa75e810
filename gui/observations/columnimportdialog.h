// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/files/columnlayout.h"
#include "core/model/point3d.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;

// Asks how to read a column file as an observation set: delimiter, header rows, which
// columns hold x, y, z and gravity, the set's name, the file's units and the CRS of x and y.
// Starts from a guess and shows at once which stations the choice gives and which rows it
// skips; OK only once the choice gives stations the project can place.
class ColumnImportDialog : public QDialog {
    Q_OBJECT

public:
    // `projectCrs` is the project's frame, empty when it has none yet.
    ColumnImportDialog(const QString& path, const QString& projectCrs, QWidget* parent = nullptr);

    ColumnLayout layout() const;
    QString setName() const;
    int gravityUnit() const;
    int distanceUnit() const;
    // The project's frame after the import: as given, or the one proposed for the data.
    QString projectCrs() const;
    // Stations and skipped rows of the current choice, as the summary shows them.
    int stationCount() const { return stations; }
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

    QString path;
    QString givenProjectCrs;
    QStringList head;
    QByteArray data;
    int stations = 0;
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
    QComboBox* gravityUnitList = nullptr;
    QComboBox* distanceUnitList = nullptr;
    QLineEdit* fileCrs = nullptr;
    QLabel* fileCrsName = nullptr;
    QLineEdit* projectCrsEdit = nullptr;
    QLabel* projectCrsName = nullptr;
    QTableWidget* preview = nullptr;
    QLabel* summary = nullptr;
    QDialogButtonBox* buttons = nullptr;
};
