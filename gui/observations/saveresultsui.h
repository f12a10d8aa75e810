// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/forms/saveresultsuiclass.h"
#include "gui/observations/observationset.h"

#include <QDialog>
#include <QPointer>
#include <QString>

// The modeless dialog that exports one observation set's results as delimited text, with a
// preview of the exact file content. It closes itself when its set goes away.
class SaveResultsUI : public QDialog {
    Q_OBJECT

public:
    SaveResultsUI(QWidget* parent, ObservationSet* set);

    QString getOutputText() const { return outputText; }
    ObservationSet* getObservationSet() const { return observationSet; }

    // The name the results go to: ".txt" is appended unless the name already ends in it.
    static QString withTxtSuffix(const QString& fileName);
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
    SaveResultsUIClass form;
};
