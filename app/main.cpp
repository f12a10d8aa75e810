// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/support/version.h"
#include "gui/mainwindow/mainwindow.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {
const char* const usageText =
    "Usage: tellurix [PROJECT.gravproj]\n"
    "\n"
    "Opens the Tellurix main window, with the given project loaded.\n"
    "\n"
    "  --version  show the version and exit\n"
    "  --help     show this text and exit\n"
    "\n"
    "Qt's own options (-platform, -style, -reverse, ...) are accepted as well.\n";

// Answered before the application object exists: it needs a display, and asking a program its
// version or usage should work over ssh and in scripts.
int answerWithoutWindow(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tellurix %s\n", tellurixVersion());
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usageText, stdout);
            return 0;
        }
    }
    return -1;
}
} // namespace

int main(int argc, char* argv[]) {
    if (const int status = answerWithoutWindow(argc, argv); status >= 0)
        return status;
    QApplication app(argc, argv);
    // Names the user's settings (the list of recent projects).
    QApplication::setOrganizationName(QStringLiteral("Tellurix"));
    QApplication::setApplicationName(QStringLiteral("tellurix"));
    QApplication::setApplicationVersion(QString::fromLatin1(tellurixVersion()));
    // Lets the desktop shell match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tellurix.Tellurix"));
    MainWindow window;
    window.showMaximized();
    // A project given on the command line (a double click in a file manager) opens as
    // "Open Project" would; the fresh window's model is already empty. A missing file or one
    // that is no project leaves the new project and a notice saying why.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 2)
        window.readProjectFile(QFileInfo(arguments.at(1)).absoluteFilePath());
    return app.exec();
}
