// SPDX-License-Identifier: GPL-3.0-or-later

#include "figure/figurefile.h"

#include "core/support/version.h"
#include "figure/figurecontent.h"
#include "figure/sectionfigure.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cmath>

namespace {

// Millimetres per inch, used to turn the page's millimetre size and its dots per inch into pixels.
constexpr double kMillimetresPerInch = 25.4;

// Rounds each side to whole pixels. For example, A4 landscape (297 × 210 mm) at 300 dpi gives 297
// / 25.4 × 300 = 3507.9, so 3508 pixels wide, and 210 / 25.4 × 300 = 2480.3, so 2480 pixels high.
QSize pixelSize(const FigurePage& page) {
    return QSize(qRound(page.size.width() / kMillimetresPerInch * page.dpi),
                 qRound(page.size.height() / kMillimetresPerInch * page.dpi));
}

// Becomes the SVG's description. Without a set name it is the bare "Cross section", so a section
// without a profile still gets a description.
QString describe(const FigureContent& content) {
    return content.setName.isEmpty()
               ? QStringLiteral("Cross section")
               : QStringLiteral("Cross section of observation set \u201c%1\u201d")
                     .arg(content.setName);
}

// Gives the SVG a view box equal to the raster pixel size, so the figure is laid out in the same
// coordinates as a picture of the same page and dpi. `layout` is filled only once the painter has
// begun. The result is whether the painter ended cleanly.
bool paintSvg(const FigureContent& content, QSaveFile& file, const FigurePage& page,
              FigureLayout& layout) {
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setResolution(qRound(page.dpi));
    const QSize pixels = pixelSize(page);
    svg.setSize(pixels);
    svg.setViewBox(QRect(QPoint(0, 0), pixels));
    svg.setTitle(content.title);
    svg.setDescription(describe(content) + QStringLiteral(", made with Tellurix ") +
                       tellurixVersion());
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    layout = paintSectionFigure(painter, content, QRectF(QPointF(0, 0), pixels), page.dpi,
                                page.exaggeration);
    return painter.end();
}

// The page is the exact millimetre size with no margins, so the whole PDF page is the figure. The
// painting rectangle is the writer's width and height in device units at the page's dpi.
bool paintPdf(const FigureContent& content, QSaveFile& file, const FigurePage& page,
              FigureLayout& layout) {
    QPdfWriter pdf(&file);
    pdf.setResolution(qRound(page.dpi));
    pdf.setPageLayout(
        QPageLayout(QPageSize(page.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    pdf.setTitle(content.title);
    pdf.setCreator(QStringLiteral("Tellurix ") + tellurixVersion());
    QPainter painter;
    if (!painter.begin(&pdf))
        return false;
    const QRectF pageRect(QPointF(0, 0), QSizeF(pdf.width(), pdf.height()));
    layout = paintSectionFigure(painter, content, pageRect, page.dpi, page.exaggeration);
    return painter.end();
}

// An RGB32 image has no alpha, so it is filled white before painting. A null image means the
// pixels could not be allocated, and that is reported as a failure before anything is written.
bool paintPicture(const FigureContent& content, QSaveFile& file, const FigurePage& page,
                  FigureFormat format, FigureLayout& layout) {
    QImage image(pixelSize(page), QImage::Format_RGB32);
    if (image.isNull())
        return false;
    // Stores the dpi in the file's metadata; 300 dpi gives 300 / 25.4 × 1000 = 11811.02, so 11811
    // dots per metre.
    const int dotsPerMetre = qRound(page.dpi / kMillimetresPerInch * 1000.0);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it is destroyed, and the image finished,
        // before the writer reads it.
        QPainter painter(&image);
        layout =
            paintSectionFigure(painter, content, QRectF(image.rect()), page.dpi, page.exaggeration);
    }
    // Any format that is neither PNG nor JPEG is written as TIFF; writeFigure sends only the three
    // picture formats here.
    const QByteArray name = format == FigureFormat::png    ? "png"
                            : format == FigureFormat::jpeg ? "jpeg"
                                                           : "tiff";
    QImageWriter writer(&file, name);
    // Qt's PNG writer reads the quality as a compression level, and 95 would mean none at all
    // (a 26 MB A4 page); pictures of lines and text shrink much with lossless compression.
    if (format == FigureFormat::jpeg)
        writer.setQuality(95);
    // Qt's TIFF writer reads compression 1 as LZW, which is lossless, as the comment above asks
    // for.
    if (format == FigureFormat::tiff)
        writer.setCompression(1);
    writer.setText(QStringLiteral("Title"), content.title);
    writer.setText(QStringLiteral("Software"), QStringLiteral("Tellurix ") + tellurixVersion());
    return writer.write(image);
}

} // namespace

// Only the last suffix counts, in any case: "map.JPEG" is jpeg, while "map" or "map.bmp" is
// unknown.
FigureFormat figureFormatOf(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("svg"))
        return FigureFormat::svg;
    if (suffix == QLatin1String("pdf"))
        return FigureFormat::pdf;
    if (suffix == QLatin1String("png"))
        return FigureFormat::png;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return FigureFormat::jpeg;
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return FigureFormat::tiff;
    return FigureFormat::unknown;
}

bool isVectorFormat(FigureFormat format) {
    return format == FigureFormat::svg || format == FigureFormat::pdf;
}

// The suffix a file of the format is given, the short one for JPEG and TIFF; empty for unknown.
QString figureSuffix(FigureFormat format) {
    switch (format) {
    case FigureFormat::svg:
        return QStringLiteral("svg");
    case FigureFormat::pdf:
        return QStringLiteral("pdf");
    case FigureFormat::png:
        return QStringLiteral("png");
    case FigureFormat::jpeg:
        return QStringLiteral("jpg");
    case FigureFormat::tiff:
        return QStringLiteral("tif");
    case FigureFormat::unknown:
        break;
    }
    return QString();
}

// PDF comes first, so a dialog that takes the first filter as its default proposes PDF.
QStringList figureNameFilters() {
    return {QStringLiteral("PDF (*.pdf)"), QStringLiteral("SVG (*.svg)"),
            QStringLiteral("PNG (*.png)"), QStringLiteral("JPEG (*.jpg *.jpeg)"),
            QStringLiteral("TIFF (*.tif *.tiff)")};
}

// The checks run in this order and the first that fails gives the message. The negated comparisons
// also reject NaN sizes and resolutions.
QString figurePageProblem(const FigurePage& page, FigureFormat format) {
    if (format == FigureFormat::unknown)
        return QStringLiteral("A figure is written as .pdf, .svg, .png, .jpg or .tif.");
    const auto sideOk = [](double side) {
        return side >= FigurePage::kMinSide && side <= FigurePage::kMaxSide;
    };
    if (!sideOk(page.size.width()) || !sideOk(page.size.height()))
        return QStringLiteral("A figure's width and height lie between %1 and %2 mm.")
            .arg(FigurePage::kMinSide)
            .arg(FigurePage::kMaxSide);
    if (!(page.dpi >= FigurePage::kMinDpi && page.dpi <= FigurePage::kMaxDpi))
        return QStringLiteral("The resolution lies between %1 and %2 dpi.")
            .arg(FigurePage::kMinDpi)
            .arg(FigurePage::kMaxDpi);
    const QSize pixels = pixelSize(page);
    // Vector files keep no pixels, so only pictures are held to the pixel limit. For example, A4
    // at 2400 dpi is 28063 × 19843, about 557 million pixels, which is refused.
    if (!isVectorFormat(format) &&
        double(pixels.width()) * pixels.height() > FigurePage::kMaxPixels)
        return QStringLiteral("%1 x %2 pixels is too large a picture; choose a lower resolution.")
            .arg(pixels.width())
            .arg(pixels.height());
    // 0 stands for the automatic exaggeration and is accepted apart from the range.
    if (!(page.exaggeration == 0.0 || (page.exaggeration >= 0.1 && page.exaggeration <= 100.0)))
        return QStringLiteral("The vertical exaggeration lies between 0.1 and 100.");
    return QString();
}

// The page and the range are checked before the file is opened, so a refused figure touches no
// file.
QString writeFigure(const FigureContent& content, const QString& fileName, const FigurePage& page,
                    FigureLayout* layout) {
    const FigureFormat format = figureFormatOf(fileName);
    const QString problem = figurePageProblem(page, format);
    if (!problem.isEmpty())
        return problem;
    if (!(content.sHigh > content.sLow))
        return QStringLiteral("The section has no distance range to draw.");
    // QSaveFile writes to a temporary file. cancelWriting discards it, and commit alone replaces
    // the target, so a failed drawing leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1 cannot be written: %2").arg(fileName, file.errorString());
    FigureLayout drawn;
    bool painted = false;
    if (format == FigureFormat::svg)
        painted = paintSvg(content, file, page, drawn);
    else if (format == FigureFormat::pdf)
        painted = paintPdf(content, file, page, drawn);
    else
        painted = paintPicture(content, file, page, format, drawn);
    if (!painted) {
        file.cancelWriting();
        return QStringLiteral("%1 could not be drawn.").arg(fileName);
    }
    if (!file.commit())
        return QStringLiteral("%1 cannot be written: %2").arg(fileName, file.errorString());
    // The caller's layout is changed only after a successful commit.
    if (layout)
        *layout = drawn;
    return QString();
}

// Accepts whole or decimal numbers ("210." too, but not ".5"), with spaces around the separator.
// On a failed match `size` is left unchanged.
bool parseFigureSize(const QString& text, QSizeF& size) {
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*([0-9]+(?:\\.[0-9]*)?)\\s*[x\u00d7X]\\s*([0-9]+(?:\\.[0-9]*)?)\\s*(?:mm)?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    size = QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
    return true;
}
