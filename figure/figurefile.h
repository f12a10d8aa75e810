// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

struct FigureContent;
struct FigureLayout;

// A report figure written to a file: SVG and PDF as vector drawings with their text kept as
// text, PNG, JPEG and TIFF as pictures of the chosen resolution.
enum class FigureFormat { svg, pdf, png, jpeg, tiff, unknown };

// The format a file name's suffix asks for, in any case.
FigureFormat figureFormatOf(const QString& fileName);
bool isVectorFormat(FigureFormat format);
// The suffixes the formats are written with, as "*.pdf *.svg ..." for file dialogs.
QStringList figureNameFilters();
QString figureSuffix(FigureFormat format);

struct FigurePage {
    // Width and height in millimetres; A4 landscape unless chosen otherwise.
    QSizeF size{297.0, 210.0};
    // Dots per inch of a picture; vector files are written at this resolution too, which
    // decides only how finely their coordinates are rounded.
    double dpi = 300.0;
    // 0: the round exaggeration that shows every body and station.
    double exaggeration = 0.0;

    static constexpr double kMinSide = 50.0, kMaxSide = 2000.0;
    static constexpr double kMinDpi = 50.0, kMaxDpi = 2400.0;
    // Larger pictures would take gigabytes of memory.
    static constexpr double kMaxPixels = 400e6;
};

// Why a page cannot be written in `format`, in a sentence for the user; empty when it can.
QString figurePageProblem(const FigurePage& page, FigureFormat format);

// Writes the figure in the format of the file's suffix. An existing file is replaced only
// once the new one is complete. Returns the reason when it cannot, else an empty string;
// `layout`, when given, receives where the figure's parts went.
QString writeFigure(const FigureContent& content, const QString& fileName, const FigurePage& page,
                    FigureLayout* layout = nullptr);

// "297x210" (millimetres, also "297×210" or with a trailing "mm") as a page size; false for
// anything else.
bool parseFigureSize(const QString& text, QSizeF& size);
