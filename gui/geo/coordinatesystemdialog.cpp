// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/geo/coordinatesystemdialog.h"

#include "core/document/projectdocument.h"
#include "core/files/columnlayout.h"
#include "core/geo/crstransform.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Joins a count and a noun chosen by whether the count is exactly one: counted(1, "body",
// "bodies") gives "1 body", while counted(0, ...) gives "0 bodies" and counted(3, ...) gives "3
// bodies".
QString counted(size_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// "a", "a and b", "a, b and c".
QString listed(const QStringList& parts) {
    // An empty list gives an empty string, because value(0) returns a default QString for a
    // missing index; a single part is returned alone, with no " and ".
    if (parts.size() <= 1)
        return parts.value(0);
    // All parts but the last are joined by commas, and the last follows " and ".
    return QStringList(parts.mid(0, parts.size() - 1)).join(QStringLiteral(", ")) +
           QStringLiteral(" and ") + parts.last();
}
} // namespace

CoordinateSystemDialog::CoordinateSystemDialog(ProjectDocument* document, QWidget* parent)
    : QDialog(parent), document(document) {
    setWindowTitle(QStringLiteral("Coordinate system"));
    // build has to run before refresh, because refresh writes into crsName, effectText and the OK
    // button, which only build creates.
    build();
    refresh();
}

QString CoordinateSystemDialog::frameLabel(const QString& code) {
    // An empty code means the project has no coordinate system; any other code goes to describeCrs
    // as it is.
    if (code.isEmpty())
        return QStringLiteral("Local metric frame (none)");
    return QStringLiteral("%1 \u2014 %2").arg(code, describeCrs(code).label());
}

void CoordinateSystemDialog::build() {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // current and holds are filled once, from the document as it is when the dialog opens; refresh
    // never updates them.
    current = new QLabel(frameLabel(document->projectCrs()), this);
    current->setObjectName(QStringLiteral("current"));
    current->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("Now"), current);
    holds = new QLabel(contents(), this);
    holds->setObjectName(QStringLiteral("holds"));
    holds->setWordWrap(true);
    form->addRow(QStringLiteral("Holds"), holds);
    // The edit starts with the project's own code, so OK starts disabled until the trimmed,
    // upper-cased text differs from the stored code.
    crsEdit = new QLineEdit(document->projectCrs(), this);
    crsEdit->setObjectName(QStringLiteral("crs"));
    crsEdit->setPlaceholderText(QStringLiteral("EPSG:NNNN, or empty for a local metric frame"));
    form->addRow(QStringLiteral("New (EPSG code)"), crsEdit);
    crsName = new QLabel(this);
    crsName->setObjectName(QStringLiteral("crsname"));
    crsName->setWordWrap(true);
    // The empty row label places the name of the typed system directly under the edit field;
    // refresh fills it in.
    form->addRow(QString(), crsName);
    auto* box = new QGroupBox(QStringLiteral("The project's coordinate system"), this);
    box->setLayout(form);
    layout->addWidget(box);

    effectText = new QLabel(this);
    effectText->setObjectName(QStringLiteral("effect"));
    effectText->setWordWrap(true);
    effectText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Keeps room for three lines, so the layout does not jump as longer and shorter effect texts
    // replace each other while the user types.
    effectText->setMinimumHeight(effectText->fontMetrics().lineSpacing() * 3);
    effectText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Stretch factor 1 gives the effect text any extra height when the dialog is enlarged.
    layout->addWidget(effectText, 1);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so this reaches the override below, which may keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Every keystroke runs refresh again, and refresh asks the document anew whether the typed
    // code is acceptable.
    connect(crsEdit, &QLineEdit::textChanged, this, &CoordinateSystemDialog::refresh);
    setMinimumWidth(560);
}

QString CoordinateSystemDialog::chosenCrs() const {
    // Case and surrounding spaces are dropped, so " epsg:4326 " and "EPSG:4326" name the same
    // system.
    return crsEdit->text().trimmed().toUpper();
}

QString CoordinateSystemDialog::contents() const {
    const size_t mapSets = document->mapCoordinateSets().size();
    // Station sets not read from map coordinates are counted as given in the project's frame: 5
    // station sets, 2 of them map sets, give 3 frame sets.
    const size_t frameSets = document->stationSets().size() - mapSets;
    const size_t bodies = document->massItems().size();
    if (bodies == 0 && frameSets == 0 && mapSets == 0)
        return QStringLiteral("No body and no station set yet.");
    QStringList parts;
    if (bodies > 0)
        parts << counted(bodies, "body", "bodies");
    if (frameSets > 0)
        parts << counted(frameSets, "station set", "station sets") +
                     QStringLiteral(" in the project's coordinates");
    if (mapSets > 0)
        parts << counted(mapSets, "station set", "station sets") +
                     QStringLiteral(" read from map coordinates");
    // With 2 bodies and 1 map set this reads "2 bodies and 1 station set read from map
    // coordinates."
    return listed(parts) + QLatin1Char('.');
}

QString CoordinateSystemDialog::effect(const QString& code) const {
    const QString now = document->projectCrs();
    // The unchanged case is handled first, so every text below describes a real change.
    if (code == now)
        return QStringLiteral("This is the project's coordinate system.");
    const size_t mapSets = document->mapCoordinateSets().size();
    // This text starts with a space so it can be appended to a sentence. For 2 map sets and
    // EPSG:32633 it reads " 2 sets read from map coordinates are read again and placed in
    // EPSG:32633."
    const QString reprojected =
        mapSets == 0 ? QString()
                     : QStringLiteral(" %1 read from map coordinates %2 read again and placed "
                                      "in %3.")
                           .arg(counted(mapSets, "set", "sets"),
                                QLatin1String(mapSets == 1 ? "is" : "are"), code);
    // When the system is dropped, the reprojection text is left out, because there is no new
    // system to place the map sets in.
    if (code.isEmpty())
        return QStringLiteral("The coordinates stay as they are and no longer refer to %1.")
            .arg(now);
    // When a project with no system is given one, only the map sets are placed, so the
    // reprojection text follows.
    if (now.isEmpty())
        return QStringLiteral("The project's coordinates are taken as %1; no body or station "
                              "moves.")
                   .arg(code) +
               reprojected;
    // From one system to another: with no map sets nothing moves; otherwise the reprojection
    // sentence alone is shown, with its leading space trimmed.
    if (mapSets == 0)
        return QStringLiteral("Nothing is placed yet: only the coordinate system changes.");
    return reprojected.trimmed();
}

void CoordinateSystemDialog::showEffect(const QString& text, bool refused) {
    // A refusal reads as one at a glance, not as one more remark.
    QPalette palette = effectText->palette();
    // A refusal is drawn in red; otherwise the dialog's own text colour is set again, so red from
    // an earlier refusal does not remain.
    palette.setColor(QPalette::WindowText,
                     refused ? QColor(160, 0, 0) : this->palette().color(QPalette::WindowText));
    effectText->setPalette(palette);
    effectText->setText(text);
}

void CoordinateSystemDialog::refresh() {
    const QString code = chosenCrs();
    if (code.isEmpty()) {
        crsName->setText(QStringLiteral("Local metric frame."));
    } else if (!isEpsgCode(code)) {
        crsName->setText(QString());
    } else {
        crsName->setText(describeCrs(code).label());
    }
    const QString problem = document->frameChangeProblem(code);
    // A non-empty problem from the document replaces the effect text and is drawn in red.
    showEffect(problem.isEmpty() ? effect(code) : problem, !problem.isEmpty());
    // OK is enabled only for a real change that the document does not object to.
    buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(problem.isEmpty() && code != document->projectCrs());
}

void CoordinateSystemDialog::accept() {
    const QString code = chosenCrs();
    // Accepting the unchanged code closes the dialog without calling changeProjectCrs, so no
    // change is recorded.
    if (code == document->projectCrs()) {
        QDialog::accept();
        return;
    }
    // changeProjectCrs can refuse even after refresh found no problem. Its reason is then shown,
    // and OK stays disabled until an edit runs refresh again.
    const QString problem = document->changeProjectCrs(code);
    if (!problem.isEmpty()) {
        // A file that moved or changed since it was read: say so, and let the user choose
        // another system or cancel.
        showEffect(problem, true);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
        return;
    }
    QDialog::accept();
}
