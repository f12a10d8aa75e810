// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/offsetuiclass.h"

#include "gui/forms/formrows.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <initializer_list>
#include <tuple>

// Grid rows from the top: 0 best fit, 1 anchor, 2 and 3 the set and point boxes spanning both
// columns, 4 manual, 5 the offset and its unit, 6 to 8 the regional inputs. The per-field inputs
// follow from row 9.
void OffsetUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("OffsetUIClass"));
    dialog->setWindowTitle(QStringLiteral("Offset options"));
    dialog->resize(468, 299);
    dialog->setMinimumSize(371, 231);

    auto* layout = new QVBoxLayout(dialog);
    label =
        named(new QLabel(QStringLiteral("For relative gravity surveys, it may be useful to add a "
                                        "constant to all modeled values to better match empirical "
                                        "profiles."),
                         dialog),
              "label");
    label->setWordWrap(true);
    layout->addWidget(label);

    auto* grid = new QGridLayout();
    // The three mode buttons share the dialog as parent, so Qt's auto-exclusive radio buttons let
    // only one of them be checked; none is checked here.
    bestfit = named(new QRadioButton(QStringLiteral("Best fit"), dialog), "bestfit");
    label_2 =
        named(new QLabel(QStringLiteral("Least-squares fit based on all observation sets"), dialog),
              "label_2");
    label_2->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    grid->addWidget(bestfit, 0, 0);
    grid->addWidget(label_2, 0, 1);

    anchor = named(new QRadioButton(QStringLiteral("Anchor point"), dialog), "anchor");
    label_3 =
        named(new QLabel(QStringLiteral("Tie calculated profile to a specific observation point"),
                         dialog),
              "label_3");
    grid->addWidget(anchor, 1, 0);
    grid->addWidget(label_3, 1, 1);

    anchorset = named(new QComboBox(dialog), "anchorset");
    anchorset->addItem(QStringLiteral("[Select observation set]"));
    grid->addWidget(anchorset, 2, 0, 1, 2);

    anchorpoint = named(new QComboBox(dialog), "anchorpoint");
    anchorpoint->addItem(QStringLiteral("[Select anchor point]"));
    grid->addWidget(anchorpoint, 3, 0, 1, 2);

    manual = named(new QRadioButton(QStringLiteral("Manual offset"), dialog), "manual");
    label_4 =
        named(new QLabel(QStringLiteral("Specify an offset value manually"), dialog), "label_4");
    grid->addWidget(manual, 4, 0);
    grid->addWidget(label_4, 4, 1);

    manualoffset = named(new QLineEdit(dialog), "manualoffset");
    // Starts with no text, unlike the fixed captions beside it; the same holds for regionalunit
    // and the per-field unit labels.
    manualoffsetu = named(new QLabel(QString(), dialog), "manualoffsetu");
    grid->addWidget(manualoffset, 5, 0);
    grid->addWidget(manualoffsetu, 5, 1);

    // No member holds this caption, so after setup it is reached only through the dialog's
    // children.
    auto* regionalLabel = new QLabel(QStringLiteral("Regional trend about the stations' centre "
                                                    "(fitted with a best-fit offset):"),
                                     dialog);
    regionalLabel->setWordWrap(true);
    grid->addWidget(regionalLabel, 6, 0, 1, 2);
    regionaldegree = named(new QComboBox(dialog), "regionaldegree");
    regionaldegree->addItems(
        {QStringLiteral("Constant"), QStringLiteral("Plane"), QStringLiteral("Quadratic")});
    grid->addWidget(regionaldegree, 7, 0);
    regionalcoefficients = named(new QLineEdit(dialog), "regionalcoefficients");
    // The placeholder shows the order in which coefficients are typed: x y first, then xx xy yy.
    regionalcoefficients->setPlaceholderText(QStringLiteral("x y, then xx xy yy"));
    grid->addWidget(regionalcoefficients, 8, 0);
    regionalunit = named(new QLabel(QString(), dialog), "regionalunit");
    grid->addWidget(regionalunit, 8, 1);
    // Each pass takes four rows: the title, the offset with its unit, the degree, and the
    // coefficients with their unit. The gradient fills rows 9 to 12 and the magnetic anomaly rows
    // 13 to 16.
    int row = 9;
    for (auto [inputs, field, title] : {std::make_tuple(&gradientInputs, "gradient",
                                                        "Vertical gradient: manual offset and "
                                                        "regional"),
                                        std::make_tuple(&magneticInputs, "magnetic",
                                                        "Magnetic anomaly: manual offset and "
                                                        "regional")}) {
        // The suffix keeps these object names apart from the general inputs. For the gradient pass
        // they become manualoffset_gradient, regionaldegree_gradient and
        // regionalcoefficients_gradient.
        const QByteArray suffix = QByteArray("_") + field;
        inputs->title = new QLabel(QLatin1String(title), dialog);
        grid->addWidget(inputs->title, row++, 0, 1, 2);
        // constData points into a temporary QByteArray that lives until the end of this statement,
        // so it stays valid while named runs.
        inputs->offset = named(new QLineEdit(dialog), ("manualoffset" + suffix).constData());
        // The title and the two unit labels get no object name; code reaches them through the
        // FieldInputs struct.
        inputs->offsetUnit = new QLabel(dialog);
        grid->addWidget(inputs->offset, row, 0);
        grid->addWidget(inputs->offsetUnit, row++, 1);
        inputs->degree = named(new QComboBox(dialog), ("regionaldegree" + suffix).constData());
        inputs->degree->addItems(
            {QStringLiteral("Constant"), QStringLiteral("Plane"), QStringLiteral("Quadratic")});
        grid->addWidget(inputs->degree, row++, 0);
        inputs->coefficients =
            named(new QLineEdit(dialog), ("regionalcoefficients" + suffix).constData());
        inputs->coefficients->setPlaceholderText(QStringLiteral("x y, then xx xy yy"));
        inputs->coefficientUnit = new QLabel(dialog);
        grid->addWidget(inputs->coefficients, row, 0);
        grid->addWidget(inputs->coefficientUnit, row++, 1);
        // Shown by whoever fills them, for a project with sets of that field.
        inputs->setVisible(false);
    }
    layout->addLayout(grid);
    offsetinuse = named(new QLabel(QString(), dialog), "offsetinuse");
    layout->addWidget(offsetinuse);

    // The expanding spacer takes the spare height, so the offset line and the buttons stay below
    // it.
    layout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* buttons = new QHBoxLayout();
    // The leading spacer pushes Cancel and Apply to the right edge.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancelbutton = named(new QPushButton(QStringLiteral("Cancel"), dialog), "cancelbutton");
    applybutton = named(new QPushButton(QStringLiteral("Apply"), dialog), "applybutton");
    buttons->addWidget(cancelbutton);
    buttons->addWidget(applybutton);
    layout->addLayout(buttons);

    growToFitText(dialog, layout);
}

// Shows or hides all six inputs of one field together. It dereferences each pointer, so setupUi
// must have filled them first.
void OffsetUIClass::FieldInputs::setVisible(bool on) const {
    for (QWidget* widget : std::initializer_list<QWidget*>{title, offset, offsetUnit, degree,
                                                           coefficients, coefficientUnit})
        widget->setVisible(on);
}
