#include "app/mainwindow.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Names the user's settings (the list of recent projects).
    QApplication::setOrganizationName(QStringLiteral("Tellurix"));
    QApplication::setApplicationName(QStringLiteral("tellurix"));
    MainWindow window;
    window.showMaximized();
    // A project given on the command line (a double click in a file manager) opens as
    // "Open Project" would; the fresh window's model is already empty.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 2)
        window.readProjectFile(QFileInfo(arguments.at(1)).absoluteFilePath());
    return app.exec();
}
