// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/infouiclass.h"
#include "core/support/version.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Each label is appended to the layout, so the order of the calls is the top-to-bottom order of
// the window.
QLabel* addLabel(QDialog* dialog, QVBoxLayout* layout, const char* objectName,
                 const QString& text) {
    auto* label = new QLabel(text, dialog);
    label->setObjectName(QLatin1String(objectName));
    layout->addWidget(label);
    return label;
}

// Links open in the user's browser or mail program, and the address can be copied.
void makeLinksUsable(QLabel* label) {
    // TextBrowserInteraction lets links be followed and the text selected with the mouse or
    // keyboard.
    label->setOpenExternalLinks(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
}
} // namespace

// The window opens at 416x339 and may grow at the end to fit its text.
void InfoUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("InfoUIClass"));
    dialog->setWindowTitle(QStringLiteral("Help and About"));
    dialog->resize(416, 339);

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    // The version text and a <br> line break are left at the default text format. Qt detects rich
    // text from the tag, so the break takes effect.
    label_7 = addLabel(dialog, verticalLayout, "label_7",
                       QStringLiteral("v") + QLatin1String(tellurixVersion()) +
                           QStringLiteral("<br>Full text documentation is "
                                          "available in the download package."));

    label_8 = addLabel(dialog, verticalLayout, "label_8",
                       QStringLiteral("Videos and the latest release are on the project's web "
                                      "site, <a href=\"https://www.example.org/tellurix/\">"
                                      "www.example.org/tellurix</a>."));
    // The format is set to rich text explicitly so the anchor is drawn as a link and not as raw
    // tags.
    label_8->setTextFormat(Qt::RichText);
    label_8->setWordWrap(true);
    makeLinksUsable(label_8);

    // The licence text is read-only and capped at 90 pixels high, so longer text scrolls inside
    // the box instead of stretching the window.
    plainTextEdit = new QPlainTextEdit(dialog);
    plainTextEdit->setObjectName(QStringLiteral("plainTextEdit"));
    plainTextEdit->setPlainText(QStringLiteral(
        "Licence: GPL-3.0-or-later. Tellurix is free software: you can redistribute it and/or "
        "modify it under the terms of the GNU General Public License as published by the Free "
        "Software Foundation, either version 3 of the License, or (at your option) any later "
        "version. It is distributed in the hope that it will be useful, but WITHOUT ANY "
        "WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A "
        "PARTICULAR PURPOSE. See the GNU General Public License for more details: "
        "https://www.gnu.org/licenses/gpl-3.0.html"));
    plainTextEdit->setReadOnly(true);
    plainTextEdit->setMaximumHeight(90);
    verticalLayout->addWidget(plainTextEdit);

    // This label and the ones after it wrap, so with larger fonts they need more height at the
    // same width.
    label = addLabel(dialog, verticalLayout, "label",
                     QStringLiteral("Tellurix is developed by the Tellurix project. Many thanks "
                                    "to the many people who helped, most of them indirectly."));
    label->setWordWrap(true);

    label_2 = addLabel(dialog, verticalLayout, "label_2",
                       QStringLiteral("Please <b>contact me directly</b> with questions, "
                                      "comments, new feature suggestions, bug reports, etc. I "
                                      "welcome any input that will improve the software! "));
    label_2->setWordWrap(true);
    label_2->setOpenExternalLinks(true);

    // The mail link uses the same rich text and link handling as the web link above.
    label_4 = addLabel(dialog, verticalLayout, "label_4",
                       QStringLiteral("<a href=\"mailto:tellurix@example.org\">"
                                      "tellurix@example.org</a>"));
    label_4->setTextFormat(Qt::RichText);
    makeLinksUsable(label_4);

    // This label does not wrap and keeps the default format, so the bold tags are detected as rich
    // text.
    label_3 = addLabel(dialog, verticalLayout, "label_3",
                       QStringLiteral("If you ask, I will also add you to my Tellurix <b>email "
                                      "list</b>."));

    label_5 = addLabel(dialog, verticalLayout, "label_5",
                       QStringLiteral("If you publish or sell work done with this program, "
                                      "please name <b>Tellurix</b> and the Tellurix project in "
                                      "the acknowledgements."));
    // The bold tags are rendered because the format is set to rich text.
    label_5->setTextFormat(Qt::RichText);
    label_5->setWordWrap(true);

    label_6 = addLabel(dialog, verticalLayout, "label_6",
                       QStringLiteral("Tellurix is free software sponsored by donations. If it "
                                      "is useful to you, please consider <a "
                                      "href=\"https://www.example.org/tellurix/donate\">making "
                                      "a donation</a>."));
    label_6->setTextFormat(Qt::RichText);
    label_6->setWordWrap(true);
    // This label holds a link, so it gets the same rich text and link handling.
    makeLinksUsable(label_6);

    // Wrapped labels report no height of their own to the layout's minimum, so with larger
    // system fonts they would overlap; the window opens tall enough for all of its text.
    verticalLayout->activate();
    // The width is at least the default 416, or wider if the dialog's size hint asks for more.
    const int width = std::max(416, dialog->minimumSizeHint().width());
    // The height is what the layout needs at that width, or 339 if that is larger. For example,
    // with large fonts needing 420 pixels, the window opens 416x420.
    const int height = std::max(339, verticalLayout->totalHeightForWidth(width));
    // The minimum height is what the text needs, so the window cannot be shrunk until the labels
    // overlap.
    dialog->setMinimumHeight(verticalLayout->totalHeightForWidth(width));
    dialog->resize(width, height);
}
