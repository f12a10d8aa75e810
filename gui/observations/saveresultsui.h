// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/forms/saveresultsuiclass.h"
#include "gui/observations/observationset.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <vector>

// The modeless dialog that exports one observation set's results as delimited text, with a
// preview of the exact file content. It closes itself when its set goes away.
class SaveResultsUI : public QDialog {
    Q_OBJECT

public:
    SaveResultsUI(QWidget* parent, ObservationSet* set);

    QString getOutputText() const { return outputText; }
    ObservationSet* getObservationSet() const { return observationSet; }

    // The name the results go to: ".txt" is appended to a name without a suffix of its own
    // ("results.csv" stays).
    static QString withTxtSuffix(const QString& fileName);
    // Lines whose along-line distances the export can add, by name, one distance per station.
    struct SectionDistances {
        QString name;
        std::vector<double> distances;
    };
    void setSections(std::vector<SectionDistances> offered);
    // Writes the output text to withTxtSuffix(fileName); false if it could not be written,
    // in which case an existing file of that name is left as it was.
    bool writeResults(const QString& fileName) const;
    // writeResults, telling the user (and the log) when the file could not be written.
    bool saveResultsTo(const QString& fileName);

public slots:
    void updatePreview();
    void saveSlot();

private:
    QString currentDelimiter() const;

    // Guarded: the set may be removed or the project closed while the dialog is open.
    QPointer<ObservationSet> observationSet;
    QString outputText;
    std::vector<SectionDistances> sections;
    SaveResultsUIClass form;
};
