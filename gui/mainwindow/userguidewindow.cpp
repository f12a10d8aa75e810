// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/userguidewindow.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

UserGuideWindow::UserGuideWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UserGuideWindow"));
    setWindowTitle(QStringLiteral("User guide"));
    setAttribute(Qt::WA_DeleteOnClose);
    view = new QTextBrowser(this);
    view->setObjectName(QStringLiteral("userguide"));
    view->setOpenExternalLinks(true);
    // The guide's figures lie beside it in the resources, named as they are beside the file.
    view->setSearchPaths({QStringLiteral(":/")});
    QFile file(sourcePath());
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        view->setMarkdown(QString::fromUtf8(file.readAll()));
    else
        view->setPlainText(QStringLiteral("The user guide is missing from this build."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // Wide enough for the tables of the guide without a horizontal scroll bar.
    resize(820, 760);
}

QString UserGuideWindow::sourcePath() {
    return QStringLiteral(":/user-guide.md");
}
