/*
 * Builds the offset options dialog. It offers three choices as radio buttons (best fit, anchor
 * point, manual offset), each with an explanatory label. Below the anchor choice are combos for
 * the observation set and point, and below the manual choice is a text field with a unit label. At
 * the bottom are Cancel and Apply. As in the units dialog, the window then grows to what the
 * layout needs at the current fonts.
 */
#include "forms/offsetuiclass.h"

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

#include <algorithm>

namespace {
// Creates a label with its text and object name set in one call; the parent owns it.
QLabel* namedLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    return l;
}

// All three radio buttons share the dialog as their parent, so Qt's auto-exclusive behaviour
// allows only one of them to be checked. None is checked at the start.
QRadioButton* namedRadio(const QString& text, const QString& objectName, QWidget* parent) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(objectName);
    return r;
}
} // namespace

void OffsetUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("OffsetUIClass"));
    dialog->setWindowTitle(QStringLiteral("Offset options"));
    dialog->resize(468, 299);
    dialog->setMinimumSize(371, 231);

    auto* layout = new QVBoxLayout(dialog);
    label = namedLabel(QStringLiteral("For relative gravity surveys, it may be useful to add a "
                                      "constant to all modeled values to better match empirical "
                                      "profiles."),
                       QStringLiteral("label"), dialog);
    label->setWordWrap(true);
    layout->addWidget(label);

    auto* grid = new QGridLayout();
    bestfit = namedRadio(QStringLiteral("Best fit"), QStringLiteral("bestfit"), dialog);
    label_2 = namedLabel(QStringLiteral("Least-squares fit based on all observation sets"),
                         QStringLiteral("label_2"), dialog);
    // Only this label is right-aligned; the other descriptions keep the default alignment.
    label_2->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    grid->addWidget(bestfit, 0, 0);
    grid->addWidget(label_2, 0, 1);

    anchor = namedRadio(QStringLiteral("Anchor point"), QStringLiteral("anchor"), dialog);
    label_3 = namedLabel(QStringLiteral("Tie calculated profile to a specific observation point"),
                         QStringLiteral("label_3"), dialog);
    grid->addWidget(anchor, 1, 0);
    grid->addWidget(label_3, 1, 1);

    anchorset = new QComboBox(dialog);
    anchorset->setObjectName(QStringLiteral("anchorset"));
    anchorset->addItem(QStringLiteral("[Select observation set]"));
    // Both anchor combos span the two grid columns and start with a single placeholder entry.
    grid->addWidget(anchorset, 2, 0, 1, 2);

    anchorpoint = new QComboBox(dialog);
    anchorpoint->setObjectName(QStringLiteral("anchorpoint"));
    anchorpoint->addItem(QStringLiteral("[Select anchor point]"));
    grid->addWidget(anchorpoint, 3, 0, 1, 2);

    manual = namedRadio(QStringLiteral("Manual offset"), QStringLiteral("manual"), dialog);
    label_4 = namedLabel(QStringLiteral("Specify an offset value manually"),
                         QStringLiteral("label_4"), dialog);
    grid->addWidget(manual, 4, 0);
    grid->addWidget(label_4, 4, 1);

    manualoffset = new QLineEdit(dialog);
    manualoffset->setObjectName(QStringLiteral("manualoffset"));
    // The unit label starts empty, and its text is not set in this file.
    manualoffsetu = namedLabel(QString(), QStringLiteral("manualoffsetu"), dialog);
    grid->addWidget(manualoffset, 5, 0);
    grid->addWidget(manualoffsetu, 5, 1);
    layout->addLayout(grid);

    layout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* buttons = new QHBoxLayout();
    // The leading spacer pushes Cancel and Apply to the right edge.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancelbutton = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancelbutton->setObjectName(QStringLiteral("cancelbutton"));
    applybutton = new QPushButton(QStringLiteral("Apply"), dialog);
    applybutton->setObjectName(QStringLiteral("applybutton"));
    buttons->addWidget(cancelbutton);
    buttons->addWidget(applybutton);
    layout->addLayout(buttons);

    // The sizes above fit the fonts of the platform the dialog was drawn on; with larger
    // fonts the window grows so that no text is clipped.
    layout->activate();
    // For example, if the layout needs 400 pixels of width, the minimum grows from 371 to 400 and
    // the width becomes max(468, 400) = 468. The height is then the layout's height at 468 pixels,
    // since the wrapped label's height depends on the width.
    dialog->setMinimumSize(dialog->minimumSize().expandedTo(layout->minimumSize()));
    const int width = std::max(dialog->width(), dialog->minimumWidth());
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->minimumSize().height();
    dialog->resize(dialog->size().expandedTo(QSize(width, height)));
}
