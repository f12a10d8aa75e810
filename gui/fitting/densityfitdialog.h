// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/fitting/densityfit.h"
#include "core/fitting/densityfitcolumns.h"
#include "core/fitting/livedensityfit.h"
#include "core/fitting/propertyfit.h"

#include <QDialog>

#include <vector>

class FieldSigmaBoxes;
class MassItem;
class ObservationSet;
class ProjectDocument;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTableWidget;
class StationSet;
class WindowServices;

// Model -> Fit properties...: the bodies to fit with their bounds, the sets to fit over, the
// offset, each field's sigma and the damping. Densities are fitted against the gravity and
// gradient sets and, in a project with magnetic sets, susceptibilities and remanent
// intensities (rows after the densities, in that order) against those, jointly when both
// kinds are ticked. Every change solves again at once (a few unknowns), so the fitted values
// and the misfit always match the form; Apply sets them all as one step.
class DensityFitDialog : public QDialog, public LiveDensityFit {
    Q_OBJECT

public:
    // Fits bodies of `document`; `window` keeps the live fit in force and parents the dialog.
    DensityFitDialog(ProjectDocument* document, WindowServices* window);
    explicit DensityFitDialog(WindowServices* window);
    ~DensityFitDialog() override;
    // Closing ends the live fit: it would otherwise go on with no sign of it on screen.
    void reject() override;

    // Columns of the body table.
    enum Column {
        FitColumn,
        NameColumn,
        CurrentColumn,
        LowerColumn,
        UpperColumn,
        FittedColumn,
        ErrorColumn, // standard error and a note: at bound, poorly determined
        UnitColumn,
        ColumnCount
    };

    QTableWidget* bodyTable() const { return bodies; }
    QListWidget* setList() const { return sets; }
    QCheckBox* fitOffsetBox() const { return fitOffset; }
    // The sigma of a field's misfit, in its display unit (hidden while no set measures it).
    QLineEdit* sigmaBox(FieldKind field) const;
    QCheckBox* keepFittedBox() const { return keepFitted; }
    QSlider* dampingSlider() const { return damping; }
    QPushButton* applyButton() const { return apply; }
    QPushButton* correlationsButton() const { return correlationsShow; }
    QLabel* misfitLabel() const { return misfit; }
    QLabel* messageLabel() const { return message; }
    // The row of the body table that holds body `item`'s `property` (-1: none).
    int rowOf(size_t item, FittedProperty property) const;
    const DensityFitResult& result() const { return fit; }

    // The damping weight a slider position stands for: 0 off, then 1e-4 to 10 in even
    // steps of the logarithm.
    static double dampingAt(int position);

    // LiveDensityFit
    std::optional<Update> refit() override;

public slots:
    void solve();
    void applySlot();
    void keepFittedSlot(bool on);
    // A table of the correlations between every two fitted values.
    void showCorrelations();

private:
    void scheduleRefresh();
    void fillBodies();
    void fillSets();
    void showCurrentValues();
    // The fit on show; `fitColumns` lays the fitted column out anew, which a refresh during a
    // drag skips unless a number has grown too wide for it.
    void showResult(bool fitColumns);
    void setCellText(int row, int column, const QString& text);
    // Reads the ticks and bounds into `chosen` and `choices`; what is wrong with them, if anything.
    QString readChoices();
    // The live fit: whether the model changed in a way that needs the problem built anew,
    // and else the columns that changed since the last solve.
    bool reshaped() const;
    void followChanges();
    // Whether the fitted values of body `item` make up its whole effect in `field`, so that a
    // change of the body leaves the fixed part as it is.
    bool fitsWholeEffect(size_t item, FieldKind field) const;
    QString valueText(const MassItem& item, double value) const;
    QString valueText(int row, double value) const;
    QString errorText(int row, const FitUncertainty& u, size_t k) const;
    double valueFromText(int row, const QString& text, bool& ok) const;
    FittedProperty propertyOfRow(int row) const;
    size_t itemOfRow(int row) const;
    // The misfit of a fit over several fields (or the gradient), per field in its unit.
    QString fieldsMisfitText() const;

    // Whether the document's bodies or sets are others than the rows were made for.
    bool bodiesChanged() const;
    bool setsChanged() const;
    // Every field's regional degree now, FieldKind order.
    std::vector<int> regionalDegrees() const;

    ProjectDocument* document;
    WindowServices* services;
    std::vector<MassItem*> items;
    std::vector<ObservationSet*> setPointers;
    // Per fitted value: its body, its row of the table and what it is.
    unsigned long long bodiesShown = 0, setsShown = 0;
    std::vector<size_t> chosen;
    std::vector<int> chosenRows;
    std::vector<FittedProperty> chosenProperties;
    // A fit of susceptibilities is built as a whole at every solve; `layout` tells the
    // fields of every fit apart.
    PropertyFit::Layout layout;
    // Rows of susceptibilities and remanent intensities follow the densities' in a project
    // with magnetic sets: blocks of one row per body each.
    bool susceptibilityRows = false;
    DensityFitResult fit;
    QTableWidget* bodies;
    QListWidget* sets;
    QCheckBox* fitOffset;
    QCheckBox* keepFitted;
    QSlider* damping;
    QLabel* dampingValue;
    FieldSigmaBoxes* sigmas;
    QLabel* misfit;
    QLabel* message;
    QPushButton* apply;
    QPushButton* correlationsShow;
    bool refreshPending = false;
    bool refitted = false;
    bool showingError = false;

    // What the last full solve was built from, kept so that the live fit solves again after
    // a change of one body by replacing that body's column (or the fixed part) alone.
    DensityFitColumns problem;
    bool problemReady = false;
    // The bounds typed for each fitted value, and the unknowns of the problem built.
    std::vector<PropertyFit::Unknown> bounds;
    std::vector<PropertyFit::Unknown> unknowns;
    std::vector<bool> activeWhenBuilt;
    std::vector<StationSet*> setsWhenBuilt;
    unsigned long long bodyListWhenBuilt = 0, setListWhenBuilt = 0;
    // The stations each set had (a reload or a change of frame brings others).
    std::vector<unsigned> stationsWhenBuilt;
    int offsetModeWhenBuilt = -1;
    const StationSet* anchorSetWhenBuilt = nullptr;
    int anchorIndexWhenBuilt = -1;
    std::vector<int> regionalDegreesWhenBuilt;
    // Rows of bodies changed since the last solve, other than by the live fit's own values.
    std::vector<int> changedRows;
    // The values the Current column shows, so a refresh rewrites only what moved.
    std::vector<double> shownCurrent;
};
