// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/crosssectionclass.h"

#include "gui/crosssection/profilegraph.h"
#include "gui/crosssection/residualstrip.h"
#include "gui/forms/numberfield.h"

#include <QCheckBox>
#include <QComboBox>

#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Map coordinates are typed like every other number, and shown with every digit a UTM
// northing needs.
QDoubleSpinBox* endPointBox(QWidget* parent, const char* name) {
    // The range set here replaces the spin box's own limits, so a coordinate as large as a
    // northing near 5,400,000, or a negative one, is not clamped.
    auto* box = new NumberField(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(-1e9, 1e9);
    return box;
}

QLabel* namedLabel(QWidget* parent, const QString& text, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// These are the widgets addProfile makes, handed back so that the caller can keep them in its
// members.
struct ProfileParts {
    QSplitter* splitter;
    ProfileGraph* graph;
    ResidualStrip* strip;
    QLabel* misfit;
};

// These become the object names; each profile passes its own set, so the two copies can be told
// apart by name.
struct ProfileNames {
    const char* splitter;
    const char* graph;
    const char* strip;
    const char* misfit;
};

// A profile graph over its residual strip, in a splitter of their own, and the misfit line
// under them.
ProfileParts addProfile(QWidget* parent, QVBoxLayout* layout, const ProfileNames& names) {
    // Value-initialised, so every pointer starts null until it is filled below.
    ProfileParts parts{};
    parts.splitter = new QSplitter(Qt::Vertical, parent);
    parts.splitter->setObjectName(QString::fromLatin1(names.splitter));
    // Neither the graph nor the strip can be dragged down to nothing; their minimum heights of 100
    // and 60 bound the drag.
    parts.splitter->setChildrenCollapsible(false);
    parts.graph = new ProfileGraph(parts.splitter);
    parts.graph->setObjectName(QString::fromLatin1(names.graph));
    parts.graph->setMinimumHeight(100);
    parts.splitter->addWidget(parts.graph);
    parts.strip = new ResidualStrip(parts.splitter);
    parts.strip->setObjectName(QString::fromLatin1(names.strip));
    parts.strip->setMinimumHeight(60);
    parts.splitter->addWidget(parts.strip);
    // Extra height goes to the graph and the strip in a 3 to 1 ratio, for example 400 spare pixels
    // split 300 and 100.
    parts.splitter->setStretchFactor(0, 3);
    parts.splitter->setStretchFactor(1, 1);
    // With stretch 1 the splitter takes the spare height, and the misfit label added after it
    // keeps its natural height.
    layout->addWidget(parts.splitter, 1);
    parts.misfit = namedLabel(parent, QString(), names.misfit);
    // The indent is in pixels.
    parts.misfit->setIndent(100);
    // The text can be selected, so the user can copy the misfit figures.
    parts.misfit->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(parts.misfit);
    return parts;
}

} // namespace

void CrossSectionClass::setupUi(QWidget* window) {
    window->setObjectName(QStringLiteral("CrossSectionClass"));
    window->setWindowTitle(QStringLiteral("Cross section"));
    window->resize(895, 338);
    window->setMinimumWidth(400);

    verticalLayout = new QVBoxLayout(window);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // With this constraint, the window's minimum and maximum size follow those of its layout.
    verticalLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    auto* topRow = new QHBoxLayout();
    auto* selectorColumn = new QVBoxLayout();
    obscombo = new QComboBox(window);
    obscombo->setObjectName(QStringLiteral("obscombo"));
    // Index 0 is a prompt, not a set.
    obscombo->addItem(QStringLiteral("[Select Observation Set]"));
    auto* setsRow = new QHBoxLayout();
    setsRow->addWidget(obscombo, 1);
    secondsetlabel = namedLabel(window, QStringLiteral("Second set"), "secondsetlabel");
    secondcombo = new QComboBox(window);
    secondcombo->setObjectName(QStringLiteral("secondcombo"));
    // Index 0, "None", is the state in which the second panel stays hidden.
    secondcombo->addItem(QStringLiteral("None"));
    secondcombo->setToolTip(QStringLiteral("Another set along the same line, usually of another "
                                           "field, shown in a profile above the first"));
    secondsetlabel->setBuddy(secondcombo);
    setsRow->addWidget(secondsetlabel);
    setsRow->addWidget(secondcombo, 1);
    selectorColumn->addLayout(setsRow);

    auto* optionsRow = new QHBoxLayout();
    yaxisoptions = new QPushButton(QStringLiteral("y-axis options..."), window);
    yaxisoptions->setObjectName(QStringLiteral("yaxisoptions"));
    yaxisoptions->setMinimumWidth(101);
    yaxisoptions->setMaximumWidth(200);
    optionsRow->addWidget(yaxisoptions);
    pincurve = new QPushButton(QStringLiteral("Pin curve"), window);
    pincurve->setObjectName(QStringLiteral("pincurve"));
    pincurve->setToolTip(
        QStringLiteral("Keep the current modeled curve as a reference to compare models"));
    optionsRow->addWidget(pincurve);
    optionsRow->addStretch();
    automaticcrossbounds = new QCheckBox(QStringLiteral("Automatic cross section bounds"), window);
    automaticcrossbounds->setObjectName(QStringLiteral("automaticcrossbounds"));
    automaticcrossbounds->setChecked(true);
    optionsRow->addWidget(automaticcrossbounds);
    selectorColumn->addLayout(optionsRow);

    // Under the options, so that the window stays as narrow as before.
    auto* drawingRow = new QHBoxLayout();
    exaggerationlabel =
        namedLabel(window, QStringLiteral("Vertical exaggeration"), "exaggerationlabel");
    exaggeration = new QComboBox(window);
    exaggeration->setObjectName(QStringLiteral("exaggeration"));
    // The user may type a factor, but NoInsert keeps what they type out of the list.
    exaggeration->setEditable(true);
    exaggeration->setInsertPolicy(QComboBox::NoInsert);
    for (int factor : {1, 2, 5, 10})
        exaggeration->addItem(QString::number(factor), double(factor));
    // Typed text must lie between 0.1 and 100 with up to three decimals; the validator is parented
    // to the combo and is deleted with it.
    exaggeration->setValidator(new QDoubleValidator(0.1, 100.0, 3, exaggeration));
    exaggeration->setToolTip(
        QStringLiteral("Depth is drawn this many times larger than distance along the line"));
    exaggerationlabel->setBuddy(exaggeration);
    drawingRow->addWidget(exaggerationlabel);
    drawingRow->addWidget(exaggeration);
    drawingRow->addStretch();
    selectorColumn->addLayout(drawingRow);
    topRow->addLayout(selectorColumn);
    topRow->addStretch();

    // x1 and x2 share row 0 and y1 and y2 share row 1, with the labels in columns 0 and 2 and the
    // boxes in columns 1 and 3.
    auto* endPoints = new QGridLayout();
    x1label = namedLabel(window, QStringLiteral("x1"), "x1label");
    x1 = endPointBox(window, "x1");
    x2label = namedLabel(window, QStringLiteral("x2"), "x2label");
    x2 = endPointBox(window, "x2");
    y1label = namedLabel(window, QStringLiteral("y1"), "y1label");
    y1 = endPointBox(window, "y1");
    y2label = namedLabel(window, QStringLiteral("y2"), "y2label");
    y2 = endPointBox(window, "y2");
    endPoints->addWidget(x1label, 0, 0);
    endPoints->addWidget(x1, 0, 1);
    endPoints->addWidget(x2label, 0, 2);
    endPoints->addWidget(x2, 0, 3);
    endPoints->addWidget(y1label, 1, 0);
    endPoints->addWidget(y1, 1, 1);
    endPoints->addWidget(y2label, 1, 2);
    endPoints->addWidget(y2, 1, 3);
    topRow->addLayout(endPoints);
    verticalLayout->addLayout(topRow);

    splitter = new QSplitter(Qt::Vertical, window);
    splitter->setObjectName(QStringLiteral("splitter"));
    profilepanel = new QWidget(splitter);
    profilepanel->setObjectName(QStringLiteral("profilepanel"));
    // The panel paints its own background, so a picture taken of it is not transparent behind the
    // graphs.
    profilepanel->setAutoFillBackground(true);
    auto* panelLayout = new QVBoxLayout(profilepanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(2);
    // The second profile is built first because the order of addWidget sets the vertical order,
    // which puts it above the first.
    setUpSecondProfile(profilepanel);
    // The second panel and the first splitter both have stretch 1, so they share the height
    // equally while both are shown.
    panelLayout->addWidget(secondpanel, 1);
    const ProfileParts first =
        addProfile(profilepanel, panelLayout,
                   {"profilesplitter", "profilegraph", "residualstrip", "misfitLabel"});
    profilesplitter = first.splitter;
    profilegraph = first.graph;
    residualstrip = first.strip;
    misfitLabel = first.misfit;
    splitter->addWidget(profilepanel);
    // The outer splitter holds only the profile panel here, and with stretch 1 it takes the
    // window's spare height.
    verticalLayout->addWidget(splitter, 1);
}

void CrossSectionClass::setUpSecondProfile(QWidget* panel) {
    // The second panel is a child of the profile panel and has its own layout, so a single hide or
    // show covers its graph, its strip and its misfit line.
    secondpanel = new QWidget(panel);
    secondpanel->setObjectName(QStringLiteral("secondpanel"));
    auto* layout = new QVBoxLayout(secondpanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const ProfileParts second = addProfile(
        secondpanel, layout, {"secondsplitter", "secondgraph", "secondstrip", "secondMisfitLabel"});
    secondsplitter = second.splitter;
    secondgraph = second.graph;
    secondstrip = second.strip;
    secondMisfitLabel = second.misfit;
    // It starts hidden, and a hidden widget takes no space, so the first profile fills the panel.
    secondpanel->hide();
}
