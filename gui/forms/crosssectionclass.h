// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class ProfileGraph;
class ResidualStrip;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class QWidget;

// Form of the cross-section window: set selector, end points and the profile/drawing splitter.
class CrossSectionClass {
public:
    void setupUi(QWidget* window);

    QVBoxLayout* verticalLayout = nullptr;
    QComboBox* obscombo = nullptr;
    // A set of another field along the same line, drawn in a profile of its own above the
    // first; "None" by default.
    QLabel* secondsetlabel = nullptr;
    QComboBox* secondcombo = nullptr;
    QPushButton* yaxisoptions = nullptr;
    QPushButton* pincurve = nullptr;
    QCheckBox* automaticcrossbounds = nullptr;
    QLabel* exaggerationlabel = nullptr;
    // Vertical exaggeration of the section drawing: a choice of the usual factors, or typed.
    QComboBox* exaggeration = nullptr;
    QLabel* x1label = nullptr;
    QDoubleSpinBox* x1 = nullptr;
    QLabel* x2label = nullptr;
    QDoubleSpinBox* x2 = nullptr;
    QLabel* y1label = nullptr;
    QDoubleSpinBox* y1 = nullptr;
    QLabel* y2label = nullptr;
    QDoubleSpinBox* y2 = nullptr;
    QSplitter* splitter = nullptr;
    // The profile side of the splitter: graph and residual strip (their own splitter) above
    // the misfit line; exported profile pictures show all of it.
    QWidget* profilepanel = nullptr;
    QSplitter* profilesplitter = nullptr;
    ProfileGraph* profilegraph = nullptr;
    ResidualStrip* residualstrip = nullptr;
    QLabel* misfitLabel = nullptr;
    // The second set's profile, residual strip and misfit line, above the first's; hidden
    // while the section shows no second set.
    QWidget* secondpanel = nullptr;
    QSplitter* secondsplitter = nullptr;
    ProfileGraph* secondgraph = nullptr;
    ResidualStrip* secondstrip = nullptr;
    QLabel* secondMisfitLabel = nullptr;

private:
    void setUpSecondProfile(QWidget* panel);
};
