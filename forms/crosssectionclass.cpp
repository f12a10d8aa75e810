/*
 * Builds the cross-section window. A top row holds the observation-set selector, the y-axis
 * options button, the automatic-bounds box and a grid of four end-point fields. Below it, a
 * vertical splitter holds the profile graph. Each widget gets an object name that matches its
 * member. setupUi creates all of these members, so it must run before any of them is used.
 */
#include "forms/crosssectionclass.h"

#include "crosssection/profilegraph.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// End-point fields show two decimals and accept values from -1e9 to 1e9.
QDoubleSpinBox* endPointBox(QWidget* parent, const char* name) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(2);
    box->setRange(-1e9, 1e9);
    return box;
}

QLabel* namedLabel(QWidget* parent, const QString& text, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

void CrossSectionClass::setupUi(QWidget* window) {
    window->setObjectName(QStringLiteral("CrossSectionClass"));
    window->setWindowTitle(QStringLiteral("Cross Section"));
    window->resize(895, 338);
    window->setMinimumWidth(400);

    verticalLayout = new QVBoxLayout(window);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // SetMinAndMaxSize ties the window's size limits to the layout's minimum and maximum sizes.
    verticalLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    auto* topRow = new QHBoxLayout();
    auto* selectorColumn = new QVBoxLayout();
    obscombo = new QComboBox(window);
    obscombo->setObjectName(QStringLiteral("obscombo"));
    // The placeholder takes index 0, so items added after it start at index 1.
    obscombo->addItem(QStringLiteral("[Select Observation Set]"));
    selectorColumn->addWidget(obscombo);

    auto* optionsRow = new QHBoxLayout();
    yaxisoptions = new QPushButton(QStringLiteral("y-axis options..."), window);
    yaxisoptions->setObjectName(QStringLiteral("yaxisoptions"));
    yaxisoptions->setMinimumWidth(101);
    yaxisoptions->setMaximumWidth(200);
    optionsRow->addWidget(yaxisoptions);
    optionsRow->addStretch();
    automaticcrossbounds = new QCheckBox(QStringLiteral("Automatic cross section bounds"), window);
    automaticcrossbounds->setObjectName(QStringLiteral("automaticcrossbounds"));
    // Starts checked, so the bounds are automatic until the user clears the box.
    automaticcrossbounds->setChecked(true);
    optionsRow->addWidget(automaticcrossbounds);
    selectorColumn->addLayout(optionsRow);
    topRow->addLayout(selectorColumn);
    topRow->addStretch();

    auto* endPoints = new QGridLayout();
    x1label = namedLabel(window, QStringLiteral("x1"), "x1label");
    x1 = endPointBox(window, "x1");
    x2label = namedLabel(window, QStringLiteral("x2"), "x2label");
    x2 = endPointBox(window, "x2");
    y1label = namedLabel(window, QStringLiteral("y1"), "y1label");
    y1 = endPointBox(window, "y1");
    y2label = namedLabel(window, QStringLiteral("y2"), "y2label");
    y2 = endPointBox(window, "y2");
    // x1 and x2 share the first row and y1 and y2 the second, with labels in even columns and
    // fields in odd ones.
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
    profilegraph = new ProfileGraph(splitter);
    profilegraph->setObjectName(QStringLiteral("profilegraph"));
    profilegraph->setMinimumHeight(100);
    splitter->addWidget(profilegraph);
    // Stretch factor 1 gives the splitter all extra height, while the top row keeps its own
    // height.
    verticalLayout->addWidget(splitter, 1);
}
