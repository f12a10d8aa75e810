#pragma once

#include "fitting/densityfit.h"
#include "fitting/livedensityfit.h"

#include <QDialog>

#include <vector>

class MainWindow;
class MassItem;
class ObservationSet;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QTableWidget;

// Model -> Fit densities...: the bodies to fit with their bounds, the sets to fit over, the
// offset and the damping. Every change solves again at once (a few unknowns), so the fitted
// values and the misfit always match the form; Apply sets them all as one step.
class DensityFitDialog : public QDialog, public LiveDensityFit {
    Q_OBJECT

public:
    explicit DensityFitDialog(MainWindow* mainWindow);
    ~DensityFitDialog() override;

    // Columns of the body table.
    enum Column {
        FitColumn,
        NameColumn,
        CurrentColumn,
        LowerColumn,
        UpperColumn,
        FittedColumn,
        UnitColumn,
        ColumnCount
    };

    QTableWidget* bodyTable() const { return bodies; }
    QListWidget* setList() const { return sets; }
    QCheckBox* fitOffsetBox() const { return fitOffset; }
    QCheckBox* keepFittedBox() const { return keepFitted; }
    QSlider* dampingSlider() const { return damping; }
    QPushButton* applyButton() const { return apply; }
    QLabel* misfitLabel() const { return misfit; }
    QLabel* messageLabel() const { return message; }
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

private:
    void scheduleRefresh();
    void fillBodies();
    void fillSets();
    void showCurrentValues();
    QString valueText(const MassItem& item, double value) const;
    double valueFromText(const MassItem& item, const QString& text, bool& ok) const;

    MainWindow* mainWindow;
    std::vector<MassItem*> items;
    std::vector<ObservationSet*> setPointers;
    std::vector<size_t> chosen;
    DensityFitResult fit;
    QTableWidget* bodies;
    QListWidget* sets;
    QCheckBox* fitOffset;
    QCheckBox* keepFitted;
    QSlider* damping;
    QLabel* dampingValue;
    QLabel* misfit;
    QLabel* message;
    QPushButton* apply;
    bool refreshPending = false;
    bool refitted = false;
};
