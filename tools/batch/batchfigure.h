// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "figure/figurefile.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <optional>

class BatchProject;

// Whether the command line asks for a figure. Only a figure needs fonts and a painter, and so
// a GUI application; every other run stays a plain console program that needs no display.
bool wantsFigure(int argc, char** argv);

// A QGuiApplication on the offscreen platform (unless the caller chose a platform) for a
// figure, a QCoreApplication otherwise.
std::unique_ptr<QCoreApplication> makeBatchApplication(int& argc, char** argv);

struct BatchFigureRequest {
    QString path;
    QString title; // empty: the observation set's name
    FigurePage page;
};

// Draws the cross section of the set at `set` (none given: the set of the project's first
// cross section, or else the first set) along that set's first cross-section line as the
// project keeps it, or from its first station to its last. Returns why it could not, else an
// empty string.
QString writeBatchFigure(BatchProject& project, const BatchFigureRequest& request,
                         std::optional<int> set);
