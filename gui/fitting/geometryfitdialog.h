// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/fitting/geometryfit.h"
#include "core/fitting/propertyfit.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class FieldSigmaBoxes;
class MassItem;
class ObservationSet;
class ProjectDocument;
class QCheckBox;
class QLineEdit;
class QLabel;
class QListWidget;
class QProgressDialog;
class QPushButton;
class QTableWidget;
class WindowServices;

// Model -> Fit geometry...: positions along the line, depths and radii of spheres,
// cylinders and clouds, and depths of prism corners, fitted by Levenberg-Marquardt on a
// worker thread over copies of the bodies while a progress dialog offers Cancel.
class GeometryFitDialog : public QDialog {
    Q_OBJECT

public:
    // Fits bodies of `document`; `window` keeps the live fit in force and parents the dialog.
    GeometryFitDialog(ProjectDocument* document, WindowServices* window);
    explicit GeometryFitDialog(WindowServices* window);
    ~GeometryFitDialog() override;

    enum Column {
        FitColumn,
        NameColumn,
        CurrentColumn,
        LowerColumn,
        UpperColumn,
        FittedColumn,
        ErrorColumn, // standard error and a note: at bound, poorly determined
        ColumnCount
    };

    QTableWidget* parameterTable() const { return table; }
    QListWidget* setList() const { return sets; }
    QCheckBox* fitOffsetBox() const { return fitOffset; }
    QCheckBox* keepBelowBox() const { return keepBelow; }
    QLineEdit* cornerMoveEdit() const { return cornerMove; }
    // The sigma of a field's misfit, in its display unit.
    QLineEdit* sigmaBox(FieldKind field) const;
    QPushButton* fitButton() const { return fit; }
    QPushButton* applyButton() const { return apply; }
    QLabel* misfitLabel() const { return misfit; }
    QLabel* messageLabel() const { return message; }
    QProgressDialog* progressDialog() const { return progress; }
    const GeometryFitResult& result() const { return outcome; }
    bool isRunning() const { return worker != nullptr; }

signals:
    void finished();

public slots:
    void startSlot();
    void applySlot();

private:
    struct Candidate {
        size_t item;
        GeometryFitProblem::What what;
        int corner;
    };
    void fillParameters();
    void fillSets();
    bool buildProblem(GeometryFitProblem& problem, QString& error);
    // Each field's misfit on a line of its own (before it, if given).
    QString fieldsMisfitText(const std::vector<double>& before,
                             const std::vector<double>& after) const;
    void showProgress(int iteration, double rms);
    void takeResult(GeometryFitResult result);
    void joinWorker();
    // What the user reads: depths positive downward in the display distance unit.
    double shown(const Candidate& c, double value) const;
    double stored(const Candidate& c, double shownValue) const;

    // Whether the document's bodies or sets are others than the rows were made for.
    bool modelChanged() const;
    // The Current column for every row, ticked or not.
    void showCurrentValues();
    // Puts the active items into `p` as its bodies; the body index of every item, -1 for an
    // inactive one.
    std::vector<int> addActiveBodies(GeometryFitProblem& p) const;

    ProjectDocument* document;
    WindowServices* services;
    std::vector<MassItem*> items;
    unsigned long long bodiesShown = 0, setsShown = 0;
    std::vector<ObservationSet*> setPointers;
    std::vector<Candidate> candidates;
    std::vector<size_t> chosenRows;
    // Bodies in the problem are the active items, in list order.
    std::vector<MassItem*> problemItems;
    GeometryFitProblem running;
    // Where the running problem's rows and backgrounds come from, for the offsets it fits.
    PropertyFit::Layout rowsLayout;
    GeometryFitResult outcome;
    std::atomic<bool> cancel{false};
    std::unique_ptr<std::thread> worker;
    QTableWidget* table;
    QListWidget* sets;
    QCheckBox* fitOffset;
    QCheckBox* keepBelow;
    QLineEdit* cornerMove;
    FieldSigmaBoxes* sigmas;
    QLabel* misfit;
    QLabel* message;
    QPushButton* fit;
    QPushButton* apply;
    QProgressDialog* progress = nullptr;
};
