// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/observations/columnimportdialog.h"

#include "core/files/columnfilereader.h"
#include "core/geo/crstransform.h"
#include "core/geo/utmzone.h"
#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"
#include "gui/forms/fieldrows.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextStream>
#include <QVBoxLayout>

#include <QAbstractTextDocumentLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// Enough lines to guess from and to judge the guess by eye; the counts cover the whole file.
constexpr int headLineCount = 200;
// Twelve numbered lines go into the raw view, whose fixed height in build() shows seven of them at
// a time (12 / 2 + 1).
constexpr int rawLineCount = 12;
// A row wider than this is junk; the column lists stop here.
constexpr int columnListLimit = 500;

// Pink marks rows that give no station; the amber below marks stations that lack a value.
const QColor skippedColour(255, 205, 205);
const QColor noValueColour(255, 238, 190);

// Index 0 is always the SI unit and 1 the other, and gravityUnit() and distanceUnit() return that
// index as is. Any current value other than 1 selects 0.
QComboBox* unitList(const QString& si, const QString& other, int current, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->addItem(si);
    list->addItem(other);
    list->setCurrentIndex(current == 1 ? 1 : 0);
    return list;
}

// Ten significant digits in 'g' form, so large coordinates may switch to exponent notation.
QString number(double value) {
    return QString::number(value, 'g', 10);
}

// Only exactly one takes the singular: counted(1, "row", "rows") is "1 row", while 0 and 3 give "0
// rows" and "3 rows".
QString counted(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// " (rows 12, 40 and 3 more)": where to look in a long file.
QString rowList(const std::vector<int>& lines, int total) {
    // At most five numbers are listed. "more" counts from total, not from the vector, so the list
    // may hold only part of the rows. For example, lines {2, 9, 40, 51, 60, 77} with total 6 gives
    // " (rows 2, 9, 40, 51, 60 and 1 more)". An empty vector gives an empty string.
    constexpr int shown = 5;
    if (lines.empty())
        return QString();
    QStringList numbers;
    for (size_t i = 0; i < lines.size() && numbers.size() < shown; ++i)
        numbers << QString::number(lines[i]);
    const int more = total - numbers.size();
    const QString list = numbers.join(QStringLiteral(", "));
    return QStringLiteral(" (%1 %2%3)")
        .arg(QLatin1String(numbers.size() == 1 ? "row" : "rows"), list,
             more > 0 ? QStringLiteral(" and %1 more").arg(more) : QString());
}

// Cells are made read-only by clearing the editable flag, and the table owns each cell once it is
// set.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The row message without its "Row N" opening: the table has the row number already.
QString statusText(const ColumnRow& row, int lineNumber, const QString& line,
                   const ColumnLayout& layout) {
    // A full station reads just "station"; every other outcome uses the reader's message.
    if (row.outcome == RowOutcome::station)
        return QStringLiteral("station");
    // Strips a leading tab, "Row", the digits and an optional colon and blank: "\tRow 12: text"
    // becomes "text".
    static const QRegularExpression opening(QStringLiteral("^\\tRow [0-9]+:? ?"));
    return ColumnFileReader::rowMessage(row, lineNumber, line, layout).remove(opening);
}

// Returns an index into the gravity list. "mgal" is tested first, so a name holding both spellings
// gives mGal. A name with neither falls back to the global gravityUnit value.
int guessedGravityUnit(const QString& name) {
    const QString lower = name.toLower();
    if (lower.contains(QLatin1String("mgal")))
        return 1;
    if (lower.contains(QLatin1String("m/s")) || lower.contains(QLatin1String("ms-2")))
        return 0;
    return ::gravityUnit;
}

// A value column named for the gradient or the magnetic field says what the set measures; any
// other name leaves the choice at gravity.
FieldKind guessedField(const QString& name) {
    // Letters around a word end it; digits, blanks, brackets and underscores do not.
    static const QRegularExpression magnetic(
        QStringLiteral("(?<![a-z])(nt|tmi|mag[a-z]*|dt|delta_?t|\u0394t)(?![a-z])"),
        QRegularExpression::CaseInsensitiveOption);
    // Tested before the magnetic pattern, so a name matching both is taken for the gradient. The
    // lookarounds use [a-z] under the case-insensitive option, so letters of either case end a
    // word: "TMI_nT" is magnetic and "gzz (E)" is gradient, but "dtm" matches nothing.
    static const QRegularExpression gradient(
        QStringLiteral("(?<![a-z])(tzz|gzz|e[o\u00f6]tv[o\u00f6]s)(?![a-z])"),
        QRegularExpression::CaseInsensitiveOption);
    if (gradient.match(name).hasMatch())
        return FieldKind::gradient;
    if (magnetic.match(name).hasMatch())
        return FieldKind::magnetic;
    return FieldKind::gravity;
}

// How the value of a set of each field is named in a sentence: its symbol, but "gravity"
// rather than "gz", which reads as a typo in prose.
QString valueWord(FieldKind kind) {
    // Used in the duplicate-column message and the summary's "without a ... value" phrase.
    return kind == FieldKind::gravity ? QStringLiteral("gravity") : fieldSymbol(kind);
}

// Returns an index into the distance list, and feet are tested first. The metre pattern needs an
// "m" at the end of the name after an underscore, blank, "(" or "[", optionally closed by ")" or
// "]": "z_m", "elev (m)" and "z [m]" match, "zm" does not. Any other name falls back to the global
// distanceUnit value.
int guessedDistanceUnit(const QString& name) {
    static const QRegularExpression feet(QStringLiteral("(ft|feet|foot)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression metres(QStringLiteral("[_( \\[]m[\\])]?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (feet.match(name).hasMatch())
        return 1;
    if (metres.match(name).hasMatch())
        return 0;
    return ::distanceUnit;
}
} // namespace

// The order matters. The head lines and the whole file are read first, build() makes every widget,
// and only then are the guesses applied, because they select items in those widgets. If the file
// cannot be opened, data stays empty and the counts in refresh() come out as zero.
ColumnImportDialog::ColumnImportDialog(const QString& path, const QString& projectCrs,
                                       QWidget* parent, Purpose purpose)
    : QDialog(parent), path(path), givenProjectCrs(projectCrs), purpose(purpose) {
    setWindowTitle(purpose == wells ? QStringLiteral("Import wells")
                                    : QStringLiteral("Import observation set"));
    head = ColumnFileReader::headLines(path, headLineCount);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    build();
    // Guesses from the first 50 head lines only, while the preview and column lists use all of
    // head.
    applyGuess(ColumnFileReader::guessLayout(head.mid(0, 50)));
    if (purpose == wells)
        guessWellColumns();
}

ColumnImportDialog::~ColumnImportDialog() = default;

// nameColumn and formationColumn exist only for wells and are null otherwise, so they are added
// only then. Signal wiring, refilling and the column-list loops all go through this list.
std::vector<QComboBox*> ColumnImportDialog::columnLists() const {
    std::vector<QComboBox*> lists{xColumn, yColumn, zColumn, gColumn};
    if (purpose == wells)
        lists.insert(lists.end(), {nameColumn, formationColumn});
    return lists;
}

// Well files are named by their header far more reliably than by their numbers: a column is
// taken for what its name says, and the rest follow the usual order name, x, y, collar,
// depth, formation.
void ColumnImportDialog::guessWellColumns() {
    // Column numbers are 1-based. The first column whose name contains any of the words,
    // case-insensitively, wins; otherwise the fallback is used. With a header "Well, Easting,
    // Northing, KB, MD, Top", this gives name 1, x 2, y 3, collar 4, depth 5 and formation 6. Two
    // lists can end on the same column, and problem() then refuses the layout.
    const QStringList names = ColumnFileReader::columnNames(head, layout());
    const auto column = [&names](std::initializer_list<const char*> words, int fallback) {
        for (int i = 0; i < names.size(); ++i)
            for (const char* word : words)
                if (names.at(i).contains(QLatin1String(word), Qt::CaseInsensitive))
                    return i + 1;
        return fallback;
    };
    // Unlike the select of applyGuess, a column the list does not offer leaves the current choice
    // untouched.
    const auto select = [](QComboBox* list, int value) {
        const int index = list->findData(value);
        if (index >= 0)
            list->setCurrentIndex(index);
    };
    // Each setCurrentIndex would otherwise call refresh(); with updating set, one refresh runs at
    // the end.
    updating = true;
    select(nameColumn, column({"well", "name", "uwi"}, 1));
    select(xColumn, column({"east", "x", "lon"}, 2));
    select(yColumn, column({"north", "y", "lat"}, 3));
    select(zColumn, column({"collar", "elev", "kb"}, 4));
    select(gColumn, column({"depth", "md"}, 5));
    select(formationColumn, column({"form", "top", "horizon", "marker"}, 6));
    updating = false;
    refresh();
}

// A null list (stations) or a list without items gives 0, so a station import reports name 0 and
// formation 0.
WellColumns ColumnImportDialog::wellColumns() const {
    WellColumns w;
    w.columns = layout();
    const auto column = [](const QComboBox* list) {
        return list && list->currentData().isValid() ? list->currentData().toInt() : 0;
    };
    w.name = column(nameColumn);
    w.formation = column(formationColumn);
    return w;
}

// Only creates and wires widgets; the column lists stay empty until applyGuess() calls
// fillColumnLists(). The connections are made last, after all widgets they touch exist.
void ColumnImportDialog::build() {
    auto* layout = new QVBoxLayout(this);
    auto* fileLabel =
        new QLabel(QStringLiteral("File: %1").arg(QDir::toNativeSeparators(path)), this);
    fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(fileLabel);

    rawLines = new QPlainTextEdit(this);
    rawLines->setObjectName(QStringLiteral("rawlines"));
    rawLines->setReadOnly(true);
    rawLines->setLineWrapMode(QPlainTextEdit::NoWrap);
    rawLines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QStringList numbered;
    // Numbers are right-aligned in three places, and tabs are replaced by the arrow U+21E5,
    // because a tab in a fixed font cannot be told from blanks.
    for (int i = 0; i < std::min(rawLineCount, head.size()); ++i)
        numbered << QStringLiteral("%1 | %2").arg(i + 1, 3).arg(
            QString(head.at(i)).replace(QLatin1Char('\t'), QChar(0x21E5)));
    rawLines->setPlainText(numbered.join(QLatin1Char('\n')));
    // Whole lines only: a line cut in half looks like a broken file. The height of a laid-out
    // line, not the font's line spacing, is what the view steps by.
    const QTextBlock first = rawLines->document()->firstBlock();
    // An empty document has no valid first block, so the font's line spacing alone sets the step.
    const qreal lineHeight =
        first.isValid() ? rawLines->document()->documentLayout()->blockBoundingRect(first).height()
                        : 0.0;
    const int step =
        std::max(rawLines->fontMetrics().lineSpacing(), static_cast<int>(std::ceil(lineHeight)));
    // Seven whole steps, plus the document margin above and below, plus the frame on both sides.
    // For example, with a step of 16, a margin of 4 and a frame of 1, this gives 112 + 8 + 2 = 122
    // pixels.
    rawLines->setFixedHeight(step * (rawLineCount / 2 + 1) +
                             2 * static_cast<int>(rawLines->document()->documentMargin()) +
                             2 * rawLines->frameWidth());
    layout->addWidget(rawLines);

    auto* settings = new QHBoxLayout;
    auto* fileForm = new QFormLayout;
    // completeBaseName drops only the last suffix: "line.a.csv" gives "line.a". setName() falls
    // back to the same text when the field is emptied.
    nameEdit = new QLineEdit(QFileInfo(path).completeBaseName(), this);
    nameEdit->setObjectName(QStringLiteral("name"));
    fileForm->addRow(QStringLiteral("Name"), nameEdit);
    delimiterList = new QComboBox(this);
    delimiterList->setObjectName(QStringLiteral("delimiter"));
    // Item data holds the ColumnDelimiter as an int, which layout() casts back; the guess selects
    // by that data, not by position.
    delimiterList->addItem(QStringLiteral("Tab"), static_cast<int>(ColumnDelimiter::tab));
    delimiterList->addItem(QStringLiteral("Comma"), static_cast<int>(ColumnDelimiter::comma));
    delimiterList->addItem(QStringLiteral("Semicolon"),
                           static_cast<int>(ColumnDelimiter::semicolon));
    delimiterList->addItem(QStringLiteral("Blanks"), static_cast<int>(ColumnDelimiter::space));
    fileForm->addRow(QStringLiteral("Delimiter"), delimiterList);
    headerRows = new QSpinBox(this);
    headerRows->setObjectName(QStringLiteral("headerrows"));
    // The header can cover anywhere from none to all of the head lines.
    headerRows->setRange(0, std::max(0, head.size()));
    fileForm->addRow(QStringLiteral("Header rows"), headerRows);
    // FieldRows exists only for stations. For wells, fieldRows stays null, field() reports
    // gravity, and showField() does nothing.
    if (purpose == stations)
        fieldRows =
            std::make_unique<FieldRows>(this, [fileForm](const QString& label, QWidget* input) {
                fileForm->addRow(label, input);
            });
    gravityUnitList =
        unitList(QStringLiteral("m/s^2"), QStringLiteral("mGal"), ::gravityUnit, this);
    gravityUnitList->setObjectName(QStringLiteral("gravityunit"));
    fileForm->addRow(QStringLiteral("Gravity unit"), gravityUnitList);
    distanceUnitList = unitList(QStringLiteral("m"), QStringLiteral("ft"), ::distanceUnit, this);
    distanceUnitList->setObjectName(QStringLiteral("distanceunit"));
    fileForm->addRow(QStringLiteral("Distance unit"), distanceUnitList);
    // These fields are hidden rather than left out, because setName() and gravityUnit() still read
    // them for wells.
    if (purpose == wells) {
        // Wells have no set to name and no gravity.
        for (QWidget* field :
             {static_cast<QWidget*>(nameEdit), static_cast<QWidget*>(gravityUnitList)}) {
            field->hide();
            fileForm->labelForField(field)->hide();
        }
    }
    auto* fileBox = new QGroupBox(QStringLiteral("File"), this);
    fileBox->setLayout(fileForm);
    settings->addWidget(fileBox);

    auto* columnForm = new QFormLayout;
    // AdjustToContents lets a list widen to long "n: name" items once fillColumnLists() fills it.
    const auto columnList = [this, columnForm](const char* objectName, const QString& label) {
        auto* list = new QComboBox(this);
        list->setObjectName(QLatin1String(objectName));
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        columnForm->addRow(label, list);
        return list;
    };
    xColumn = columnList("xcolumn", QStringLiteral("x (easting or longitude)"));
    yColumn = columnList("ycolumn", QStringLiteral("y (northing or latitude)"));
    const bool forWells = purpose == wells;
    zColumn = columnList("zcolumn", forWells ? QStringLiteral("Collar elevation (up)")
                                             : QStringLiteral("z (elevation, up)"));
    gColumn = columnList("gcolumn", forWells ? QStringLiteral("Depth of the top below the collar")
                                             : QStringLiteral("Gravity"));
    // The form's own label for the value column, which showField() renames for magnetic and
    // gradient sets.
    valueLabel = qobject_cast<QLabel*>(columnForm->labelForField(gColumn));
    if (forWells) {
        nameColumn = columnList("namecolumn", QStringLiteral("Well name"));
        formationColumn = columnList("formationcolumn", QStringLiteral("Formation"));
    }
    auto* columnBox = new QGroupBox(QStringLiteral("Columns"), this);
    columnBox->setLayout(columnForm);
    settings->addWidget(columnBox);

    auto* crsForm = new QFormLayout;
    fileCrs = new QLineEdit(this);
    fileCrs->setObjectName(QStringLiteral("filecrs"));
    fileCrs->setPlaceholderText(QStringLiteral("empty: already in the project's frame"));
    fileCrsName = new QLabel(this);
    fileCrsName->setWordWrap(true);
    crsForm->addRow(QStringLiteral("x and y in"), fileCrs);
    // A row with an empty label puts the description directly under its code field.
    crsForm->addRow(QString(), fileCrsName);
    projectCrsEdit = new QLineEdit(givenProjectCrs, this);
    projectCrsEdit->setObjectName(QStringLiteral("projectcrs"));
    projectCrsEdit->setPlaceholderText(QStringLiteral("empty: a local frame in metres"));
    // An import only names a frame the project lacks; changing one is the Model menu's task,
    // which knows what the project has placed in it.
    projectCrsEdit->setReadOnly(!givenProjectCrs.isEmpty());
    if (!givenProjectCrs.isEmpty())
        projectCrsEdit->setToolTip(
            QStringLiteral("Model \u2192 Coordinate system... changes the project's frame."));
    projectCrsName = new QLabel(this);
    projectCrsName->setWordWrap(true);
    crsForm->addRow(QStringLiteral("Project frame"), projectCrsEdit);
    crsForm->addRow(QString(), projectCrsName);
    auto* crsBox = new QGroupBox(QStringLiteral("Coordinate systems (EPSG codes)"), this);
    crsBox->setLayout(crsForm);
    settings->addWidget(crsBox, 1);
    layout->addLayout(settings);

    preview = new QTableWidget(this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->verticalHeader()->hide();
    preview->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(preview, 1);

    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    layout->addWidget(summary);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const auto changed = [this] {
        if (!updating)
            refresh();
    };
    // A new delimiter or header count changes how many columns there are and what they are named,
    // so the lists are refilled before the refresh. Both steps are skipped while updating is set.
    connect(delimiterList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, changed] {
                if (!updating)
                    fillColumnLists();
                changed();
            });
    connect(headerRows, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, changed] {
        if (!updating)
            fillColumnLists();
        changed();
    });
    for (QComboBox* list : columnLists())
        connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
    connect(fileCrs, &QLineEdit::textChanged, this, changed);
    if (fieldRows)
        fieldRows->onChange(this, [this, changed] {
            showField();
            changed();
        });
    // textEdited fires only on typing, not on setText, so the proposals from proposeProjectCrs()
    // neither set this flag nor loop back here. Once the user types, no further proposal
    // overwrites the frame.
    connect(projectCrsEdit, &QLineEdit::textEdited, this, [this, changed] {
        projectCrsEdited = true;
        changed();
    });
    resize(960, 720);
}

// The delimiter and header rows are set with updating on, so their signals neither refill nor
// refresh. The lists are then refilled once for the new layout, and each guessed column is
// selected, falling back to the first item when the list does not offer it.
void ColumnImportDialog::applyGuess(const ColumnLayout& guess) {
    updating = true;
    delimiterList->setCurrentIndex(delimiterList->findData(static_cast<int>(guess.delimiter)));
    headerRows->setValue(guess.headerRows);
    updating = false;
    fillColumnLists();
    updating = true;
    const auto select = [](QComboBox* list, int column) {
        const int index = list->findData(column);
        list->setCurrentIndex(index >= 0 ? index : 0);
    };
    select(xColumn, guess.x);
    select(yColumn, guess.y);
    select(zColumn, guess.z);
    select(gColumn, guess.g);
    fileCrs->setText(guess.crs);
    const QStringList names = ColumnFileReader::columnNames(head, guess);
    // The header may name fewer columns than the guess refers to. Unit and field guesses are made
    // only when the guessed column has a name to read.
    if (guess.g <= names.size()) {
        gravityUnitList->setCurrentIndex(guessedGravityUnit(names.at(guess.g - 1)));
        if (fieldRows)
            fieldRows->show(guessedField(names.at(guess.g - 1)), EarthField());
    }
    if (guess.z <= names.size())
        distanceUnitList->setCurrentIndex(guessedDistanceUnit(names.at(guess.z - 1)));
    updating = false;
    // Runs once, after the flag is cleared, so the label, unit state and summary reflect all of
    // the guess together.
    showField();
    refresh();
}

// Only gravity comes in a unit of the file's choosing; the value column is named for the field.
void ColumnImportDialog::showField() {
    if (!fieldRows)
        return;
    // Magnetic and gradient values have a fixed unit, so the gravity unit choice is disabled for
    // them.
    gravityUnitList->setEnabled(field() == FieldKind::gravity);
    if (valueLabel)
        valueLabel->setText(valueName());
}

// Heads the preview's value column and, for stations, also labels the value column list.
QString ColumnImportDialog::valueName() const {
    if (purpose == wells)
        return QStringLiteral("Depth");
    switch (field()) {
    case FieldKind::gradient:
        return QStringLiteral("Tzz (E)");
    case FieldKind::magnetic:
        return QStringLiteral("\u0394T (nT)");
    case FieldKind::gravity:
        break;
    }
    return QStringLiteral("Gravity");
}

// The width is the most fields any head row after the header splits into, at least the widest
// column the layout already names (so no chosen column vanishes), and at most 500. Items read "3:
// z" when the header names column 3, or just "3" when it does not. Each item's data is its 1-based
// column. A previous choice is kept if still offered; otherwise the first item is chosen.
void ColumnImportDialog::fillColumnLists() {
    const ColumnLayout current = layout();
    int width = 0;
    for (int i = current.headerRows; i < head.size(); ++i)
        width =
            std::max(width, ColumnFileReader::splitFields(head.at(i), current.delimiter).size());
    width = std::min(std::max(width, current.widestColumn()), columnListLimit);
    const QStringList names = ColumnFileReader::columnNames(head, current);
    // The caller's flag is restored afterwards, so a call from inside applyGuess() does not end
    // its suppression early.
    const bool wasUpdating = updating;
    updating = true;
    for (QComboBox* list : columnLists()) {
        const int chosen = list->currentData().isValid() ? list->currentData().toInt() : 0;
        list->clear();
        for (int column = 1; column <= width; ++column) {
            const QString name = names.value(column - 1);
            list->addItem(name.isEmpty() ? QString::number(column)
                                         : QStringLiteral("%1: %2").arg(column).arg(name),
                          column);
        }
        const int index = list->findData(chosen);
        list->setCurrentIndex(index >= 0 ? index : 0);
    }
    updating = wasUpdating;
}

// A list without items gives column 0. The code is trimmed and uppercased, so " epsg:nnnn " and
// "EPSG:nnnn" are treated alike.
ColumnLayout ColumnImportDialog::layout() const {
    ColumnLayout l;
    l.delimiter = static_cast<ColumnDelimiter>(delimiterList->currentData().toInt());
    l.headerRows = headerRows->value();
    const auto column = [](const QComboBox* list) {
        return list->currentData().isValid() ? list->currentData().toInt() : 0;
    };
    l.x = column(xColumn);
    l.y = column(yColumn);
    l.z = column(zColumn);
    l.g = column(gColumn);
    l.crs = fileCrs->text().trimmed().toUpper();
    return l;
}

QString ColumnImportDialog::setName() const {
    const QString name = nameEdit->text().trimmed();
    return name.isEmpty() ? QFileInfo(path).completeBaseName() : name;
}

// 0 is m/s^2 and 1 is mGal, as made by unitList.
int ColumnImportDialog::gravityUnit() const {
    return gravityUnitList->currentIndex();
}

FieldKind ColumnImportDialog::field() const {
    return fieldRows ? fieldRows->kind() : FieldKind::gravity;
}

// Any field other than magnetic, and a magnetic entry that does not parse, both give a default
// EarthField. problem() keeps OK disabled in the second case.
EarthField ColumnImportDialog::earthField() const {
    if (field() != FieldKind::magnetic)
        return EarthField();
    return fieldRows->earthField().value_or(EarthField());
}

int ColumnImportDialog::distanceUnit() const {
    return distanceUnitList->currentIndex();
}

// Normalised the same way as the file's code in layout().
QString ColumnImportDialog::projectCrs() const {
    return projectCrsEdit->text().trimmed().toUpper();
}

QString ColumnImportDialog::crsLabel(const QString& code) {
    if (code.isEmpty())
        return QString();
    return describeCrs(code).label();
}

// Proposes a frame only while the project had none and the user has not typed one. A geographic
// file frame gives a UTM code chosen from the parsed points, and a metric projected frame is
// proposed as it is. An empty, unknown or other frame clears the field. Because refresh() calls
// this every time, the proposal follows edits to the file's frame.
void ColumnImportDialog::proposeProjectCrs(const ColumnLayout& layout,
                                           const std::vector<Point3D>& points) {
    if (!givenProjectCrs.isEmpty() || projectCrsEdited)
        return;
    QString proposal;
    if (!layout.crs.isEmpty()) {
        const CrsDescription description = describeCrs(layout.crs);
        if (description.geographic)
            proposal = proposeUtmCrs(points);
        else if (description.metricProjected)
            proposal = layout.crs;
    }
    projectCrsEdit->setText(proposal);
}

// The checks run in order and only the first problem is reported. The value 0 of an empty list
// counts like any column, so two empty lists also count as a duplicate.
QString ColumnImportDialog::problem(const ColumnLayout& l) const {
    std::vector<int> columns = {l.x, l.y, l.z, l.g};
    if (purpose == wells) {
        const WellColumns w = wellColumns();
        columns.insert(columns.end(), {w.name, w.formation});
    }
    for (size_t i = 0; i < columns.size(); ++i)
        for (size_t j = i + 1; j < columns.size(); ++j)
            if (columns[i] == columns[j])
                return purpose == wells
                           ? QStringLiteral("Well name, x, y, collar, depth and formation need "
                                            "six different columns.")
                           : QStringLiteral("x, y, z and %1 need four different columns.")
                                 .arg(valueWord(field()));
    // problem() runs only after a FieldRows check: field() is magnetic only when fieldRows exists.
    if (field() == FieldKind::magnetic && !fieldRows->earthField())
        return FieldRows::earthFieldRule();
    if (!l.crs.isEmpty() && !isEpsgCode(l.crs))
        return QStringLiteral("Write the coordinate system of x and y as EPSG:NNNN, or leave it "
                              "empty.");
    const QString project = projectCrs();
    if (!project.isEmpty()) {
        if (!isEpsgCode(project))
            return QStringLiteral("Write the project frame as EPSG:NNNN, or leave it empty.");
        const CrsDescription frame = describeCrs(project);
        if (!frame.unavailable.isEmpty())
            return frame.unavailable;
        if (!frame.metricProjected)
            return QStringLiteral("The project frame must be a projected system in metres.");
    }
    if (!l.crs.isEmpty()) {
        const CrsDescription stations = describeCrs(l.crs);
        if (!stations.known)
            return stations.unknownText(l.crs);
        if (project.isEmpty())
            return QStringLiteral("Stations in %1 need a project frame to be placed in.")
                .arg(l.crs);
        // The transform is built only to learn whether the pair can be converted.
        const CrsTransform transform(l.crs, project);
        if (!transform.isValid())
            return transform.error();
    }
    // Relies on stationRows from the current pass: refresh() stores it before calling problem().
    if (stationRows == 0)
        return purpose == wells ? QStringLiteral("No row gives a well top with these columns.")
                                : QStringLiteral("No row gives a station with these columns.");
    return QString();
}

// Parses the whole file, not just the head, on every change, so the counts cover every row. The
// frame proposal comes before the project label so the label names what was just proposed. For
// example, the summary can read "120 stations, 3 rows skipped (rows 2, 9, 40), 1 station without a
// gravity value."
void ColumnImportDialog::refresh() {
    const ColumnLayout current = layout();
    fileCrsName->setText(current.crs.isEmpty() ? QStringLiteral("No transformation.")
                                               : crsLabel(current.crs));
    QTextStream in(data);
    const ColumnFileContent content = ColumnFileReader::readStream(in, current, {});
    proposeProjectCrs(current, content.points);
    projectCrsName->setText(projectCrs().isEmpty() ? QStringLiteral("Local frame.")
                                                   : crsLabel(projectCrs()));
    stationRows = static_cast<int>(content.points.size());
    skipped = content.skippedRows;
    refreshPreview(current);

    const QString trouble = problem(current);
    QString counts = QStringLiteral("%1, %2 skipped")
                         .arg(purpose == wells ? counted(stationRows, "top", "tops")
                                               : counted(stationRows, "station", "stations"),
                              counted(skipped, "row", "rows"));
    counts += rowList(content.skippedLines, skipped);
    if (content.stationsWithoutValue > 0)
        counts += purpose == wells
                      ? QStringLiteral(", %1 without a depth")
                            .arg(counted(content.stationsWithoutValue, "row", "rows"))
                      : QStringLiteral(", %1 without a %2 value")
                            .arg(counted(content.stationsWithoutValue, "station", "stations"),
                                 valueWord(field()));
    counts += QLatin1Char('.');
    summary->setText(trouble.isEmpty() ? counts : counts + QLatin1Char(' ') + trouble);
    // OK stays disabled while any problem is reported, so accept() only ever returns with a usable
    // layout.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(trouble.isEmpty());
}

void ColumnImportDialog::refreshPreview(const ColumnLayout& l) {
    const QString project = projectCrs();
    const bool moved = !l.crs.isEmpty() && !project.isEmpty();
    std::optional<CrsTransform> transform;
    if (moved)
        transform.emplace(l.crs, project);
    QStringList labels = {QStringLiteral("Row"), QStringLiteral("x"), QStringLiteral("y"),
                          purpose == wells ? QStringLiteral("Collar") : QStringLiteral("z"),
                          valueName()};
    if (moved)
        labels << QStringLiteral("Easting (m)") << QStringLiteral("Northing (m)");
    labels << QStringLiteral("Status");
    preview->clear();
    preview->setColumnCount(labels.size());
    preview->setHorizontalHeaderLabels(labels);
    preview->setRowCount(0);
    // Row numbers are 1-based line numbers in the file, and blank rows leave no line in the table.
    for (int i = std::max(0, l.headerRows); i < head.size(); ++i) {
        const ColumnRow row = ColumnFileReader::parseRow(head.at(i), l);
        if (row.outcome == RowOutcome::blank)
            continue;
        const int r = preview->rowCount();
        preview->insertRow(r);
        int c = 0;
        preview->setItem(r, c++, cell(QString::number(i + 1)));
        const bool isStation =
            row.outcome == RowOutcome::station || row.outcome == RowOutcome::stationNoValue;
        if (isStation) {
            preview->setItem(r, c++, cell(number(row.point.x)));
            preview->setItem(r, c++, cell(number(row.point.y)));
            preview->setItem(r, c++, cell(number(row.point.z)));
            preview->setItem(r, c++,
                             cell(row.gravity == NODATA_VALUE ? QString() : number(row.gravity)));
            if (moved) {
                std::vector<Point3D> point = {row.point};
                // A result of 0 is taken as success. On failure, the two coordinate cells are left
                // empty but still counted, so the status stays in the last column.
                if (transform->isValid() && transform->transform(point) == 0) {
                    preview->setItem(r, c++, cell(QString::number(point[0].x, 'f', 3)));
                    preview->setItem(r, c++, cell(QString::number(point[0].y, 'f', 3)));
                } else {
                    c += 2;
                }
            }
        } else {
            // Non-station rows skip the x, y, z and value cells, and also the two projected cells
            // when moved, so the status always lands in the last column: index 5 without a
            // transform and 7 with one.
            c += moved ? 6 : 4;
        }
        preview->setItem(r, c, cell(statusText(row, i + 1, head.at(i), l)));
        // Full stations keep the default background, stations without a value are amber, and every
        // other row is pink. Empty cells are filled in so the colour runs across the whole row.
        const QColor colour = row.outcome == RowOutcome::station ? QColor()
                              : isStation                        ? noValueColour
                                                                 : skippedColour;
        if (colour.isValid())
            for (int k = 0; k < preview->columnCount(); ++k) {
                if (!preview->item(r, k))
                    preview->setItem(r, k, cell(QString()));
                preview->item(r, k)->setBackground(colour);
            }
    }
    preview->resizeColumnsToContents();
    // Stretching the last section gives the status text all the remaining width.
    preview->horizontalHeader()->setStretchLastSection(true);
}
